// The projects screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function ProjectsRoute() {
  return <ScreenPlaceholder title="Projects" name="projects" />;
}

export function ProjectRoute() {
  return <ScreenPlaceholder title="Project" name="projects" />;
}

export function ProjectsScreen() {
  return <ScreenPlaceholder title="Projects" name="projects" />;
}
