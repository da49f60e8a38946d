// The meetings screens' module, loaded on first use: the list of captured meetings and one meeting's page.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";
import { MeetingsList } from "./list.tsx";
import "./meetings.css";

export function MeetingsScreen() {
  return <MeetingsList />;
}

export function MeetingPage() {
  return <ScreenPlaceholder title="Meeting" name="meetings" />;
}
