// The meetings screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function MeetingsScreen() {
  return <ScreenPlaceholder title="Meetings" name="meetings" />;
}

export function MeetingPage() {
  return <ScreenPlaceholder title="Meeting" name="meetings" />;
}
