import { describe, expect, it } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import { block, uuid } from "../../testing/fixtures/records.ts";
import { areaWhy, pickChips, sayChangeExample, steppedEdge, typedEdge, withMainArea } from "./sheet-text.ts";

const ZONE = "UTC";
const t = (clock: string) => Date.parse(`2026-03-02T${clock}:00.000Z`);
const span = { start: t("09:00"), end: t("10:30") };
const clock = (ms: number | null) => (ms === null ? null : new Date(ms).toISOString().slice(11, 16));

describe("editing an edge", () => {
  it.each([
    ["a typed start", "start", "9:15", "09:15"],
    ["a typed end before the start sits a minute after it", "end", "8:00", "09:01"],
    ["a typed start after the end sits a minute before it", "start", "11", "10:29"],
    ["text that is no time", "end", "soon", null],
    ["the same time", "start", "9:00 am", null],
  ] as const)("%s", (_name, edge, text, expected) => {
    expect(clock(typedEdge(span, edge, text, ZONE))).toBe(expected);
  });

  it.each([
    ["down moves an edge five minutes later", "end", 1, "10:35"],
    ["up moves it five minutes earlier", "start", -1, "08:55"],
    ["a step that would cross the other edge stops a minute short", "start", 1, "09:05"],
  ] as const)("%s", (_name, edge, direction, expected) => {
    expect(clock(steppedEdge(span, edge, direction))).toBe(expected);
  });

  it("does not move an edge already held a minute from the other", () => {
    expect(steppedEdge({ start: t("09:00"), end: t("09:01") }, "end", -1)).toBeNull();
  });
});

describe("the example of saying a change", () => {
  it.each([
    ["a long block moves its end in", "09:00", "10:30", false, "standup was from 9 to 10:20"],
    ["a short block moves it out", "14:45", "15:00", false, "standup was from 2:45 to 3:10"],
    ["a running block says when it started", "09:30", "10:00", true, "started standup at 9:20"],
  ] as const)("%s", (_name, from, to, running, text) => {
    expect(sayChangeExample({ start_at: new Date(t(from)).toISOString(), end_at: new Date(t(to)).toISOString() }, "Standup", running, ZONE)).toBe(text);
  });
});

describe("picking chips", () => {
  const entries = [
    { id: uuid(1), name: "Atlas", archived: false },
    { id: uuid(2), name: "Beacon", archived: false },
    { id: uuid(3), name: "Old", archived: true },
    { id: uuid(4), name: "Comet", archived: false },
  ];
  const dayBlock = (project: string, start: string) => block({ project_id: project, start_at: new Date(t(start)).toISOString() }) as Block;
  const projectOf = (entry: Block) => (entry.project_id ? [entry.project_id] : []);
  const names = (list: { name: string }[]) => list.map((entry) => entry.name);

  it("puts the current one first, then the day's latest-starting blocks', leaving out archived ones", () => {
    const day = [dayBlock(uuid(2), "09:00"), dayBlock(uuid(4), "11:00"), dayBlock(uuid(3), "12:00")];
    expect(names(pickChips(entries, [uuid(1)], day, projectOf, "", 5))).toEqual(["Atlas", "Comet", "Beacon"]);
    expect(names(pickChips(entries, [uuid(3)], [], projectOf, "", 5))).toEqual(["Old"]);
  });

  it("searches names without case while something is typed", () => {
    expect(names(pickChips(entries, [], [], projectOf, "OM", 5))).toEqual(["Comet"]);
  });
});

describe("a block's life area off the timeline page", () => {
  const work = { id: uuid(1101), name: "Work" };
  const launch = (area_id: string | null, area_ids?: string[]) => ({ name: "Launch", area_id, area_ids });
  it.each([
    ["a guess with a project of that area", work, launch(uuid(1101).toUpperCase()), true, "QUV guessed Work: Launch is a Work project."],
    ["a certain area, its project among the project's areas", work, launch(null, [uuid(1102), uuid(1101)]), false, "It’s Work: Launch is a Work project."],
    ["a project of another area is not given as the reason", work, launch(uuid(1102)), false, "It’s Work."],
    ["no project", work, undefined, true, "QUV guessed Work."],
    ["no area", undefined, launch(uuid(1101)), false, null],
  ])("%s", (_name, area, project, guessed, line) => {
    expect(areaWhy(area, project, guessed)).toBe(line);
  });

  it("makes the picked area the main one and keeps the others, without the picked one twice", () => {
    const areas = [
      { area_id: uuid(1101), role: "main", reason: "quv:guess:type", origin: "rule" },
      { area_id: uuid(1102), role: "linked", reason: null, origin: "rule" },
      { area_id: uuid(1103), role: "linked", reason: "rule", origin: "rule" },
    ] as Block["areas"];
    expect(withMainArea(areas, uuid(1102).toUpperCase())).toEqual([
      { area_id: uuid(1102).toUpperCase(), role: "main", reason: null },
      { area_id: uuid(1103), role: "linked", reason: "rule" },
    ]);
  });
});
