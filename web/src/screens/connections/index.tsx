// The connections screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function ConnectionsRoute() {
  return <ScreenPlaceholder title="Connections" name="connections" />;
}

export function ConnectionRoute() {
  return <ScreenPlaceholder title="Connection" name="connections" />;
}
