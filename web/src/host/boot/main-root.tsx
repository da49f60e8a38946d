// The main window's root: the app with its own history, the status strip and the browser sign-in overlay.
import { useEffect } from "react";
import type { RouterHistory } from "@tanstack/react-router";
import { listenTyped } from "../contract/call.ts";
import { events } from "../contract/names.ts";
import { ipcErrorSchema, navigatePayloadSchema, sessionStatusSchema } from "../contract/schemas.ts";
import type { SessionHolder } from "../adapter/session.ts";
import type { BrowserSignInFlow } from "./browser-sign-in.ts";
import { BrowserSignInOverlay, QuvApp, StatusStrip, type AppCore } from "./placeholders.tsx";

export interface MainRootProps {
  core: AppCore;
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
      core.session.subscribe((state) => {
        if (state === "signed_in") flow.end(true);
      }),
    ];
    return () => stops.forEach((stop) => stop());
  }, [core, history, flow, sessions]);

  return (
    <>
      <QuvApp core={core} startPath="/today" history={history} />
      <StatusStrip />
      <BrowserSignInOverlay flow={flow} />
    </>
  );
}
