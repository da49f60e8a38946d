// The journal screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function JournalScreen() {
  return <ScreenPlaceholder title="Journal" name="journal" />;
}
