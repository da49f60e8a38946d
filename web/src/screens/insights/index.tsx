// The insights screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function InsightsScreen() {
  return <ScreenPlaceholder title="Insights" name="insights" />;
}
