// The names screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function NamesScreen() {
  return <ScreenPlaceholder title="Types and tags" name="names" />;
}
