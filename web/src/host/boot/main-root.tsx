// The main window's root: the app with its own history, the status strip and the browser sign-in overlay.
import { useEffect, useSyncExternalStore } from "react";
import type { RouterHistory } from "@tanstack/react-router";
import { listenTyped } from "../contract/call.ts";
import { events } from "../contract/names.ts";
import { ipcErrorSchema, navigatePayloadSchema, sessionStatusSchema } from "../contract/schemas.ts";
import type { SessionHolder } from "../adapter/session.ts";
import type { BrowserSignInFlow } from "../adapter/browser-sign-in.ts";
import type { AppCore } from "../../core/app-core.ts";
import { onFirstOpen } from "../../kit/on-demand.tsx";
import { QuvApp } from "../../shell/app.tsx";
import { watchConnectionState } from "../adapter/live.ts";
import type { PlatformAdapter } from "../adapter/types.ts";
import { StatusStrip } from "../status-strip/status-strip.tsx";

// The overlay shows only while a sign-in waits on the browser: it loads when the window is signed out.
const loadOverlay = () => import("../../screens/onboarding/browser-overlay.tsx");
const Overlay = onFirstOpen(async () => {
  const { BrowserSignInOverlay } = await loadOverlay();
  return function Overlay({ flow, onUseEmail }: { open: boolean; onOpenChange(open: boolean): void; flow: BrowserSignInFlow; onUseEmail(): void }) {
    return <BrowserSignInOverlay flow={flow} onUseEmail={onUseEmail} />;
  };
});

function SignInOverlay({ flow, onUseEmail }: { flow: BrowserSignInFlow; onUseEmail(): void }) {
  const phase = useSyncExternalStore(flow.subscribe, () => flow.phase);
  return <Overlay open={phase !== null} onOpenChange={(open) => !open && flow.end(false)} flow={flow} onUseEmail={onUseEmail} />;
}

export interface MainRootProps {
  core: AppCore<PlatformAdapter>;
  history: RouterHistory;
  flow: BrowserSignInFlow;
  sessions: SessionHolder;
}

export function MainRoot({ core, history, flow, sessions }: MainRootProps) {
  useEffect(() => {
    const stops = [
      listenTyped(events.host.navigate, navigatePayloadSchema, ({ path }) => history.push(path)),
      listenTyped(events.host.signInRefused, ipcErrorSchema, () => flow.refused()),
      listenTyped(events.host.sessionChanged, sessionStatusSchema, (status) => {
        if (sessions.follow(status, Date.now())) {
          flow.end(true);
          history.push("/");
        }
      }),
      core.api.session.subscribe((state) => {
        if (state === "signed_in") flow.end(true);
        else if (state === "signed_out") void Overlay.preload().catch(() => {});
      }),
    ];
    if (core.api.session.state === "signed_out") void Overlay.preload().catch(() => {});
    return () => stops.forEach((stop) => stop());
  }, [core, history, flow, sessions]);

  return (
    <>
      <QuvApp core={core as AppCore} history={history} />
      <StatusStrip tracking={core.platform.desktop.tracking} watchConnection={watchConnectionState} />
      <SignInOverlay flow={flow} onUseEmail={() => history.push("/sign-in")} />
    </>
  );
}
