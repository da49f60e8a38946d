// The bundle report printed at the end of `vite build`: the script each window kind loads before it shows anything
// (the entry, its root and its first screen, with every chunk they import), in bytes and compressed, beside the
// whole build's script. What the window's first requests load on demand (an API area's schemas, and zod with them)
// comes on top of it; browser/script-cost.bench.ts measures both together in Chromium. It fails nothing; it shows what a change to the split costs each window. With
// QUV_BUNDLE_MODULES=N in the environment it also lists, per window kind, the N modules that weigh most in what it
// loads, to find what a start path pulls in.
//
// The static graph is not what a window fetches: the "fetched" column is what the engine requested before the
// window's first screen showed content (its dynamic imports included), as browser/script-cost.bench.ts recorded it in
// FETCHES_FILE. It is filled only where that record names files of this very build, and reads "-" before `make bench`
// ran on the same sources.
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import type { Plugin } from "vite";

/** The modules a window kind starts from, besides the page's entry: its root and the screen it opens on. */
export const WINDOW_STARTS: Record<string, readonly string[]> = {
  // The main window opens 1100 px wide, where Today draws its desk with the day's lanes in it: the lanes' module is
  // part of its first screen, though Today loads it only once it draws.
  "main (Today)": ["src/host/boot/main-root.tsx", "src/shell/shell.tsx", "src/screens/today/index.tsx", "src/screens/timeline/desk-day.tsx"],
  // The quick-log and tray windows draw their screen's first look while the core and the screen load; the rows with
  // a "+" count what they have loaded once the screen is there.
  "quick-log": ["src/host/boot/small-window-root.tsx", "src/screens/quick-log/first-look.tsx"],
  tray: ["src/host/boot/small-window-root.tsx", "src/screens/tray/first-look.tsx"],
  "quick-log+": ["src/host/boot/small-window-root.tsx", "src/core/app-core.ts", "src/host/boot/small-window-app.tsx", "src/screens/quick-log/index.tsx"],
  "tray+": ["src/host/boot/small-window-root.tsx", "src/core/app-core.ts", "src/host/boot/small-window-app.tsx", "src/screens/tray/index.tsx"],
  // The boot loads the service client beside these two roots, which draw with it.
  capture: ["src/host/boot/capture-root.tsx", "src/core/platform-api.ts"],
  meeting: ["src/meeting/meeting-host.tsx", "src/meeting/capture-host.ts", "src/core/platform-api.ts"],
};

export interface ChunkInfo {
  fileName: string;
  code: string;
  isEntry: boolean;
  imports: readonly string[];
  moduleIds: readonly string[];
  /** Each module's share of the chunk's code before minifying. */
  moduleSizes?: Readonly<Record<string, number>>;
}

/** Where the script-cost bench records, per window kind, the script files the window fetched before its first screen. */
export const FETCHES_FILE = path.join(path.dirname(path.dirname(path.dirname(fileURLToPath(import.meta.url)))), "build", "window-fetches.json");

/** The script files per window kind, as the bench wrote them: file names as the build names them (assets/...). */
export type Fetches = Record<string, readonly string[]>;

export interface Fetched {
  bytes: number;
  files: number;
}

/** The bytes a window fetched, from this build's chunks; none where the record names a file this build does not have. */
export function fetchedBytes(chunks: readonly ChunkInfo[], files: readonly string[] | undefined): Fetched | null {
  if (!files || files.length === 0) return null;
  const byName = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  let bytes = 0;
  for (const file of new Set(files)) {
    const chunk = byName.get(file);
    if (!chunk) return null;
    bytes += Buffer.byteLength(chunk.code);
  }
  return { bytes, files: new Set(files).size };
}

export function readFetches(file = FETCHES_FILE): Fetches {
  if (!existsSync(file)) return {};
  try {
    return JSON.parse(readFileSync(file, "utf8")) as Fetches;
  } catch {
    return {};
  }
}

export interface WindowBytes {
  kind: string;
  bytes: number;
  gzip: number;
  chunks: number;
  /** What the window fetched before its first screen showed content, where the bench recorded it for this build. */
  fetched?: Fetched | null;
  /** The modules of the loaded chunks, heaviest first, by their size before minifying. */
  modules: { id: string; bytes: number }[];
}

