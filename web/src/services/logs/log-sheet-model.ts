// What the sheet of one logged item says about it: its name, whether any part is still QUV's guess, the figures of
// its amount and estimate, where the steppers start and how far they step, its screen time and its reminders.
import type { Reminder } from "../../client/schemas/catalogue.ts";
import { LOG_TYPES, type LogType } from "../../client/schemas/logs.ts";
import type { Layer, LogParts } from "../../client/schemas/timeline.ts";
import { shortDuration } from "../../lib/time.ts";
import { itemParts, type LogItem } from "./log-parts.ts";

export const logType = (id: string | null | undefined): LogType | undefined => (id ? LOG_TYPES.find((type) => type.id === id) : undefined);

/** The block's title, or the moment's text, or the type's name, or what kind of item it is. */
export function itemName(item: LogItem): string {
  const own = (item.kind === "block" ? item.block.title : item.moment.text)?.trim();
  if (own) return own;
  const type = logType(itemParts(item)?.type);
  if (type) return type.name;
  return item.kind === "block" ? "A stretch" : "A moment";
}

/** Whether any part is still QUV's guess: a guessed stretch, or a type, amount, estimate or tag QUV set. */
export function holdsGuess(item: LogItem): boolean {
  if (item.kind === "block" && item.block.status === "suggested") return true;
  const parts = itemParts(item);
  if (!parts) return false;
  return (
    (parts.type !== null && parts.type_by !== "you") ||
    (parts.amount != null && parts.amount.by !== "you") ||
    (parts.estimate != null && parts.estimate.by !== "you") ||
    parts.tags.some((tag) => tag.by !== "you")
  );
}

const trimmedNumber = (value: number) => String(Math.round(value * 100) / 100);

export const amountText = (amount: { value: number; unit: string }) => `${trimmedNumber(amount.value)} ${amount.unit}`;

export const ESTIMATE_NAMES: Readonly<Record<string, string>> = { calories: "Calories", caffeine: "Caffeine", nicotine: "Nicotine" };

export function estimateText(estimate: NonNullable<LogParts["estimate"]>): string {
  const range = estimate.lo === estimate.hi ? trimmedNumber(estimate.lo) : `${trimmedNumber(estimate.lo)}–${trimmedNumber(estimate.hi)}`;
  return `${range} ${estimate.unit}`;
}

/** The estimate stepper starts at the middle of the range, to the nearest 10. */
export const estimateStart = (estimate: { lo: number; hi: number }) => Math.round((estimate.lo + estimate.hi) / 20) * 10;

const AMOUNT_STEPS: Readonly<Record<string, number>> = { kcal: 50, km: 0.5, kg: 0.5, cm: 1, pages: 5, steps: 500 };

/** How far one press of the amount stepper goes: money steps by 10. */
export const amountStep = (unit: string) => AMOUNT_STEPS[unit] ?? 10;

/** One press of a stepper from `value`, never below 0, kept to two decimals. */
export const stepped = (value: number, step: number, direction: 1 | -1) => Math.max(0, Math.round((value + direction * step) * 100) / 100);

/** The apps the devices showed during a stretch, longest first, with the minutes each was shown. */
export function screenApps(layers: readonly Layer[], from: number, to: number): { app: string; ms: number }[] {
  const byApp = new Map<string, number>();
  for (const layer of layers) {
    if (!layer.app) continue;
    const ms = Math.min(to, Date.parse(layer.end_at)) - Math.max(from, Date.parse(layer.start_at));
    if (ms > 0) byApp.set(layer.app, (byApp.get(layer.app) ?? 0) + ms);
  }
  return [...byApp].map(([app, ms]) => ({ app, ms })).sort((a, b) => b.ms - a.ms || a.app.localeCompare(b.app));
}

export function screenLine(apps: readonly { ms: number }[]): string {
  if (apps.length === 0) return "Nothing recorded";
  const total = apps.reduce((sum, app) => sum + app.ms, 0);
  return `${apps.length} ${apps.length === 1 ? "app" : "apps"} · ${shortDuration(total)}`;
}

/** The reminders still to come, soonest first. */
export function plannedReminders(reminders: readonly Reminder[], now: number): Reminder[] {
  return reminders.filter((reminder) => reminder.deleted_at === null && Date.parse(reminder.at) > now).sort((a, b) => Date.parse(a.at) - Date.parse(b.at));
}

export const remindersLabel = (count: number) => (count === 1 ? "1 reminder" : `${count} reminders`);

/** "When it ends" is offered only while the end is more than 5 minutes away. */
export function endsLater(item: LogItem, now: number): number | null {
  if (item.kind !== "block") return null;
  const end = Date.parse(item.block.end_at);
  return end - now > 5 * 60_000 ? end : null;
}
