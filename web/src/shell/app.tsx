// The app root: the core (given, or made from the platform), the router over the route table, the answer slot, and
// the page-wide reactions to the session (a signed-out window goes to sign-in), to the log sound's preference and to
// changes of the timeline (the figures counted from the days they reach into are read again).
import { createMemoryHistory, createRouter, RouterProvider, type RouterHistory } from "@tanstack/react-router";
import { lazy, Suspense, useEffect, useMemo, useState, type ReactNode } from "react";
import type { SignedOutReason } from "../client/errors.ts";
import { createAppCore, type AppCore, type CorePlatform } from "../core/app-core.ts";
import { AppCoreProvider } from "../core/context.tsx";
import { usePrimedSounds } from "../core/prime-sounds.ts";
import { AnswerSlotContext, type AnswerRenderer } from "../kit/contexts.ts";
import { useFiguresRefresh } from "../services/figures-refresh.ts";
import { ErrorScreen } from "./not-found.tsx";
import { buildRouteTree } from "./routes.tsx";
import { loadScreen } from "./screens.ts";

export interface QuvAppProps {
  core?: AppCore;
  platform?: CorePlatform;
  onSignedOut?: (reason: SignedOutReason) => void;
  history?: RouterHistory;
  initialPath?: string;
  basepath?: string;
}

export function makeRouter(core: AppCore, history: RouterHistory, basepath?: string) {
  return createRouter({
    routeTree: buildRouteTree(),
    context: { core },
    history,
    ...(basepath ? { basepath } : {}),
    defaultPreload: false,
    defaultErrorComponent: ErrorScreen,
    notFoundMode: "root",
    scrollRestoration: true,
  });
}

const AnswerView = lazy(async () => {
  const module = await loadScreen("ask");
  const view = module.AnswerView;
  if (!view) throw new Error("The ask screen has no answer view.");
  return { default: view as (props: { question: string; onClose: () => void }) => ReactNode };
});

/** Screens render answers through the slot without depending on the ask screen's code. */
const renderAnswer: AnswerRenderer = (question, onClose) => (
  <Suspense fallback={null}>
    <AnswerView question={question} onClose={onClose} />
  </Suspense>
);

export function QuvApp({ core: given, platform, onSignedOut, history, initialPath, basepath }: QuvAppProps) {
  const [core] = useState(() => {
    if (given) return given;
    if (!platform) throw new Error("QuvApp needs a core or a platform");
    return createAppCore(platform, onSignedOut ? { onSignedOut } : {});
  });
  const router = useMemo(
    () => makeRouter(core, history ?? createMemoryHistory({ initialEntries: [initialPath ?? "/today"] }), basepath),
    [core, history, initialPath, basepath],
  );

  useEffect(
    () =>
      core.api.session.subscribe((state) => {
        if (state === "signed_out") void router.navigate({ to: "/sign-in" });
      }),
    [core, router],
  );

  usePrimedSounds(core);
  useFiguresRefresh(core);

  return (
    <AppCoreProvider core={core}>
      <AnswerSlotContext.Provider value={renderAnswer}>
        <RouterProvider router={router} />
      </AnswerSlotContext.Provider>
    </AppCoreProvider>
  );
}
