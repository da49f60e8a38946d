// The meetings screens' module, loaded on first use: the list of captured meetings, one meeting's page and the
// account's meeting capture page among the connections.
import { MeetingCaptureSettings } from "./capture-settings.tsx";
import { MeetingsList } from "./list.tsx";
import { MeetingRoute } from "./page.tsx";
import "./meetings.css";

export function MeetingsScreen() {
  return <MeetingsList />;
}

export function MeetingPage() {
  return <MeetingRoute />;
}

export function MeetingCaptureScreen() {
  return <MeetingCaptureSettings />;
}
