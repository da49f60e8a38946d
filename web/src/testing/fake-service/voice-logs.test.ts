// A typed log as the page reads it back from the fake service: the page's reading of the log, the block the service
// started for it and the day's sum must tell one story, or Today's timer and "Today so far" disagree with the log.
import { afterEach, describe, expect, it } from "vitest";
import { createReadingsStore } from "../../core/readings.ts";
import { dayTotals } from "../../services/areas/day-totals.ts";
import { nowState } from "../../services/now-model.ts";
import { v7 } from "../fixtures/records.ts";
import { createServiceStack, type ServiceStack } from "./stack.ts";

let stack: ServiceStack;
afterEach(() => stack?.uninstall());

const MINUTE_MS = 60_000;
const MIDNIGHT = Date.parse("2026-03-04T00:00:00Z");
const FIRST = Date.parse("2026-03-04T09:12:05Z");

describe("a typed log the fake service applied, as the page reads it", () => {
  it.each([
    ["early in its minute", 10_000],
    ["late in its minute", 45_756],
  ])("logged %s: what runs is the log's block since the instant its reading names, and the day counts each minute once", async (_case, into) => {
    let now = FIRST;
    stack = createServiceStack({ now: () => now });
    const { api } = stack;
    const log = (n: number, text: string) => api.createTypedLog({ id: v7(n), text, logged_at: new Date(now).toISOString(), tz: "UTC" });
    await log(1, "Onboarding flows");
    now = Date.parse("2026-03-04T09:20:00Z") + into;
    const { voice_log: logged } = await log(2, "Dinner with family");
    const { blocks } = await api.timeline({ from: new Date(MIDNIGHT).toISOString(), to: new Date(MIDNIGHT + 24 * 60 * MINUTE_MS).toISOString() });
    const started = blocks.find((block) => block.voice_log_id === v7(2))!;

    const readings = createReadingsStore();
    readings.take(logged, now);
    readings.settle(blocks);
    const reading = readings.getState().readings.get(v7(2))!;
    expect(reading).toMatchObject({ kind: "running", arrived: true, activity: { since: Date.parse(started.start_at) } });
    const state = nowState(blocks, readings.getState().readings.values(), now);
    expect(state).toMatchObject({ kind: "running", block: { id: started.id }, since: Date.parse(started.start_at) });
    // The first log's block ran from its minute up to the second's, which runs since: nothing more, nothing twice.
    expect(dayTotals(blocks, MIDNIGHT, now).total).toBe(now - Math.floor(FIRST / MINUTE_MS) * MINUTE_MS);
  });
});
