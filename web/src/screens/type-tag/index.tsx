// The type-tag screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function TypePage() {
  return <ScreenPlaceholder title="Type" name="type-tag" />;
}

export function TagPage() {
  return <ScreenPlaceholder title="Tag" name="type-tag" />;
}
