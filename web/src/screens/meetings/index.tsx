// The meetings screens' module, loaded on first use: the list of captured meetings, one meeting's page and the
// account's meeting capture page among the connections.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";
import { MeetingCaptureSettings } from "./capture-settings.tsx";
import { MeetingsList } from "./list.tsx";
import "./meetings.css";

export function MeetingsScreen() {
  return <MeetingsList />;
}

export function MeetingPage() {
  return <ScreenPlaceholder title="Meeting" name="meetings" />;
}

export function MeetingCaptureScreen() {
  return <MeetingCaptureSettings />;
}
