// The route table: the main window's screens inside the shell, the sign-in flow and the small windows' screens
// outside it, and the redirects of old and short paths. Every screen is loaded on first use, each as its own module.
import {
  createRootRouteWithContext,
  createRoute,
  notFound,
  Outlet,
  redirect,
  useParams,
  useSearch,
  type AnyRoute,
} from "@tanstack/react-router";
import { lazy, Suspense, type ComponentType } from "react";
import type { AppCore } from "../core/app-core.ts";
import { useMedia } from "../kit/hooks.ts";
import { SkeletonRows } from "../kit/page-view.tsx";
import { parseDay } from "../lib/time.ts";
import { NotFoundScreen } from "./not-found.tsx";
import { loadedScreen, loadScreen, type ScreenFolder } from "./screens.ts";
import {
  findSearch,
  fromSearch,
  journalSearch,
  lineSearch,
  projectsSearch,
  settingsSectionTarget,
  viewSearch,
  youPageTarget,
} from "./search.ts";
import { AppShell, WIDE_QUERY } from "./shell.tsx";

export interface RouterContext {
  core: AppCore;
}

type AnyProps = Record<string, unknown>;
const screens = new Map<string, ComponentType<AnyProps>>();

/**
 * What a screen's place shows while its module loads on a first visit (half a second to two on a slow start): the
 * page's frame, busy, where it was left blank. It shows only after a moment, so a quick load does not flash it.
 */
function ScreenPending() {
  return (
    <div className="page screen-pending">
      <SkeletonRows rows={4} label="Loading" />
    </div>
  );
}

/** A screen component of a module, loaded when first rendered. */
export function screen(folder: ScreenFolder, name: string): ComponentType<AnyProps> {
  const key = `${folder}:${name}`;
  let component = screens.get(key);
  // A screen of a module that has loaded (a pane beside its list, say) shows at once: a lazy one would leave its place
  // empty while the page waits on its suspense, a third of a second and more on a first visit.
  const ready = component ? undefined : loadedScreen(folder)?.[name];
  if (ready) {
    component = ready as ComponentType<AnyProps>;
    screens.set(key, component);
  } else if (!component) {
    const Lazy = lazy(async () => {
      try {
        const module = await loadScreen(folder);
        const found = module[name];
        if (!found) throw new Error(`The ${folder} screen module has no ${name}.`);
        return { default: found as ComponentType<AnyProps> };
      } catch (error) {
        // A module that failed to load is loaded afresh when the error screen's "Try again" renders the route again.
        screens.delete(key);
        throw error;
      }
    });
    component = (props: AnyProps) => (
      <Suspense fallback={<ScreenPending />}>
        <Lazy {...props} />
      </Suspense>
    );
    screens.set(key, component);
  }
  return component;
}

const shows = (folder: ScreenFolder, name: string) =>
  function RouteScreen() {
    const Screen = screen(folder, name);
    const params = useParams({ strict: false }) as AnyProps;
    const search = useSearch({ strict: false }) as AnyProps;
    return <Screen {...params} {...search} />;
  };

function AreasRoute() {
  const wide = useMedia(WIDE_QUERY);
  const { areaId } = useParams({ strict: false }) as { areaId?: string };
  const { view } = useSearch({ strict: false }) as { view?: string };
  const period = view === "week" ? "week" : "today";
  const Desk = screen("areas", areaId ? "AreaDesk" : "AreasDesk");
  const Narrow = screen("areas", "AreasScreen");
  return wide ? <Desk areaId={areaId} period={period} /> : <Narrow areaId={areaId} period={period} />;
}

const validDate = ({ params }: { params: Record<string, string> }) => {
  try {
    parseDay(params.date ?? "");
  } catch {
    throw notFound();
  }
};

const go = (to: string, search?: AnyProps) => {
  throw redirect({ to, search: search ?? {}, replace: true } as never);
};

