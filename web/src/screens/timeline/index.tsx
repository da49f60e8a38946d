// The timeline screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function TimelineScreen() {
  return <ScreenPlaceholder title="Timeline" name="timeline" />;
}
