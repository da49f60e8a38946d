import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { zonePlaces } from "../src/theme/zone-places.ts";

/** Runs the generator over a zone table in which every known zone sits at `coordinates` (some given below). */
async function generate(coordinates: Record<string, string>, links: string, skip: string[] = []) {
  const folder = mkdtempSync(path.join(tmpdir(), "zone-places-"));
  const rows = Object.keys(zonePlaces)
    .filter((zone) => zone !== "Asia/Calcutta" && !skip.includes(zone))
    .map((zone) => `XX\t${coordinates[zone] ?? "+0000+00000"}\t${zone}`);
  writeFileSync(path.join(folder, "zone.tab"), `# a comment\n${rows.join("\n")}\n`);
  writeFileSync(path.join(folder, "tzdata.zi"), `# version 2099z\n${links}\n`);
  const target = path.join(folder, "zone-places.ts");
  execFileSync(process.execPath, [path.resolve("tools/make-zone-places.mjs"), folder, target], { stdio: "pipe" });
  const module = (await import(/* @vite-ignore */ `${target}?${Date.now()}`)) as { zonePlaces: Record<string, [number, number]> };
  return module.zonePlaces;
}

describe("the zone-place generator", () => {
  it("rounds each city's position to one decimal, keeps the fixed places and gives an alias its target's place", async () => {
    const places = await generate(
      { "Asia/Dubai": "+251830+0551800", "Australia/Melbourne": "-374900+1445800", "Asia/Kolkata": "+2232+08822", "Europe/Madrid": "+4024-00341" },
      "L Asia/Kolkata Asia/Calcutta",
    );
    expect(places["Asia/Dubai"]).toEqual([25.3, 55.3]);
    expect(places["Australia/Melbourne"]).toEqual([-37.8, 145]);
    expect(places["Europe/Madrid"]).toEqual([40.4, -3.7]);
    expect(places["Asia/Kolkata"]).toEqual([21.1, 79.1]);
    expect(places["Asia/Calcutta"]).toEqual([21.1, 79.1]);
    expect(Object.keys(places)).toHaveLength(51);
  });

  it("refuses data that lacks a zone it needs", async () => {
    await expect(generate({}, "L Asia/Kolkata Asia/Calcutta", ["Asia/Tokyo"])).rejects.toThrow(/no place for Asia\/Tokyo/);
  });
});
