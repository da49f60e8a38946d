// The heavy day the cost benchmarks ask the stand-in for: today up to now as hundreds of pieces, read back over HTTP
// as the page reads its day, so every answer also passes the service's own schema check.
import { afterEach, describe, expect, it } from "vitest";
import type { Block, Moment } from "../../../client/schemas/timeline.ts";
import { createStandIn, type StandIn } from "./stand-in.ts";

const ZONE = "Europe/Lisbon";

let standIn: StandIn | undefined;
afterEach(async () => {
  await standIn?.close();
  standIn = undefined;
});

async function start(now: number) {
  standIn = createStandIn({ print: () => {}, zone: ZONE, now: () => now });
  const base = await standIn.listen();
  const control = async (path: string, body: unknown) => {
    const response = await fetch(`${base}/__control${path}`, { method: "POST", body: JSON.stringify(body) });
    return { status: response.status, body: (await response.json()) as Record<string, unknown> };
  };
  const { access_token: token } = (await control("/sign-in", {})).body as { access_token: string };
  /** Today's blocks and moments as the page asks for them. */
  const today = async (from: string, to: string) => {
    const query = new URLSearchParams({ from, to });
    const response = await fetch(`${base}/v1/timeline?${query}`, { headers: { "x-client-time": String(now), authorization: `Bearer ${token}` } });
    expect(response.status).toBe(200);
    const answer = (await response.json()) as { blocks: Block[]; moments: Moment[] };
    return { blocks: answer.blocks.filter((block) => block.deleted_at === null), moments: answer.moments.filter((moment) => moment.deleted_at === null) };
  };
  return { control, today, service: standIn.service };
}

describe("the heavy day", () => {
  // Late in the day, and a quarter past midnight, when the day so far is shorter than a minute a block.
  it.each([
    { name: "afternoon", now: "2026-03-05T16:30:00Z", midnight: "2026-03-05T00:00:00Z" },
    { name: "just after midnight", now: "2026-03-05T00:15:00Z", midnight: "2026-03-05T00:00:00Z" },
  ])("lays 300 blocks and 50 moments over today up to now in the $name, in place of the day's own", async ({ now, midnight }) => {
    const stand = await start(Date.parse(now));
    expect(await stand.control("/heavy-day", {})).toEqual({ status: 200, body: { blocks: 300, moments: 50 } });

    const { blocks, moments } = await stand.today(midnight, now);
    expect(blocks).toHaveLength(300);
    expect(moments).toHaveLength(50);
    const spans = blocks.map((block) => [Date.parse(block.start_at), Date.parse(block.end_at)] as const).sort((a, b) => a[0] - b[0]);
    spans.forEach(([start, end], index) => {
      expect(start).toBeGreaterThanOrEqual(Date.parse(midnight));
      expect(end).toBeGreaterThan(start);
      expect(end).toBeLessThanOrEqual(Date.parse(now));
      if (index > 0) expect(start).toBeGreaterThanOrEqual(spans[index - 1]![1]);
    });
    for (const moment of moments) expect(Date.parse(moment.at)).toBeLessThanOrEqual(Date.parse(now));
    expect(stand.service.faults).toEqual([]);
  });

  it("takes its sizes, and refuses sizes it cannot lay", async () => {
    const stand = await start(Date.parse("2026-03-05T16:30:00Z"));
    expect(await stand.control("/heavy-day", { blocks: 20, moments: 0 })).toEqual({ status: 200, body: { blocks: 20, moments: 0 } });
    expect((await stand.today("2026-03-05T00:00:00Z", "2026-03-05T16:30:00Z")).blocks).toHaveLength(20);
    for (const body of [{ blocks: 0 }, { moments: -1 }, { blocks: 2.5 }, { blocks: 300, extra: true }]) {
      expect((await stand.control("/heavy-day", body)).status).toBe(400);
    }
  });
});
