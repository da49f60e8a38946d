// What a quick-log or tray window shows once its core is there: the window's screen in the core's context, or the
// sign-in once the session ends. Its code loads with the core, while the window draws its screen's first look.
import { lazy, Suspense, useEffect, useState, type ComponentType, type ReactNode } from "react";
import type { AppCore } from "../../core/app-core.ts";
import { AppCoreProvider } from "../../core/context.tsx";
import { usePrimedSounds } from "../../core/prime-sounds.ts";
import { loadScreen } from "../../shell/screens.ts";
import { windowScreens, type ScreenWindowKind } from "./small-window-root.tsx";
import { ScreenFailure } from "./small-window-parts.tsx";

/** The window's screen, loaded by each mount: a load that failed is tried again by the next opening or "Try again". */
function lazyScreen(kind: ScreenWindowKind): ComponentType {
  const { folder, screen: name } = windowScreens[kind];
  return lazy(async () => {
    const found = (await loadScreen(folder))[name];
    if (!found) throw new Error(`The ${folder} screen module has no ${name}.`);
    return { default: found as ComponentType };
  });
}

const QuvApp = lazy(async () => ({ default: (await import("../../shell/app.tsx")).QuvApp }));

export interface SmallWindowAppProps {
  kind: ScreenWindowKind;
  core: AppCore;
  /** What the window draws until its screen's code is there: the screen's first look. */
  waiting: ReactNode;
}

export function SmallWindowApp({ kind, core, waiting }: SmallWindowAppProps) {
  const [attempt, setAttempt] = useState(0);
  const [Screen, setScreen] = useState(() => lazyScreen(kind));
  const [signedOut, setSignedOut] = useState(false);
  useEffect(() => core.api.session.subscribe((state) => setSignedOut(state === "signed_out")), [core]);
  usePrimedSounds(core);

  if (signedOut) {
    return (
      <Suspense fallback={null}>
        <QuvApp core={core} initialPath="/sign-in" />
      </Suspense>
    );
  }
  return (
    <AppCoreProvider core={core}>
      <ScreenFailure
        key={attempt}
        onRetry={() => {
          setScreen(() => lazyScreen(kind));
          setAttempt((count) => count + 1);
        }}
      >
        <Suspense fallback={waiting}>
          <Screen />
        </Suspense>
      </ScreenFailure>
    </AppCoreProvider>
  );
}
