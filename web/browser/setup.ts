// Gives the browser tests the page as the desktop ships it, the fake host as a page script and the kit's gallery
// page, once for all browser tests. The page is the one `npm run build` left in dist/ when nothing it is built from
// changed since (as under `make test`, which builds it first); otherwise it is built here.
import { mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build, type InlineConfig } from "vite";
import type { TestProject } from "vitest/node";

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
/** The gallery page, served at the same path under its own build. */
export const galleryPage = "src/testing/kit-gallery.html";

/** The latest change to a file under `entry` (a file or a folder), in milliseconds. */
function lastChange(entry: string): number {
  const stat = statSync(entry, { throwIfNoEntry: false });
  if (!stat) return 0;
  if (!stat.isDirectory()) return stat.mtimeMs;
  let latest = stat.mtimeMs;
  for (const name of readdirSync(entry)) latest = Math.max(latest, lastChange(path.join(entry, name)));
  return latest;
}

/**
 * Builds as `npm run build` does, for production. The test runner sets NODE_ENV to "test", which a build started
 * inside it would otherwise follow into React's development build and JSX runtime (bigger, slower, other warnings).
 */
export async function buildAsShipped(config: InlineConfig): Promise<void> {
  const was = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({ mode: "production", ...config });
  } finally {
    if (was === undefined) delete process.env.NODE_ENV;
    else process.env.NODE_ENV = was;
  }
}

/** dist/ when its page is newer than everything the Makefile builds it from. */
export function currentBuiltPage(root = web): string | undefined {
  const dist = path.join(root, "dist");
  const built = statSync(path.join(dist, "index.html"), { throwIfNoEntry: false });
  if (!built) return undefined;
  const inputs = ["src", "index.html", "package.json", "vite.config.ts"];
  for (const name of readdirSync(root)) if (/^tsconfig.*\.json$/.test(name)) inputs.push(name);
  const newest = Math.max(...inputs.map((input) => lastChange(path.join(root, input))));
  return built.mtimeMs >= newest ? dist : undefined;
}

export default async function setup(project: TestProject): Promise<() => void> {
  const out = mkdtempSync(path.join(tmpdir(), "quv-web-browser-"));
  const host = path.join(out, "host");
  const gallery = path.join(out, "gallery");
  let page = currentBuiltPage();
  if (!page) {
    page = path.join(out, "page");
    await buildAsShipped({ root: web, configFile: path.join(web, "vite.config.ts"), logLevel: "silent", build: { outDir: page, emptyOutDir: true } });
  }
  await build({
    root: web,
    configFile: false,
    logLevel: "silent",
    build: {
      outDir: host,
      emptyOutDir: true,
      minify: false,
      lib: { entry: path.join(web, "src/testing/fake-host-browser.ts"), formats: ["iife"], name: "QuvFakeHost", fileName: () => "fake-host.js" },
    },
  });
  await build({
    root: web,
    configFile: path.join(web, "vite.config.ts"),
    logLevel: "silent",
    build: { outDir: gallery, emptyOutDir: true, rollupOptions: { input: path.join(web, galleryPage) } },
  });
  project.provide("pageDir", page);
  project.provide("galleryDir", gallery);
  project.provide("fakeHostScript", path.join(host, "fake-host.js"));
  return () => rmSync(out, { recursive: true, force: true });
}

declare module "vitest" {
  export interface ProvidedContext {
    pageDir: string;
    galleryDir: string;
    fakeHostScript: string;
  }
}
