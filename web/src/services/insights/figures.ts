// The day and week figures of the insights screen as the service sends them, read leniently, and what the screen
// draws from them: the balance bars against each area's usual and the stretches still in pencil.
import { useQuery } from "@tanstack/react-query";
import { useEffect } from "react";
import type { Block } from "../../client/schemas/timeline.ts";
import { useAppCore, useMe, useSession } from "../../core/context.tsx";
import { STRETCHES_KEY } from "./actions.ts";
import { blockTitle } from "../../lib/labels.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { clockTime } from "../../lib/time.ts";
import { USUAL_MIN_WEEKS, duration, type Names } from "./texts.ts";

const record = (value: unknown): Record<string, unknown> => (value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {});
const list = (value: unknown): Record<string, unknown>[] => (Array.isArray(value) ? value.map(record) : []);
const number = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const text = (value: unknown): string | null => (typeof value === "string" && value.trim() !== "" ? value : null);

export interface LongestFocus {
  blockId: string;
  title: string | null;
  projectId: string | null;
  type: string;
  startAt: string;
  ms: number;
}

export interface JournalPage {
  date: string;
  text: string;
  word: string | null;
}

export interface DayInsights {
  focusMs: number;
  meetingMs: number;
  phoneMs: number;
  /** Time by area id in lower case. */
  areas: Map<string, number>;
  /** The stretches whose area is still a guess. */
  pencilIds: string[];
  evening: LongestFocus | null;
  journal: JournalPage[];
}

function readFocus(value: unknown): LongestFocus | null {
  const row = record(value);
  const blockId = text(row.block_id);
  const startAt = text(row.start_at);
  if (!blockId || !startAt) return null;
  return { blockId, title: text(row.title), projectId: text(row.project_id), type: text(row.type) ?? "focus", startAt, ms: number(row.ms) };
}

/** The evening line: the day's longest focus, what it was and when it began. */
export function eveningLine(focus: LongestFocus, names: Pick<Names, "project">, zone: string): string {
  const what = blockTitle({ type: focus.type, title: focus.title, project_id: focus.projectId }, (id) => names.project(id));
  return `Your longest focus was ${duration(focus.ms)}, on ${what} from ${clockTime(Date.parse(focus.startAt), zone)}.`;
}

function readJournal(value: unknown): JournalPage[] {
  return list(value).flatMap((row) => {
    const [date, said] = [text(row.date), text(row.text)];
    return date && said ? [{ date, text: said, word: text(row.word) }] : [];
  });
}

/** The day insights; fields that do not read count as nothing. */
export function readDayInsights(value: unknown): DayInsights {
  const answer = record(value);
  const areas = new Map<string, number>();
  for (const row of list(answer.areas)) {
    const id = text(row.area_id);
    if (id) areas.set(id.toLowerCase(), number(row.ms));
  }
  const pencil = Array.isArray(answer.pencil_ids) ? answer.pencil_ids.filter((id): id is string => typeof id === "string") : [];
  return {
    focusMs: number(answer.focus_ms),
    meetingMs: number(answer.meeting_ms),
    phoneMs: number(answer.phone_ms),
    areas,
    pencilIds: pencil,
    evening: readFocus(answer.evening),
    journal: readJournal(answer.journal),
  };
}

function useInsightsEnabled(): boolean {
  const signedIn = useSession() === "signed_in";
  const me = useMe();
  return signedIn && (me.isSuccess || me.isError);
}

/** The day insights of a date, fetched again on every mount. */
export function useDayInsights(date: string, zone: string) {
  const core = useAppCore();
  return useQuery({
    queryKey: ["insights", "day", date, zone],
    queryFn: async () => readDayInsights(await core.api.insightsDay({ date })),
    enabled: useInsightsEnabled(),
    staleTime: 0,
    refetchOnMount: "always",
  });
}

/** The stretches of the given ids within a span, in the order of the ids; deleted ones left out. */
export function useStretches(ids: readonly string[], from: string, to: string, enabled = true) {
  const core = useAppCore();
  return useQuery({
    queryKey: [...STRETCHES_KEY, from, to, ids.map((id) => id.toLowerCase()).join(",")],
    queryFn: async (): Promise<Block[]> => {
      const answer = await core.api.timeline({ from, to });
      core.timeline.merge(answer);
      const byId = new Map(answer.blocks.map((block) => [block.id.toLowerCase(), block]));
      return ids.flatMap((id) => {
        const block = byId.get(id.toLowerCase());
        return block && block.deleted_at === null ? [block] : [];
      });
    },
    enabled: enabled && useInsightsEnabled(),
    staleTime: 0,
  });
}

// ---- balance bars ----

export interface BalanceBar {
  id: string;
  ms: number;
  fill: number;
  /** Where the usual sits, or null without one. */
  usualAt: number | null;
  sub: string | null;
}

const USUAL_MARK = 0.6;

/**
 * The week's bars: each entry with time, or with a usual once the user has enough usual weeks. Against a usual the
 * bar is full at the usual ÷ 0.6; without one it shows the entry's share of the week.
 */
export function balanceBars(
  entries: readonly { id: string; ms: number; usualMs: number | null }[],
  usualWeeks: number,
  soFar: boolean,
): BalanceBar[] {
  const enough = usualWeeks >= USUAL_MIN_WEEKS;
  const shown = entries.filter((entry) => entry.ms > 0 || (enough && entry.usualMs !== null && entry.usualMs > 0));
  const total = shown.reduce((sum, entry) => sum + entry.ms, 0);
  const anyUsual = shown.some((entry) => entry.usualMs);
  return shown.map((entry) => {
    if (entry.usualMs) {
      return {
        id: entry.id,
        ms: entry.ms,
        fill: Math.min(1, (entry.ms / entry.usualMs) * USUAL_MARK),
        usualAt: USUAL_MARK,
        sub: `usually about ${duration(entry.usualMs)}${soFar ? " by now" : ""}`,
      };
    }
    return { id: entry.id, ms: entry.ms, fill: total > 0 ? entry.ms / total : 0, usualAt: null, sub: anyUsual ? "New, so no usual yet" : null };
  });
}

/** While a screen of insights is shown: a log applied or undone elsewhere makes every insight stale. */
export function useInsightsRefresh(): void {
  const core = useAppCore();
  useEffect(
    () =>
      core.onLiveMessage((message) => {
        if (message.type === "voice_parsed" && (message.status === "applied" || message.status === "undone")) {
          void core.queryClient.invalidateQueries({ queryKey: queryKeys.insights() });
        }
      }),
    [core],
  );
}
