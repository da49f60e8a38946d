// The account's rhythm: when Today checks in, the offers made and their answers, the evening page, the day closed and
// the advice kept on; and the usual day QUV reads from the blocks (up, work and sleep times, the days of logs).
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Rhythm, RhythmPatch } from "../../client/schemas/account.ts";
import type { Handler } from "./service.ts";
import { areaOf, ok, type AccountState } from "./state.ts";
import { dayIn, partsIn } from "./zones.ts";

export function rhythmOf(account: AccountState): Rhythm {
  return areaOf<Rhythm>(account, "rhythm", () => ({
    checkins: { mode: "live", times: ["09:00", "13:00", "19:00"], by: "service" },
    first_day: false,
    offers: {},
    write_page: false,
    closed: null,
    page_later: null,
    advice: { wind_down: false, morning: false, sharp_hours: false, replan: false, kept_on: [], paused: [], paused_info: [] },
  }));
}

function applied(rhythm: Rhythm, patch: RhythmPatch, today: string, now: string): Rhythm {
  const next: Rhythm = { ...rhythm, offers: { ...rhythm.offers } };
  if (patch.checkins) next.checkins = { mode: patch.checkins.mode, times: [...patch.checkins.times].sort(), by: "user" };
  if (patch.offer) next.offers[patch.offer.feature] = { day: today, answer: patch.offer.answer, at: now };
  if (patch.write_page !== undefined) next.write_page = patch.write_page;
  if (patch.closed !== undefined) next.closed = patch.closed;
  if (patch.page_later !== undefined) next.page_later = patch.page_later;
  if (patch.seen !== undefined) next.first_day = false;
  if (next.advice && patch.advice) {
    const changes = Object.fromEntries(Object.entries(patch.advice).filter(([, value]) => value !== undefined));
    next.advice = { ...next.advice, ...changes };
  }
  if (next.advice && patch.keep_on) {
    const { kind, on } = patch.keep_on;
    const keptOn = next.advice.kept_on.filter((entry) => entry !== kind);
    next.advice = { ...next.advice, kept_on: on ? [...keptOn, kind] : keptOn, paused: (next.advice.paused ?? []).filter((entry) => entry !== kind) };
  }
  return next;
}

const clockOf = (zone: string, iso: string) => {
  const parts = partsIn(zone, Date.parse(iso));
  return `${String(parts.hour).padStart(2, "0")}:${String(parts.minute).padStart(2, "0")}`;
};

/** The most common of a list of times ("HH:MM"), or null. */
function usual(times: string[]): string | null {
  if (times.length === 0) return null;
  const counts = new Map<string, number>();
  for (const time of times) counts.set(time, (counts.get(time) ?? 0) + 1);
  return [...counts].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]))[0]![0];
}

/** The usual day as the blocks tell it: up after the night's sleep, work from the first focus to the last, to bed. */
function usualDay(account: AccountState) {
  const zone = account.user.time_zone;
  const blocks = [...account.blocks.values()].filter((block) => block.deleted_at === null);
  const days = new Set(blocks.map((block) => dayIn(zone, Date.parse(block.start_at))));
  const byDay = new Map<string, typeof blocks>();
  for (const block of blocks) {
    const day = dayIn(zone, Date.parse(block.start_at));
    byDay.set(day, [...(byDay.get(day) ?? []), block]);
  }
  const wakes: string[] = [];
  const sleeps: string[] = [];
  const starts: string[] = [];
  const ends: string[] = [];
  for (const dayBlocks of byDay.values()) {
    const sorted = dayBlocks.sort((a, b) => a.start_at.localeCompare(b.start_at));
    const night = sorted.find((block) => block.type === "sleep" && clockOf(zone, block.start_at) === "00:00");
    if (night) wakes.push(clockOf(zone, night.end_at));
    const bed = sorted.filter((block) => block.type === "sleep" && clockOf(zone, block.start_at) !== "00:00").at(-1);
    if (bed) sleeps.push(clockOf(zone, bed.start_at));
    const work = sorted.filter((block) => block.type === "focus" || block.type === "meeting");
    if (work.length > 1) {
      starts.push(clockOf(zone, work[0]!.start_at));
      ends.push(clockOf(zone, work.at(-1)!.end_at));
    }
  }
  const start = usual(starts);
  const end = usual(ends);
  const known = days.size >= 7;
  return {
    weeks: Math.floor(days.size / 7),
    days: days.size,
    wake: known ? usual(wakes) : null,
    work: known && start && end ? { start, end } : null,
    move: [],
    sleep: known ? usual(sleeps) : null,
    patterns: [],
  };
}

export const rhythmHandlers: Partial<Record<ApiMethodName, Handler>> = {
  rhythm: (_request, account) => ok({ rhythm: rhythmOf(account) }),
  patchRhythm: (request, account, service) => {
    const next = applied(rhythmOf(account), request.body as RhythmPatch, dayIn(account.user.time_zone, service.now()), service.isoNow());
    account.areas.set("rhythm", next);
    return ok({ rhythm: next });
  },
  usualDay: (_request, account) => ok({ rhythm: usualDay(account) }),
};
