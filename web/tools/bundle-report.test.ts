import { describe, expect, it } from "vitest";
import { fetchedBytes, reportTable, shortModuleId, windowBytes, type ChunkInfo } from "./bundle-report.ts";

const chunk = (fileName: string, size: number, imports: string[], moduleIds: string[], isEntry = false): ChunkInfo => ({
  fileName,
  code: "x".repeat(size),
  isEntry,
  imports,
  moduleIds: moduleIds.map((id) => `/repo/web/${id}`),
});

describe("the bytes each window loads", () => {
  const chunks = [
    chunk("index.js", 100, ["react.js"], ["src/main.tsx"], true),
    chunk("react.js", 50, [], ["node_modules/react/index.js"]),
    chunk("root.js", 10, ["react.js", "shell.js"], ["src/root.tsx"]),
    chunk("shell.js", 20, ["react.js"], ["src/shell.tsx"]),
    chunk("today.js", 30, ["shell.js"], ["src/screens/today/index.tsx"]),
    // Loaded later by a dynamic import only: never counted.
    chunk("settings.js", 400, ["react.js"], ["src/screens/settings/index.tsx"]),
  ];

  it("counts the entry, the start modules and what they import, each chunk once", () => {
    const [row] = windowBytes(chunks, { main: ["src/root.tsx", "src/screens/today/index.tsx"] });
    expect(row).toMatchObject({ kind: "main", bytes: 210, chunks: 5 });
  });

  it("lists the modules of the loaded chunks, heaviest first, with ids from the web folder on", () => {
    const sized = chunks.map((one) => ({ ...one, moduleSizes: Object.fromEntries(one.moduleIds.map((id) => [id, one.code.length * 2])) }));
    const [row] = windowBytes(sized, { main: ["src/root.tsx"] });
    expect(row!.modules.map((module) => module.id)).toEqual(["src/main.tsx", "node_modules/react/index.js", "src/shell.tsx", "src/root.tsx"]);
    expect(row!.modules[0]!.bytes).toBe(200);
  });

  it.each([
    ["/repo/web/src/kit/sheet.tsx", "src/kit/sheet.tsx"],
    ["/repo/web/node_modules/zod/v4/core/schemas.js", "node_modules/zod/v4/core/schemas.js"],
    ["/repo/web/src/screens/today/today.css?inline", "src/screens/today/today.css"],
    ["\0vite/preload-helper.js", "vite/preload-helper.js"],
  ])("names %s as %s", (id, short) => {
    expect(shortModuleId(id)).toBe(short);
  });

  it("says which start module no chunk holds", () => {
    expect(() => windowBytes(chunks, { gone: ["src/gone.tsx"] })).toThrow("no chunk holds src/gone.tsx");
  });

  it.each([
    ["the files of this build, each once", ["index.js", "react.js", "settings.js", "react.js"], { bytes: 550, files: 3 }],
    ["a file of another build", ["index.js", "index-0ld.js"], null],
    ["no record", undefined, null],
  ])("reads what a window fetched: %s", (_case, files, fetched) => {
    expect(fetchedBytes(chunks, files)).toEqual(fetched);
  });

  it("shows what a window fetched beside what it imports, and a dash where nothing was recorded", () => {
    const lines = reportTable(
      [
        { kind: "main", bytes: 2048, gzip: 1024, chunks: 2, modules: [], fetched: { bytes: 3072, files: 3 } },
        { kind: "tray", bytes: 1024, gzip: 512, chunks: 1, modules: [], fetched: null },
      ],
      4096,
    ).split("\n");
    expect(lines.find((line) => line.startsWith("main"))).toMatch(/2\.0 KB +1\.0 KB +2 +50 % +3\.0 KB \/3$/);
    expect(lines.find((line) => line.startsWith("tray"))).toMatch(/ -$/);
  });
});
