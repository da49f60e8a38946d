import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";

describe("the zone-alias generator", () => {
  it("writes each link of the data as an old name and its current name, sorted", () => {
    const folder = mkdtempSync(path.join(tmpdir(), "zones-"));
    const source = path.join(folder, "tzdata.zi");
    const target = path.join(folder, "zone-aliases.ts");
    writeFileSync(source, "# version 2099z\nZ Asia/Kolkata 5:53:28 - LMT 1854 Jun 28\nL Asia/Kolkata Asia/Calcutta\nL Etc/UTC UTC\nR x 1 2 - o 0 0 -\n");
    execFileSync(process.execPath, [path.resolve("tools/make-zone-aliases.mjs"), source, target], { stdio: "pipe" });
    const written = readFileSync(target, "utf8");
    expect(written).toContain("from the time-zone data 2099z");
    expect(written).toContain('["Asia/Calcutta", "Asia/Kolkata"],\n  ["UTC", "Etc/UTC"],');
  });
});
