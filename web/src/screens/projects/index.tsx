// The projects screen's module, loaded on first use: the projects list, a project's page beside it, and the editor
// of projects and people.
import { ProjectsEditor } from "./editor.tsx";
import { ProjectsList } from "./list.tsx";
import { ProjectPage } from "./page.tsx";
import "./projects.css";

export function ProjectsRoute() {
  return <ProjectsList />;
}

export function ProjectRoute({ projectId }: { projectId: string }) {
  return <ProjectsList detail={<ProjectPage key={projectId} projectId={projectId} />} />;
}

export function ProjectsScreen({ person, project }: { person?: string; project?: string }) {
  return <ProjectsEditor person={person} project={project} />;
}
