import path from "node:path";
import { fileURLToPath } from "node:url";
import js from "@eslint/js";
import globals from "globals";
import tseslint from "typescript-eslint";
import { layerRule } from "./lint/layers.js";

const srcRoot = path.join(path.dirname(fileURLToPath(import.meta.url)), "src");

export default tseslint.config(
  { ignores: ["dist", "node_modules"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx,js}"],
    plugins: { quv: { rules: { layers: layerRule(srcRoot) } } },
    rules: {
      "quv/layers": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["tools/**", "lint/**", "browser/**", "*.config.{js,ts}", "src/testing/fake-service/server/**"],
    languageOptions: { globals: globals.node },
  },
  {
    // The service client runs in Node without React or the DOM of a window.
    files: ["src/client/**"],
    rules: { "no-restricted-imports": ["error", { patterns: ["react", "react-dom", "react-dom/*"] }] },
  },
);
