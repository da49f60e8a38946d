import { describe, expect, it } from "vitest";
import { momentSchema, planItemSchema } from "../../client/schemas/timeline.ts";
import { at, moment, planItem, v7 } from "../../testing/fixtures/records.ts";
import { openText, pageSubLine, usuallyLines, type PageAnswer } from "./page.ts";

describe("what an entity page says", () => {
  it.each([
    ["person", { groups: [] }, "In no group yet"],
    ["person", { groups: ["Family", "Book club"] }, "In Family and Book club"],
    ["group", { members: 1 }, "1 person"],
    ["group", { members: 3, archived: true }, "3 people · Archived"],
    ["project", { area: "Work" }, "A project in Work"],
    ["project", { area: null }, "A project"],
    ["area", {}, "A life area"],
  ] as const)("a %s with %j reads %s", (kind, parts, line) => {
    expect(pageSubLine(kind, parts)).toBe(line);
  });

  it("names projects a person or group is usually on, and people everything but a group is usually with", () => {
    const usually_with = [
      { kind: "project", id: v7(1), name: "Launch", ms: 1, stretches: 1, weeks: 1 },
      { kind: "person", id: v7(2), name: "Priya", ms: 1, stretches: 1, weeks: 1 },
    ];
    const leads = (kind: "person" | "group" | "project" | "area") => usuallyLines({ usually_with } as PageAnswer, kind).map((line) => line.lead);
    expect([leads("person"), leads("group"), leads("project"), leads("area")]).toEqual([["Usually on", "Usually with"], ["Usually on"], ["Usually with"], ["Usually with"]]);
  });

  it.each([
    ["a plan", { plan_item: planItem({ title: "Deck review" }) }, "Deck review · plan"],
    ["a promise", { moment: moment({ kind: "promise" }) }, "A promise"],
    ["a promise that became a plan of another day", { moment: moment({ kind: "promise", plan_item_id: v7(201) }) }, "A promise · now a plan for Wed 4 Mar, 2:00 PM"],
    ["a promise whose plan is not listed", { moment: moment({ kind: "promise", plan_item_id: v7(299) }) }, "A promise · now a plan"],
  ])("%s reads as its open line", (_, item, line) => {
    const plans = [planItemSchema.parse(planItem({ start_at: "2026-03-04T14:00:00.000Z", end_at: "2026-03-04T15:00:00.000Z", day: "2026-03-04" }))];
    const parsed = "moment" in item ? { moment: momentSchema.parse(item.moment) } : { plan_item: planItemSchema.parse(item.plan_item) };
    expect(openText(parsed as PageAnswer["open"][number], plans, Date.parse(at("16:00")), "UTC")).toBe(line);
  });
});
