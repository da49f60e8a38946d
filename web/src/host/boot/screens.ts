// The screens this build carries, registered with the shell: each is its own module, loaded on first use.
import { registerScreens, type ScreenFolder, type ScreenLoader } from "../../shell/screens.ts";

const loaders: Record<ScreenFolder, ScreenLoader> = {
  today: () => import("../../screens/today/index.tsx"),
  timeline: () => import("../../screens/timeline/index.tsx"),
  "timeline/desk-day": () => import("../../screens/timeline/desk-day.tsx"),
  areas: () => import("../../screens/areas/index.tsx"),
  "type-tag": () => import("../../screens/type-tag/index.tsx"),
  names: () => import("../../screens/names/index.tsx"),
  plans: () => import("../../screens/plans/index.tsx"),
  ask: () => import("../../screens/ask/index.tsx"),
  meetings: () => import("../../screens/meetings/index.tsx"),
  projects: () => import("../../screens/projects/index.tsx"),
  connections: () => import("../../screens/connections/index.tsx"),
  people: () => import("../../screens/people/index.tsx"),
  you: () => import("../../screens/you/index.tsx"),
  settings: () => import("../../screens/settings/index.tsx"),
  insights: () => import("../../screens/insights/index.tsx"),
  "entity-page": () => import("../../screens/entity-page/index.tsx"),
  timesheet: () => import("../../screens/timesheet/index.tsx"),
  feedback: () => import("../../screens/feedback/index.tsx"),
  journal: () => import("../../screens/journal/index.tsx"),
  onboarding: () => import("../../screens/onboarding/index.tsx"),
  "quick-log": () => import("../../screens/quick-log/index.tsx"),
  tray: () => import("../../screens/tray/index.tsx"),
  capture: () => import("../../screens/capture/in-app.tsx"),
  admin: () => import("../../screens/admin/index.tsx"),
};

export function registerBuildScreens(): void {
  registerScreens(loaders);
}
