// The demo account's spoken plan: yesterday morning the user said what the day would hold, and the plan items it
// made carry the log (so the plan can be reviewed again from it).
import type { PlanItem } from "../../../client/schemas/timeline.ts";
import { logsOf } from "../voice-logs.ts";
import type { Seed } from "./index.ts";

const MAX_PLANS = 3;

export const seedVoiceLogs: Seed = (account, context) => {
  const day = context.day(-1);
  const recordedAt = context.at(-1, "07:50");
  const items = [...account.planItems.values()]
    .filter((item) => item.day === day && item.origin === "app" && item.type !== "meeting" && item.start_at > recordedAt)
    .sort((a, b) => a.start_at.localeCompare(b.start_at))
    .slice(0, MAX_PLANS);
  if (items.length === 0) return;
  const id = context.v7(150, 1);
  const minutes = (item: PlanItem) => Math.round((Date.parse(item.end_at) - Date.parse(item.start_at)) / 60_000);
  logsOf(account).logs.set(id, {
    id,
    input: "voice",
    recorded_at: recordedAt,
    status: "applied",
    transcript: `My plan for today: ${items.map((item) => item.title.toLowerCase()).join(", then ")}.`,
    parse: null,
    decision: null,
    choice: null,
    error: null,
    fallback: false,
    parts: items.map((item) => ({
      kind: "plan",
      action: "start",
      activity: item.title,
      also: null,
      type: item.type === "break" || item.type === "meal" ? "break" : item.type,
      start: item.start_at,
      end: item.end_at,
      duration_min: Math.max(1, minutes(item)),
      duration_estimated: false,
    })),
  });
  for (const item of items) account.planItems.set(item.id.toLowerCase(), { ...item, source_log_id: id });
};
