// Builds the stand-in service (src/testing/fake-service/server/entry.ts) into one module for Node, which
// tools/stand-in/server.js loads. Only `ws` stays outside: the stand-in's own package provides it.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

export default defineConfig({
  logLevel: "warn",
  build: {
    ssr: fileURLToPath(new URL("./src/testing/fake-service/server/entry.ts", import.meta.url)),
    outDir: fileURLToPath(new URL("../tools/stand-in/dist", import.meta.url)),
    emptyOutDir: true,
    target: "node20",
    minify: false,
    sourcemap: false,
    rollupOptions: { output: { entryFileNames: "stand-in.js", format: "es" } },
  },
  ssr: { noExternal: true, external: ["ws"] },
});
