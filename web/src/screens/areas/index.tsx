// The areas screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function AreasDesk() {
  return <ScreenPlaceholder title="Areas" name="areas" />;
}

export function AreaDesk() {
  return <ScreenPlaceholder title="Area" name="areas" />;
}

export function AreasScreen() {
  return <ScreenPlaceholder title="Areas" name="areas" />;
}

export function AreaLogsScreen() {
  return <ScreenPlaceholder title="Logs" name="areas" />;
}
