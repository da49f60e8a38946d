// The tray popup as it shows while the app's code loads on its first open: the screen's own frame with nothing of
// the service in it yet. What needs only the desktop (Log and the menu) works at once; what acts on what runs waits.
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import { TrayActions, TrayDayUnknown, TrayFrame, TrayMenu, TrayNowUnknown } from "./parts.tsx";

export function TrayFirstLook({ platform }: { platform: PlatformAdapter }) {
  return (
    <TrayFrame>
      <TrayNowUnknown />
      <TrayActions platform={platform} />
      <TrayDayUnknown />
      <TrayMenu platform={platform} />
    </TrayFrame>
  );
}
