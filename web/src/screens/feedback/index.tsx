// The feedback screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function FeedbackRoute() {
  return <ScreenPlaceholder title="Feedback" name="feedback" />;
}
