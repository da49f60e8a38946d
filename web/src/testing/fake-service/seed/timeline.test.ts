// The demo day as it is at the hour the account is first used: whatever the clock says, today has blocks up to
// now, one of them running (what Today, the desk and the tray show as going on), none overlapping another and
// nothing from the future.
import { describe, expect, it } from "vitest";
import type { Block } from "../../../client/schemas/timeline.ts";
import { dayFor } from "../../../core/day.ts";
import { buildTimeline } from "../../../screens/timeline/model.ts";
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
    // Each app's stretch lies inside the block it belongs to (the phone's may fall between blocks).
    for (const layer of account.layers.values()) {
      expect(Date.parse(layer.end_at)).toBeGreaterThan(Date.parse(layer.start_at));
      expect(Date.parse(layer.end_at)).toBeLessThanOrEqual(now);
      if (layer.lane !== "phone") expect(layer.block_id).not.toBeNull();
      if (layer.block_id === null) continue;
      const block = account.blocks.get(layer.block_id.toLowerCase())!;
      expect(Date.parse(layer.start_at)).toBeGreaterThanOrEqual(Date.parse(block.start_at));
      expect(Date.parse(layer.end_at)).toBeLessThanOrEqual(Date.parse(block.end_at));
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

  // Today's plan beside what happened: what was done up to now and what is still to come, so a plan is there to
  // open at every hour the account is used, the late evening (nothing left to come) included.
  it.each([
    ["07:00", [], ["Launch plan review", "Launch copy"]],
    ["12:00", ["Breakfast with Sofia", "Launch plan review"], ["1:1 with Lena", "Launch copy"]],
    ["23:50", ["Breakfast with Sofia", "Launch plan review", "1:1 with Lena", "Launch copy", "Spanish practice"], []],
  ] as const)("at %s today's plan has what was done and what is still to come", (clock, done, planned) => {
    const { account } = seededAt("2026-02-03", clock, "UTC");
    const today = [...account.planItems.values()].filter((item) => item.day === "2026-02-03");
    const titles = (status: string) => today.filter((item) => item.status === status).map((item) => item.title);
    expect(titles("done")).toEqual(expect.arrayContaining([...done]));
    expect(titles("planned")).toEqual(expect.arrayContaining([...planned]));
    expect(today.length).toBeGreaterThan(0);
    for (const title of done) expect(titles("planned"), title).not.toContain(title);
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

  // The desk's lanes as the page draws them from the day's records: the phone's apps in the Phone lane, under the
  // blocks they fell in, on today up to now and on the days before.
  it.each([
    ["today, a working day's afternoon", "2026-02-03", "2026-02-03", ["Instagram", "Spotify", "WhatsApp"]],
    ["yesterday, a working day", "2026-02-04", "2026-02-03", ["Strava", "YouTube"]],
    ["a Sunday", "2026-02-09", "2026-02-08", ["Strava", "Photos", "Netflix"]],
  ])("the Phone lane of %s shows the phone's apps", (_, today, day, apps) => {
    const { now, account } = seededAt(today, "16:30", "UTC");
    const from = zonedInstant(day, "00:00", "UTC");
    const to = from + 24 * 3_600_000;
    const inDay = <T extends { start_at: string; end_at: string }>(rows: Iterable<T>) => [...rows].filter((row) => Date.parse(row.end_at) > from && Date.parse(row.start_at) < to);
    const model = buildTimeline({
      day: dayFor(day, now, "UTC"),
      zone: "UTC",
      now,
      blocks: inDay(account.blocks.values()),
      layers: inDay(account.layers.values()),
      plans: [],
      meetings: [],
      firstReport: from - 30 * 24 * 3_600_000,
      projectName: () => undefined,
    });
    const phone = model.lanes.find((lane) => lane.key === "phone")!;
    for (const app of apps) expect(phone.pieces.some((piece) => piece.title.includes(app)), app).toBe(true);
    // The phone is one of the account's devices, and its chats at lunch belong to the lunch.
    const layers = [...account.layers.values()].filter((layer) => layer.lane === "phone");
    expect(account.devices.map((device) => device.id)).toContain(layers[0]!.device_id);
    const under = (layer: (typeof layers)[number]) => (layer.block_id === null ? undefined : account.blocks.get(layer.block_id.toLowerCase())?.title);
    expect(layers.some((layer) => layer.app === "WhatsApp" && under(layer) === "Lunch")).toBe(true);
  });
});
