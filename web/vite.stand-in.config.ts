// Builds the stand-in service (src/testing/fake-service/server/entry.ts) into one CommonJS file for Node, which
// tools/stand-in/load.js compiles with a code cache (the tests start the stand-in hundreds of times). The
// WebSocket library is handed in by the stand-in's own package.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

export default defineConfig({
  logLevel: "warn",
  build: {
    ssr: fileURLToPath(new URL("./src/testing/fake-service/server/entry.ts", import.meta.url)),
    outDir: fileURLToPath(new URL("../tools/stand-in/dist", import.meta.url)),
    emptyOutDir: true,
    target: "node20",
    minify: true,
    sourcemap: false,
    rollupOptions: { output: { entryFileNames: "stand-in.cjs", format: "cjs" } },
  },
  ssr: { noExternal: true },
});
