// The entity page of a person, a group, a project or a life area: the page answer with its load state, and what the
// page says from it (the sub-line, the time with its usual, the lines of who and what it is usually with, and what
// is open). Pure apart from the query hook.
import { useQuery } from "@tanstack/react-query";
import type { z } from "zod";
import { ApiError } from "../../client/errors.ts";
import type { pageSchema } from "../../client/schemas/account.ts";
import type { Moment, PlanItem } from "../../client/schemas/timeline.ts";
import { useAppCore, useSession } from "../../core/context.tsx";
import { queryStatus } from "../../lib/query-status.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { nameList } from "../../lib/labels.ts";
import { clockTime, dayOf, shortDayLabel, shortDuration } from "../../lib/time.ts";
import type { PageKind } from "../../lib/page-links.ts";

export type { PageKind };
export type PageAnswer = z.infer<typeof pageSchema>;

export const PAGE_KINDS: readonly PageKind[] = ["person", "group", "project", "area"];
export const isPageKind = (kind: string): kind is PageKind => (PAGE_KINDS as readonly string[]).includes(kind);

export const PAGE_TEXT = {
  loadFailed: "Couldn’t load this page.",
  notFound: "This name isn’t in QUV any more.",
  back: "Back",
  recent: "Recent",
  open: "What’s open",
  thisWeek: "This week",
  promise: "A promise",
} as const;

const MINUTE_MS = 60_000;
const FIVE_MINUTES_MS = 5 * MINUTE_MS;
const NO_USUAL_SCALE_MS = 10 * 60 * MINUTE_MS;
/** Where the usual sits on the bar. */
export const USUAL_MARK = 0.6;

/** The page's answer: read again on every mount, tried again twice unless the service says there is no such page. */
export function useEntityPage(kind: PageKind, id: string) {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  const query = useQuery({
    queryKey: queryKeys.page(kind, id),
    queryFn: () => api.page(kind, id),
    enabled: signedIn,
    refetchOnMount: "always",
    retry: (failures, error) => failures < 2 && !(error instanceof ApiError && error.status === 404),
  });
  const missing = !query.data && query.error instanceof ApiError && query.error.status === 404;
  return { answer: query.data, status: queryStatus(query), missing, retry: () => void query.refetch() };
}

export function pageSubLine(kind: PageKind, parts: { groups?: readonly string[]; members?: number; area?: string | null; archived?: boolean }): string {
  const line =
    kind === "person"
      ? parts.groups && parts.groups.length > 0
        ? `In ${nameList(parts.groups)}`
        : "In no group yet"
      : kind === "group"
        ? `${parts.members ?? 0} ${parts.members === 1 ? "person" : "people"}`
        : kind === "project"
          ? parts.area
            ? `A project in ${parts.area}`
            : "A project"
          : "A life area";
  return parts.archived ? `${line} · Archived` : line;
}

export function timeHeading(kind: PageKind): string {
  return kind === "person" || kind === "group" ? "Time together" : kind === "area" ? "Time in it" : "Time on it";
}

/** "about 2 h 05 m": the usual rounded to five minutes (at least five), a bare " 00 m" dropped. */
export function aboutUsual(usualMs: number): string {
  const rounded = Math.max(FIVE_MINUTES_MS, Math.round(usualMs / FIVE_MINUTES_MS) * FIVE_MINUTES_MS);
  return `about ${shortDuration(rounded).replace(/ 00 m$/, "")}`;
}

/** The bar of this week's time and the line under it; null when there is neither time nor a usual. */
export function timeFigures(time: PageAnswer["time"]): { fill: number; mark: number | null; line: string } | null {
  if (time.ms <= 0 && time.usual_ms <= 0) return null;
  const scale = time.usual_ms > 0 ? time.usual_ms / USUAL_MARK : NO_USUAL_SCALE_MS;
  const fill = Math.min(1, time.ms / scale);
  const line =
    time.unusual && time.ms > time.high_ms
      ? "More than any of your last 4 weeks"
      : time.unusual && time.ms < time.low_ms
        ? "Less than any of your last 4 weeks"
        : time.usual_ms > 0
          ? `Usually ${aboutUsual(time.usual_ms)} by now`
          : "New, so no usual yet";
  return { fill, mark: time.usual_ms > 0 ? USUAL_MARK : null, line };
}

/** The hero's lines of who and what the page is usually with, each with its names (the kinds of the answer's list). */
export function usuallyLines(answer: PageAnswer, kind: PageKind): { lead: string; kind: "project" | "person"; items: { id: string; name: string }[] }[] {
  const of = (wanted: string) => answer.usually_with.filter((entry) => entry.kind === wanted).map(({ id, name }) => ({ id, name }));
  const lines: { lead: string; kind: "project" | "person"; items: { id: string; name: string }[] }[] = [];
  if (kind === "person" || kind === "group") lines.push({ lead: "Usually on", kind: "project", items: of("project") });
  if (kind !== "group") lines.push({ lead: "Usually with", kind: "person", items: of("person") });
  return lines.filter((line) => line.items.length > 0);
}

/** When a plan starts, as the page says it: the time today, else the day and the time. */
export function planWhen(plan: Pick<PlanItem, "start_at">, now: number, zone: string): string {
  const at = Date.parse(plan.start_at);
  const day = dayOf(at, zone);
  return day === dayOf(now, zone) ? clockTime(at, zone) : `${shortDayLabel(day)}, ${clockTime(at, zone)}`;
}

/** What an open item says: a promise (and the plan it became), or a plan. */
export function openText(item: PageAnswer["open"][number], plans: readonly PlanItem[], now: number, zone: string): string {
  if (item.plan_item) return `${item.plan_item.title || "A plan"} · plan`;
  const moment = item.moment as Moment | undefined;
  const plan = moment?.plan_item_id ? plans.find((entry) => entry.id.toLowerCase() === moment.plan_item_id!.toLowerCase()) : undefined;
  if (moment?.plan_item_id) return plan ? `${PAGE_TEXT.promise} · now a plan for ${planWhen(plan, now, zone)}` : `${PAGE_TEXT.promise} · now a plan`;
  return PAGE_TEXT.promise;
}
