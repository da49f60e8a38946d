// The page of a person, group, project or area as the service works it out from the account's records, read
// through the real client (so every answer also passes the page's schema).
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import { ApiError } from "../../client/errors.ts";
import { block, group, lifeArea, moment, person, planItem, project, uuid, v7 } from "../fixtures/records.ts";
import { createServiceStack, type ServiceStack } from "./stack.ts";

// A Thursday afternoon in UTC: this week runs from Monday 2 March.
const NOW = Date.parse("2026-03-05T15:30:00Z");
const PRIYA = uuid(1301);
const TOM = uuid(1302);
const LAUNCH = uuid(1201);
const WORK = uuid(1101);
const CREW = uuid(1501);

let stack: ServiceStack;
afterEach(() => stack.uninstall());

let n = 0;
function stretch(start: string, end: string, fields: Partial<Block> = {}): void {
  n += 1;
  const record = block({ id: v7(n), start_at: `${start}:00Z`, end_at: `${end}:00Z`, type: "focus", title: `Stretch ${n}`, people_ids: [PRIYA], ...fields });
  stack.service.account().blocks.set(record.id.toLowerCase(), record as Block);
}

beforeEach(() => {
  n = 0;
  stack = createServiceStack({ now: () => NOW });
  const account = stack.service.account();
  account.user.time_zone = "UTC";
  account.catalogue.set("people", new Map([PRIYA, TOM].map((id, index) => [id, person({ id, name: ["Priya", "Tom"][index] })])));
  account.catalogue.set("projects", new Map([[LAUNCH, project({ id: LAUNCH, name: "Launch", area_id: WORK })]]));
  account.catalogue.set("life_areas", new Map([[WORK, lifeArea({ id: WORK, name: "Work" })]]));
  account.catalogue.set("groups", new Map([[CREW, group({ id: CREW, name: "Crew", person_ids: [PRIYA] })]]));

  // This week: 60 + 30 minutes, and a stretch running past now (30 minutes so far); one still to come.
  stretch("2026-03-05T09:00", "2026-03-05T10:00", { people_ids: [PRIYA, TOM], project_id: LAUNCH });
  stretch("2026-03-02T14:00", "2026-03-02T14:30");
  stretch("2026-03-05T15:00", "2026-03-05T16:00");
  stretch("2026-03-06T09:00", "2026-03-06T10:00");
  // The four weeks before, up to the same point of the week: 60, 0 (Tom only), 10 and 10 minutes. Last Friday's
  // two hours lie past that point and a deleted stretch does not count.
  stretch("2026-02-24T10:00", "2026-02-24T11:00");
  stretch("2026-02-27T10:00", "2026-02-27T12:00");
  stretch("2026-02-16T09:00", "2026-02-16T09:30", { people_ids: [TOM] });
  stretch("2026-02-09T09:00", "2026-02-09T09:10");
  stretch("2026-02-02T09:00", "2026-02-02T09:10");
  stretch("2026-02-03T09:00", "2026-02-03T12:00", { deleted_at: "2026-02-03T13:00:00Z" });

  const moments = stack.service.account().moments;
  const promise = moment({ id: v7(301), kind: "promise", at: "2026-03-04T12:00:00Z", text: "Send Priya the deck", people_ids: [PRIYA], done_at: null });
  const kept = moment({ id: v7(302), kind: "promise", at: "2026-03-03T12:00:00Z", text: "Call Priya", people_ids: [PRIYA], done_at: "2026-03-03T18:00:00Z" });
  for (const record of [promise, kept]) moments.set(record.id.toLowerCase(), record as never);
  const plans = stack.service.account().planItems;
  const coming = planItem({ id: v7(201), day: "2026-03-06", title: "Review with Priya", start_at: "2026-03-06T11:00:00Z", end_at: "2026-03-06T12:00:00Z", people_ids: [PRIYA], status: "planned" });
  const past = planItem({ id: v7(202), day: "2026-03-04", title: "Old plan", start_at: "2026-03-04T11:00:00Z", end_at: "2026-03-04T12:00:00Z", people_ids: [PRIYA], status: "planned" });
  for (const record of [coming, past]) plans.set(record.id.toLowerCase(), record as never);
});

const MINUTE = 60_000;

describe("the page of a name", () => {
  it("adds up this week to now beside the same stretch of the four weeks before", async () => {
    const page = await stack.api.page("person", PRIYA);
    expect(page).toMatchObject({ kind: "person", id: PRIYA, name: "Priya", archived: false, week_start: "2026-03-02", time_zone: "UTC" });
    expect(page.time).toEqual({ ms: 120 * MINUTE, usual_ms: 20 * MINUTE, usual_weeks: 4, low_ms: 0, high_ms: 60 * MINUTE, unusual: true });
    expect(page.last_at).toBe("2026-03-05T15:30:00.000Z");
  });

  it("lists what happened newest first, what is open soonest first, and who and what it was with", async () => {
    const page = await stack.api.page("person", PRIYA);
    const recent = page.recent.map((item) => item.stretch?.title ?? item.moment?.text);
    expect(recent).toEqual(["Stretch 3", "Stretch 1", "Send Priya the deck", "Call Priya", "Stretch 2", "Stretch 6", "Stretch 5", "Stretch 8", "Stretch 9"]);
    expect(page.open.map((item) => item.moment?.text ?? item.plan_item?.title)).toEqual(["Send Priya the deck", "Review with Priya"]);
    expect(page.usually_with).toEqual([
      { kind: "project", id: LAUNCH, name: "Launch", ms: 60 * MINUTE, stretches: 1, weeks: 1 },
      { kind: "person", id: TOM, name: "Tom", ms: 60 * MINUTE, stretches: 1, weeks: 1 },
    ]);
  });

  it.each([
    ["group", CREW, 120, ["project"]],
    ["project", LAUNCH, 60, ["person", "person"]],
    ["area", WORK, 60, ["project", "person", "person"]],
  ] as const)("a %s page counts the stretches of its members or its projects", async (kind, id, minutes, withKinds) => {
    const page = await stack.api.page(kind, id);
    expect(page.time.ms).toBe(minutes * MINUTE);
    expect(page.usually_with.map((entry) => entry.kind)).toEqual(withKinds);
  });

  it.each([
    ["person", uuid(9999)],
    ["place", uuid(9998)],
  ] as const)("answers 404 for a %s it does not know", async (kind, id) => {
    const failure = await stack.api.page(kind, id).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 404 });
  });
});
