import { mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { currentBuiltPage } from "./setup.ts";

// A web folder whose files all date from `base`, with the page built a minute later.
let root = "";
const base = new Date("2026-01-01T00:00:00Z");
const minuteLater = new Date(base.getTime() + 60_000);

function write(file: string, when: Date): void {
  const full = path.join(root, file);
  mkdirSync(path.dirname(full), { recursive: true });
  writeFileSync(full, "x");
  utimesSync(full, when, when);
}

beforeEach(() => {
  root = mkdtempSync(path.join(tmpdir(), "quv-web-setup-"));
  for (const file of ["src/main.tsx", "src/screens/today/today.tsx", "index.html", "package.json", "vite.config.ts", "tsconfig.app.json"]) {
    write(file, base);
  }
  for (const folder of ["src/screens/today", "src/screens", "src", "."]) utimesSync(path.join(root, folder), base, base);
});

afterEach(() => rmSync(root, { recursive: true, force: true }));

describe("the page the browser tests take from dist/", () => {
  it("is taken when it is newer than everything it is built from", () => {
    write("dist/index.html", minuteLater);
    expect(currentBuiltPage(root)).toBe(path.join(root, "dist"));
  });

  it("is not there before the first build", () => {
    expect(currentBuiltPage(root)).toBeUndefined();
  });

  it.each(["src/screens/today/today.tsx", "src/screens/today/new-part.tsx", "index.html", "vite.config.ts", "tsconfig.app.json", "package.json"])(
    "is built again once %s changed after it",
    (changed) => {
      write("dist/index.html", minuteLater);
      write(changed, new Date(minuteLater.getTime() + 1_000));
      expect(currentBuiltPage(root)).toBeUndefined();
    },
  );

  it("is built again once a file was removed from src after it", () => {
    write("dist/index.html", minuteLater);
    rmSync(path.join(root, "src/main.tsx"));
    expect(currentBuiltPage(root)).toBeUndefined();
  });
});
