// Builds the page as the desktop ships it, the fake host as a page script and the kit's gallery page, once for all
// browser tests.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import type { TestProject } from "vitest/node";

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
/** The gallery page, served at the same path under its own build. */
export const galleryPage = "src/testing/kit-gallery.html";

export default async function setup(project: TestProject): Promise<() => void> {
  const out = mkdtempSync(path.join(tmpdir(), "quv-web-browser-"));
  const page = path.join(out, "page");
  const host = path.join(out, "host");
  const gallery = path.join(out, "gallery");
  await build({ root: web, configFile: path.join(web, "vite.config.ts"), logLevel: "silent", build: { outDir: page, emptyOutDir: true } });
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
