// The entity-page screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function PageScreen() {
  return <ScreenPlaceholder title="Page" name="entity-page" />;
}
