// The demo account's weekly review, written this Monday about last week: more time in meetings than usual, focus
// that started late, and plans mostly kept (one of them already tried), and a new area it noticed (the garden).
import { reviewOf } from "../insights.ts";
import { mondayOf } from "../zones.ts";
import type { Seed } from "./index.ts";

const HOUR = 3_600_000;

export const seedInsights: Seed = (account, context) => {
  const monday = mondayOf(context.today);
  const toMonday = Math.round((Date.parse(`${monday}T12:00:00Z`) - Date.parse(`${context.today}T12:00:00Z`)) / 86_400_000);
  const lastWeek = (n: number) => context.day(toMonday - 7 + n);
  const finding = (n: number, kind: string, facts: unknown, extra: Record<string, unknown> = {}) => ({
    id: context.uuid(110, n),
    kind,
    status: "open",
    facts,
    sure: { hits: 3, of: 4, unit: "weeks" },
    evidence: [] as unknown[],
    try: null,
    plan_item_id: null,
    area_id: null,
    answered_at: null,
    ...extra,
  });
  const evidence = (clock: string, ms: number, title: string, hits: boolean[]) =>
    hits.map((hit, index) => ({ date: lastWeek(index), block_id: null, start_at: context.at(toMonday - 7 + index, clock), ms, title, after_ms: null, hit }));
  reviewOf(account).review = {
    week_start: monday,
    written_at: context.at(toMonday, "06:00"),
    insights: [
      finding(1, "meeting_share", { share: 0.34, usual_share: 0.22, meeting_ms: 9 * HOUR, work_ms: 26.5 * HOUR }, {
        evidence: evidence("10:30", 0.5 * HOUR, "Design crew sync", [true, true, false, true, true]),
      }),
      finding(2, "focus_start", { before_minute: 600, usual_start_minute: 540, late_ratio: 0.6, conflicts: [] }, {
        sure: { hits: 3, of: 5, unit: "days" },
        evidence: evidence("09:00", 1.5 * HOUR, "Launch plan review", [false, true, true, false, true]),
        try: { title: "Focus before the crew sync", type: "focus", start_at: context.at(1, "09:00"), end_at: context.at(1, "10:30") },
      }),
      finding(3, "plans_kept", { done: 9, of: 12, title: "Spanish practice", title_done: 3, title_of: 5 }, {
        status: "tried",
        answered_at: context.at(toMonday, "08:10"),
        try: { title: "Spanish practice", type: "personal", start_at: context.at(0, "20:00"), end_at: context.at(0, "20:40") },
      }),
    ],
    new_area: finding(4, "new_area", { theme: { by: "project", key: "garden", label: "Garden beds" }, ms: 2 * HOUR, area_id: null }, { sure: { hits: 2, of: 2, unit: "weeks" } }),
  };
};

