// The settings screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function SettingsLayout() {
  return <ScreenPlaceholder title="Settings" name="settings" />;
}
