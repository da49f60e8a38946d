import { describe, expect, it } from "vitest";
import { quickFilters } from "./quick-filters.ts";

const names = {
  type: (id: string) => ({ running: "Running", chai: "Chai", reading: "Reading" })[id],
  tag: (id: string) => ({ t1: "Outdoors", t2: "Morning" })[id],
  person: (id: string) => ({ p1: "Priya Raman", p2: "Nils Berg" })[id],
};
const log = (type: string | null, tags: string[] = [], people: string[] = []) => ({ type, tags, people });

describe("quick filters", () => {
  it("offer the two most frequent types and tags and the most frequent person", () => {
    const items = [log("running", ["t1"], ["p1"]), log("running", ["t2", "t1"], ["p1"]), log("chai", [], ["p2"]), log("reading")];
    expect(quickFilters(items, names).map((filter) => [filter.key, filter.label])).toEqual([
      ["type:running", "Running"],
      ["type:chai", "Chai"],
      ["tag:t1", "Outdoors"],
      ["tag:t2", "Morning"],
      ["person:p1", "With Priya"],
    ]);
  });

  it("skip what the catalogue does not know, offering the next known one instead", () => {
    const items = [log("newer-type", ["gone", "gone"], ["left", "left"]), log("newer-type", ["gone"], ["left"]), log("chai", ["t2"], ["p2"])];
    expect(quickFilters(items, names).map((filter) => filter.key)).toEqual(["type:chai", "tag:t2", "person:p2"]);
  });

  it("leave out a kind of filter already applied", () => {
    const items = [log("running", ["t1"], ["p1"])];
    expect(quickFilters(items, names, { person_id: "p1" }).map((filter) => filter.filter)).toEqual([
      { key: "type", value: "running" },
      { key: "tag_id", value: "t1" },
    ]);
  });
});