/** Builds the route tree (a new one for every router: route objects belong to one tree). */
export function buildRouteTree(): AnyRoute {
  const root = createRootRouteWithContext<RouterContext>()({
    component: () => <Outlet />,
    notFoundComponent: NotFoundScreen,
  });
  const app = createRoute({ getParentRoute: () => root, id: "app", component: AppShell });
  const inApp = (path: string, options: Record<string, unknown> = {}) => createRoute({ getParentRoute: () => app, path, ...options } as never) as AnyRoute;
  const outside = (path: string, options: Record<string, unknown> = {}) => createRoute({ getParentRoute: () => root, path, ...options } as never) as AnyRoute;
  const day = shows("timeline", "TimelineScreen");

  const people = createRoute({ getParentRoute: () => app, path: "/people", component: shows("people", "PeopleLayout") });
  const peopleChild = (path: string, name: string) => createRoute({ getParentRoute: () => people, path, component: shows("people", name) });

  const appRoutes = [
    inApp("/", { beforeLoad: () => go("/today") }),
    inApp("/today", { component: shows("today", "TodayScreen") }),
    ...["/today/blocks/$blockId", "/today/plan/$itemId", "/timeline", "/timeline/blocks/$blockId", "/timeline/plan/$itemId"].map((path) =>
      inApp(path, { component: day }),
    ),
    ...["/day/$date", "/day/$date/blocks/$blockId", "/day/$date/plan/$itemId"].map((path) => inApp(path, { component: day, beforeLoad: validDate })),
    inApp("/today/plan/review/$logId", { component: shows("plans", "PlanReviewRoute") }),
    inApp("/areas", { component: AreasRoute, validateSearch: viewSearch }),
    inApp("/areas/$areaId", { component: AreasRoute, validateSearch: viewSearch }),
    inApp("/areas/$areaId/logs", { component: shows("areas", "AreaLogsScreen") }),
    inApp("/logs", { component: shows("areas", "AreaLogsScreen") }),
    inApp("/areas/insights", { component: shows("insights", "InsightsScreen"), validateSearch: viewSearch }),
    inApp("/type/$typeId", { component: shows("type-tag", "TypePage") }),
    inApp("/tag/$tagId", { component: shows("type-tag", "TagPage") }),
    inApp("/names", { component: shows("names", "NamesScreen") }),
    inApp("/plans", { component: shows("plans", "PlansScreen") }),
    inApp("/find", { component: shows("ask", "AskScreen"), validateSearch: findSearch }),
    inApp("/ask", { beforeLoad: ({ search }: { search: AnyProps }) => go("/find", findSearch(search)) }),
    inApp("/meetings", { component: shows("meetings", "MeetingsScreen") }),
    inApp("/meetings/$meetingId", { component: shows("meetings", "MeetingPage"), validateSearch: lineSearch }),
    inApp("/projects", { component: shows("projects", "ProjectsRoute") }),
    inApp("/projects/$projectId", { component: shows("projects", "ProjectRoute") }),
    inApp("/connections", { component: shows("connections", "ConnectionsRoute") }),
    inApp("/connections/$id", { component: shows("connections", "ConnectionRoute") }),
    inApp("/connections/meeting-capture", { component: shows("meetings", "MeetingCaptureScreen") }),
    people.addChildren([
      peopleChild("/requests", "RequestsPage"),
      peopleChild("/new-group", "NewGroupPage"),
      peopleChild("/group/$groupId", "GroupRoute"),
      peopleChild("/shared/$sharedId", "SharedGroupRoute"),
      peopleChild("/$personId", "PersonRoute"),
    ]) as AnyRoute,
    inApp("/you", { component: shows("you", "YouPage") }),
    inApp("/you/profile", { component: shows("you", "ProfilePage") }),
    inApp("/you/knows", { component: shows("you", "KnowsPage") }),
    inApp("/you/year", { component: shows("you", "YearPage") }),
    inApp("/you/projects", { component: shows("projects", "ProjectsScreen"), validateSearch: projectsSearch }),
    inApp("/you/life", { beforeLoad: () => go("/projects") }),
    inApp("/you/admin", { beforeLoad: () => go("/admin") }),
    inApp("/you/$page", {
      beforeLoad: ({ params }: { params: { page: string } }) => {
        const target = youPageTarget(params.page);
        if (target === null) throw notFound();
        go(target);
      },
    }),
    inApp("/settings", { component: shows("settings", "SettingsLayout") }),
    inApp("/settings/$section", {
      component: shows("settings", "SettingsLayout"),
      beforeLoad: ({ params }: { params: { section: string } }) => {
        const target = settingsSectionTarget(params.section);
        if (target !== null) go(target);
      },
    }),
    inApp("/rules", { beforeLoad: () => go("/settings/rules") }),
    inApp("/more", { beforeLoad: () => go("/you") }),
    inApp("/page/person/$id", { beforeLoad: ({ params }: { params: { id: string } }) => go(`/people/${params.id}`) }),
    inApp("/page/group/$id", { beforeLoad: ({ params }: { params: { id: string } }) => go(`/people/group/${params.id}`) }),
    inApp("/page/$kind/$id", { component: shows("entity-page", "PageScreen") }),
    inApp("/insights", { beforeLoad: ({ search }: { search: AnyProps }) => go("/areas", viewSearch(search)) }),
    inApp("/week", { beforeLoad: () => go("/areas", { view: "week" }) }),
    inApp("/timesheet", { component: shows("timesheet", "TimesheetScreen") }),
    inApp("/feedback", { component: shows("feedback", "FeedbackRoute"), validateSearch: fromSearch }),
    inApp("/journal", { component: shows("journal", "JournalScreen"), validateSearch: journalSearch }),
  ];

  const flow = shows("onboarding", "OnboardingFlow");
  const outsideRoutes = [
    outside("/onboarding", { component: flow }),
    outside("/sign-in", { component: flow }),
    outside("/quick-log", { component: shows("quick-log", "QuickLogScreen") }),
    outside("/tray", { component: shows("tray", "TrayScreen") }),
    outside("/capture", { component: shows("capture", "CaptureInApp") }),
    outside("/admin", { component: shows("admin", "AdminScreen") }),
    outside("/admin/$section", { component: shows("admin", "AdminScreen") }),
  ];

  return root.addChildren([app.addChildren(appRoutes), ...outsideRoutes]) as AnyRoute;
}
