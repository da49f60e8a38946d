// The figures an area's page shows: its logs of the day, the night's sleep, and its three numbers by kind of area.
import type { Block } from "../../client/schemas/timeline.ts";
import type { RowItem } from "../../kit/log/rows.ts";
import { shortDuration } from "../../lib/time.ts";
import type { AreaDay } from "../../services/areas/area-day.ts";
import { blockAreaId, rupees, type AreaEntry, type AreaFigures } from "../../services/areas/areas-model.ts";
import { stepsText } from "../../services/areas/measures.ts";
import { pictureLogs, workNumbers } from "../../services/areas/pictures.ts";
import { pictureInput } from "./pictures.tsx";

const HIDDEN_TYPES = new Set(["untracked", "away", "phone"]);

/** The area's logs of the day that started by now, newest first. */
export function areaLogs(day: AreaDay, areaId: string): RowItem[] {
  const id = areaId.toLowerCase();
  const blocks = day.view.blocks
    .filter((block) => !HIDDEN_TYPES.has(block.type) && blockAreaId(block) === id && Date.parse(block.start_at) <= day.now)
    .map((block) => ({ at: Date.parse(block.start_at), item: { kind: "block", block } as RowItem }));
  const moments = day.view.moments
    .filter((moment) => day.momentArea(moment) === id && Date.parse(moment.at) <= day.now)
    .map((moment) => ({ at: Date.parse(moment.at), item: { kind: "moment", moment } as RowItem }));
  return [...blocks, ...moments].sort((a, b) => b.at - a.at).map((entry) => entry.item);
}

/** Total sleep of the day: sleep stretches that ended inside it. */
export function sleptMs(day: Pick<AreaDay, "view" | "dayFrom">): number {
  const end = day.dayFrom + 86_400_000;
  return day.view.blocks
    .filter((block: Block) => block.type === "sleep" && block.deleted_at === null && Date.parse(block.end_at) > day.dayFrom && Date.parse(block.end_at) <= end)
    .reduce((sum, block) => sum + Date.parse(block.end_at) - Date.parse(block.start_at), 0);
}

export interface AreaNumber {
  label: string;
  value: string | null;
  missing?: string;
}

/** The area's three figures; for health, the day's steps take the week's place once some were counted. */
export function areaNumbers(area: AreaEntry, today: AreaFigures, weekMs: number | null, usualMs: number | null, slept: number, steps: number | null = null): AreaNumber[] {
  const week: AreaNumber = { label: "This week", value: weekMs ? shortDuration(weekMs) : null };
  switch (area.key) {
    case "health":
      return [
        { label: "Slept", value: slept > 0 ? shortDuration(slept) : null, missing: "Not noted" },
        { label: "Moved", value: shortDuration(today.movedMs) },
        steps !== null ? { label: "Steps", value: stepsText(steps) } : week,
      ];
    case "finance":
      return [{ label: "Spent today", value: rupees(today.money) }, { label: "Amounts", value: String(today.moneyCount) }, week];
    case "relationships":
      return [{ label: "Today", value: shortDuration(today.ms) }, { label: "People", value: String(today.people) }, week];
    case "knowledge":
      return [{ label: "Today", value: String(today.logs) }, { label: "With AI", value: String(today.ai) }, week];
    case "private":
      return [{ label: "Moments", value: String(today.logs) }, { label: "Mood", value: today.mood, missing: "Not said" }, week];
    default:
      return [{ label: "Today", value: shortDuration(today.ms) }, week, { label: "Usual week", value: usualMs ? shortDuration(usualMs) : null, missing: "Not yet" }];
  }
}

/** Work's figures of a day on the desk: worked, in meetings, and the longest focus. */
export function workNumberList(day: AreaDay, areaId: string): AreaNumber[] {
  const work = workNumbers(pictureLogs({ ...pictureInput(day, areaId), withPlans: false }));
  return [
    { label: "Worked", value: shortDuration(work.workedMs) },
    { label: "Meetings", value: shortDuration(work.meetingMs) },
    { label: "Longest focus", value: shortDuration(work.longestFocusMs) },
  ];
}
