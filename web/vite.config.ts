import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { tokenStylesheet } from "./src/host/styles/tokens.ts";
import { bundleReport } from "./tools/bundle-report.ts";

const src = fileURLToPath(new URL("./src", import.meta.url));
/** The cores this run may use (taskset counts). */
const cores = availableParallelism();
const fonts = fileURLToPath(new URL("./node_modules/@fontsource-variable/", import.meta.url));

/** Serves the token layer of the stylesheet, generated from the token tables. */
function designTokens(): Plugin {
  const id = "virtual:quv-tokens.css";
  const resolved = `\0${id}`;
  return {
    name: "quv-design-tokens",
    resolveId: (source) => (source === id ? resolved : undefined),
    load: (loaded) => (loaded === resolved ? tokenStylesheet() : undefined),
  };
}

export default defineConfig({
  plugins: [designTokens(), react(), tailwindcss(), bundleReport()],
  resolve: {
    alias: [
      { find: /^@fonts\//, replacement: fonts },
      { find: /^@\//, replacement: `${src}/` },
    ],
  },
  // Absolute asset paths: the desktop answers every in-app route (/settings/devices) with the same page.
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    // WebKitGTK keeps nothing a module preload fetched for the module loader, which asks for the same script again:
    // every preloaded script was fetched twice. Each module is fetched once, as it is imported.
    modulePreload: false,
    rolldownOptions: {
      output: {
        // The libraries every window loads, each in a chunk of its own beside the page's entry: no chunk of the page
        // grows past the size a browser parses in one go, and a change of the page leaves these as they are.
        codeSplitting: {
          groups: [
            { name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/ },
            { name: "zod", test: /node_modules[\\/]zod[\\/]/ },
          ],
        },
      },
    },
  },
  test: {
    globals: false,
    restoreMocks: true,
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          include: ["src/**/*.test.{ts,tsx}", "lint/**/*.test.ts", "tools/**/*.test.ts"],
          environment: "node",
          setupFiles: ["src/testing/setup.ts"],
          // A worker runs its files one after another without loading each afresh: loading React, the router, the
          // schemas and a jsdom window again for every file was half the project's time. The setup puts back what a
          // file may leave in the shared window (src/testing/shared-window.ts).
          isolate: false,
          // Rendering a screen under jsdom takes seconds on a loaded machine; a limit is a hang guard, not a speed check.
          testTimeout: 20_000,
        },
      },
      {
        // The built page in Debian's Chromium, driven by Playwright, with the fake host as the desktop.
        extends: true,
        test: {
          name: "browser",
          include: ["browser/**/*.test.ts"],
          environment: "node",
          globalSetup: ["browser/setup.ts"],
          testTimeout: 30_000,
          hookTimeout: 60_000,
          // A browser test spends most of its time waiting for Chromium and the service, so its files run side by
          // side even on two cores (the default there is one worker for everything), and the groups of one file
          // marked concurrent walk side by side too. A worker count of its own needs a turn of its own: after the unit
          // project.
          maxWorkers: Math.max(2, cores - 1),
          maxConcurrency: Math.max(2, Math.ceil(cores / 2)),
          sequence: { groupOrder: 1 },
        },
      },
      // The page's benchmarks in Chromium (browser/*.bench.ts), only when asked for: `make bench` sets QUV_WEB_BENCH.
      ...(process.env.QUV_WEB_BENCH
        ? [{ extends: true as const, test: { name: "bench", include: ["browser/**/*.bench.ts"], environment: "node", globalSetup: ["browser/setup.ts"], testTimeout: 600_000, hookTimeout: 60_000 } }]
        : []),
    ],
  },
});
