// The admin screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function AdminScreen() {
  return <ScreenPlaceholder title="Admin" name="admin" />;
}