/** Sums, per window kind, the chunks of the entry and of its start modules with everything they import statically. */
export function windowBytes(chunks: readonly ChunkInfo[], starts: Record<string, readonly string[]> = WINDOW_STARTS): WindowBytes[] {
  const byName = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  const holding = (module: string) => chunks.find((chunk) => chunk.moduleIds.some((id) => id.endsWith(`/${module}`)));
  return Object.entries(starts).map(([kind, startModules]) => {
    const seen = new Set<string>();
    const visit = (chunk: ChunkInfo | undefined) => {
      if (!chunk || seen.has(chunk.fileName)) return;
      seen.add(chunk.fileName);
      chunk.imports.forEach((name) => visit(byName.get(name)));
    };
    chunks.filter((chunk) => chunk.isEntry).forEach(visit);
    for (const module of startModules) {
      const chunk = holding(module);
      if (!chunk) throw new Error(`no chunk holds ${module}`);
      visit(chunk);
    }
    const loaded = [...seen].map((name) => byName.get(name)!);
    const modules = loaded
      .flatMap((chunk) => Object.entries(chunk.moduleSizes ?? {}).map(([id, bytes]) => ({ id: shortModuleId(id), bytes })))
      .sort((a, b) => b.bytes - a.bytes);
    return {
      kind,
      bytes: loaded.reduce((sum, chunk) => sum + Buffer.byteLength(chunk.code), 0),
      gzip: loaded.reduce((sum, chunk) => sum + gzipSync(chunk.code).length, 0),
      chunks: loaded.length,
      modules,
    };
  });
}

/** A module's id from the web folder on (src/..., node_modules/...), without the build's query or marker. */
export function shortModuleId(id: string): string {
  const plain = id.replace(/^\0/, "").replace(/\?.*$/, "");
  const at = plain.search(/\/(src|node_modules)\//);
  return at < 0 ? plain : plain.slice(at + 1);
}

const kb = (bytes: number) => `${(bytes / 1024).toFixed(1)} KB`;

export function reportTable(rows: readonly WindowBytes[], wholeBytes: number): string {
  const fetched = (row: WindowBytes) => (row.fetched ? `${kb(row.fetched.bytes)} /${row.fetched.files}` : "-");
  const lines = [
    "script each window imports before it shows anything (what its first requests load comes on top), and what it",
    "fetched before its first screen showed content (KB / files, recorded by the script-cost bench for this build):",
    `${"window".padEnd(14)}${"bytes".padStart(12)}${"gzip".padStart(12)}${"chunks".padStart(8)}${"of all".padStart(9)}${"fetched".padStart(16)}`,
    ...rows.map(
      (row) =>
        `${row.kind.padEnd(14)}${kb(row.bytes).padStart(12)}${kb(row.gzip).padStart(12)}${String(row.chunks).padStart(8)}${`${Math.round((row.bytes / wholeBytes) * 100)} %`.padStart(9)}${fetched(row).padStart(16)}`,
    ),
    `${"all script".padEnd(14)}${kb(wholeBytes).padStart(12)}`,
  ];
  return lines.join("\n");
}

/** The heaviest modules each window kind loads, `count` per kind. */
export function modulesTable(rows: readonly WindowBytes[], count: number): string {
  return rows
    .map((row) => [`${row.kind}, its ${count} heaviest modules before minifying:`, ...row.modules.slice(0, count).map((module) => `${kb(module.bytes).padStart(10)}  ${module.id}`)].join("\n"))
    .join("\n");
}

export function bundleReport(): Plugin {
  return {
    name: "quv-bundle-report",
    apply: "build",
    generateBundle(_options, bundle) {
      const chunks: ChunkInfo[] = [];
      for (const output of Object.values(bundle)) {
        if (output.type !== "chunk") continue;
        const moduleSizes = Object.fromEntries(Object.entries(output.modules).map(([id, module]) => [id, module.renderedLength]));
        chunks.push({ fileName: output.fileName, code: output.code, isEntry: output.isEntry, imports: output.imports, moduleIds: output.moduleIds, moduleSizes });
      }
      if (!chunks.some((chunk) => chunk.moduleIds.some((id) => id.endsWith("/src/main.tsx")))) return;
      const whole = chunks.reduce((sum, chunk) => sum + Buffer.byteLength(chunk.code), 0);
      const fetches = readFetches();
      const rows = windowBytes(chunks).map((row) => ({ ...row, fetched: fetchedBytes(chunks, fetches[row.kind]) }));
      this.info(`\n${reportTable(rows, whole)}`);
      const count = Number(process.env.QUV_BUNDLE_MODULES);
      if (count > 0) this.info(`\n${modulesTable(rows, count)}`);
    },
  };
}
