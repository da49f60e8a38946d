// The demo day as it is at the hour the account is first used: whatever the clock says, today has blocks up to
// now, one of them running (what Today, the desk and the tray show as going on), none overlapping another and
// nothing from the future.
import { describe, expect, it } from "vitest";
import type { Block } from "../../../client/schemas/timeline.ts";
import { nowState } from "../../../services/now-model.ts";
import { FakeService } from "../service.ts";
import { logsOf } from "../voice-logs.ts";
import { dayIn, zonedInstant } from "../zones.ts";
import { seedDemo } from "./index.ts";

const live = (block: Block) => block.deleted_at === null;

function seededAt(day: string, clock: string, zone: string) {
  const now = zonedInstant(day, clock, zone);
  const service = new FakeService({ now: () => now });
  const account = service.account();
  account.user.time_zone = zone;
  seedDemo(service, account);
  const midnight = zonedInstant(day, "00:00", zone);
  return { now, midnight, account, blocks: [...account.blocks.values()].filter(live) };
}

describe("the demo day at any hour", () => {
  // A Tuesday and a Sunday (a working day and a weekend's), in a zone on the hour and one on the half hour.
  const cases = ["2026-02-03", "2026-02-08"].flatMap((day) =>
    ["00:20", "00:02", "07:00", "12:00", "16:30", "23:50"].flatMap((clock) => ["UTC", "Asia/Kolkata"].map((zone) => [day, clock, zone] as const)),
  );

  it.each(cases)("on %s at %s (%s) today has blocks up to now, one running, none overlapping", (day, clock, zone) => {
    const { now, midnight, account, blocks } = seededAt(day, clock, zone);
    const today = blocks.filter((block) => Date.parse(block.end_at) > midnight);
    expect(today.length).toBeGreaterThan(0);

    const sorted = [...blocks].sort((a, b) => a.start_at.localeCompare(b.start_at));
    for (const [index, block] of sorted.entries()) {
      expect(Date.parse(block.end_at), `${block.title} ends after it starts`).toBeGreaterThan(Date.parse(block.start_at));
      expect(Date.parse(block.end_at), `${block.title} has not ended yet`).toBeLessThanOrEqual(now);
      const next = sorted[index + 1];
      if (next) expect(Date.parse(next.start_at), `${next.title} starts after ${block.title} ends`).toBeGreaterThanOrEqual(Date.parse(block.end_at));
    }
    for (const layer of account.layers.values()) {
      const block = account.blocks.get(layer.block_id!.toLowerCase())!;
      expect(Date.parse(layer.start_at)).toBeGreaterThanOrEqual(Date.parse(block.start_at));
      expect(Date.parse(layer.end_at)).toBeLessThanOrEqual(Date.parse(block.end_at));
      expect(Date.parse(layer.end_at)).toBeGreaterThan(Date.parse(layer.start_at));
    }
    for (const moment of account.moments.values()) expect(Date.parse(moment.at)).toBeLessThanOrEqual(now);

    // What the page reads as running is the block the service keeps running (its end follows the clock), and
    // the user is up.
    const state = nowState(blocks, [], now);
    expect(state.kind).toBe("running");
    const running = state.kind === "running" ? state.block : null;
    expect([...logsOf(account).running]).toEqual([running!.id.toLowerCase()]);
    expect(running!.type).not.toBe("sleep");
    expect(now - Date.parse(running!.end_at)).toBeLessThan(60_000);
    expect(dayIn(zone, Date.parse(running!.end_at))).toBe(day);
  });

  it.each([
    ["a working day's afternoon", "2026-02-03", "16:30", ["Launch plan review", "Design crew sync", "Onboarding flows", "Lunch", "Review candidates", "1:1 with Lena", "Launch copy"]],
    ["a working day's late evening", "2026-02-03", "23:50", ["Launch copy", "Run", "Spanish practice", "Reading"]],
    ["a Sunday afternoon", "2026-02-08", "16:30", ["Sunday run", "Garden beds", "Lunch with Dad", "Spanish lesson"]],
  ])("%s is lived in up to now", (_, day, clock, titles) => {
    const { midnight, blocks } = seededAt(day, clock, "UTC");
    const today = blocks.filter((block) => Date.parse(block.start_at) >= midnight).map((block) => block.title);
    expect(today).toEqual(expect.arrayContaining(titles));
  });

  it("a night not slept runs on from yesterday's evening into the small hours", () => {
    const { midnight, blocks } = seededAt("2026-02-03", "00:20", "UTC");
    const around = blocks.filter((block) => Date.parse(block.end_at) > midnight - 4 * 3_600_000).sort((a, b) => a.start_at.localeCompare(b.start_at));
    expect(around.map((block) => [block.title, block.type])).toEqual([
      ["Spanish practice", "personal"],
      ["Reading", "personal"],
      ["Launch notes", "focus"],
    ]);
  });
});
