import { describe, expect, it } from "vitest";
import { colors, motion, tokenStylesheet } from "./tokens.ts";

const sheet = tokenStylesheet();

function block(opening: string): string {
  const start = sheet.indexOf(opening);
  expect(start, `no block ${opening}`).toBeGreaterThanOrEqual(0);
  const body = sheet.slice(start + opening.length, sheet.indexOf("}", start));
  return body
    .split("\n")
    .map((line) => line.trim())
    .filter(Boolean)
    .sort()
    .join("\n");
}

describe("the token layer", () => {
  it("gives the dark values the same way for the system preference and for data-theme", () => {
    const bySystem = block(':root:not([data-theme="light"]) {');
    const byMark = block(':root[data-theme="dark"] {');
    expect(bySystem).toBe(byMark);
    for (const [name, [, dark]] of Object.entries(colors)) expect(byMark).toContain(`--quv-color-${name}: ${dark};`);
    expect(byMark).toContain("color-scheme: dark;");
  });

  it("puts the light values and the light colour scheme on the root", () => {
    const root = block(":root {");
    for (const [name, [light]] of Object.entries(colors)) expect(root).toContain(`--quv-color-${name}: ${light};`);
    expect(root).toContain("color-scheme: light;");
    expect(root).toContain("--quv-text-sm-line-height: 1.5385;");
    expect(root).toContain("--quv-motion-listening-pulse: quv-listening-pulse var(--quv-duration-pulse) var(--quv-ease-pulse) infinite;");
  });

  it("stills every motion value when motion is reduced, by preference or by data-motion", () => {
    const reduced = block(':root[data-motion="reduce"] {');
    expect(block("@media (prefers-reduced-motion: reduce) {\n  :root {")).toBe(reduced);
    for (const name of Object.keys(motion)) expect(reduced).toMatch(new RegExp(`--quv-${name}: (0s|0|1);`));
  });
});
