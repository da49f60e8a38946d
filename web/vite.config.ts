import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

const src = fileURLToPath(new URL("./src", import.meta.url));

export default defineConfig({
  plugins: [react(), tailwindcss()],
  resolve: { alias: { "@": src } },
  // The desktop serves the page from its own asset scheme: relative URLs keep it independent of the origin.
  base: "./",
  build: { outDir: "dist", emptyOutDir: true, sourcemap: false },
  test: {
    include: ["src/**/*.test.{ts,tsx}", "lint/**/*.test.ts"],
    environment: "node",
    globals: false,
    restoreMocks: true,
    setupFiles: ["src/testing/setup.ts"],
  },
});
