import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { checkStyles, readStyleFiles, tokenProperties, type StyleFile } from "./stylesheets.ts";

const srcRoot = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "src");
const tokens = tokenProperties();

describe("the interface's stylesheets", () => {
  it("refer only to design tokens and write no colour of their own", () => {
    const problems = checkStyles(readStyleFiles(srcRoot), tokens).map((problem) => `src/${problem.path}:${problem.line} ${problem.message}`);
    expect(problems).toEqual([]);
  });
});

describe("the check", () => {
  const check = (...files: StyleFile[]) => checkStyles(files, tokens).map((problem) => `${problem.path}:${problem.line} ${problem.message}`);

  it("knows the token layer and what the looks write at run time", () => {
    for (const name of ["--quv-color-surface", "--quv-text-sm-line-height", "--quv-motion-sheet-enter", "--n-band-top", "--n-area-plum-glow", "--n-btn-pri-bg"]) {
      expect(tokens.has(name), name).toBe(true);
    }
  });

  it.each([
    {
      case: "a property nothing defines, with a fallback that shows in every theme",
      files: [{ path: "screens/meetings/meetings.css", text: ".card {\n  background: var(--surface-1, #fff);\n}" }],
      problems: ["screens/meetings/meetings.css:2 --surface-1 is not a design token", "screens/meetings/meetings.css:2 literal colour #fff: use a design token"],
    },
    {
      case: "a token with a fallback",
      files: [{ path: "kit/kit.css", text: ".a { font-size: var(--quv-text-lg, 1.125rem); }" }],
      problems: ["kit/kit.css:1 --quv-text-lg is a token: it takes no fallback"],
    },
    {
      case: "colours written as they are: hex, functions and names",
      files: [{ path: "kit/kit.css", text: ".a {\n  color: #16a34a;\n  box-shadow: 0 1px 3px rgb(0 0 0 / 0.2);\n  border-color: white;\n}" }],
      problems: [
        "kit/kit.css:2 literal colour #16a34a: use a design token",
        "kit/kit.css:3 literal colour rgb: use a design token",
        "kit/kit.css:4 literal colour white: use a design token",
      ],
    },
    {
      case: "a colour in a component's inline style",
      files: [{ path: "screens/people/person.tsx", text: 'const style = { background: "#3b82f6", color: `rgba(0,0,0,${alpha})` };' }],
      problems: ["screens/people/person.tsx:1 literal colour #3b82f6: use a design token", "screens/people/person.tsx:1 literal colour rgba: use a design token"],
    },
    {
      case: "an undefined property in an inline style",
      files: [{ path: "kit/chip.tsx", text: 'const style = { color: "var(--accent)" };' }],
      problems: ["kit/chip.tsx:1 --accent is not a design token"],
    },
    {
      case: "font sizes outside the type scale, in a stylesheet and in code",
      files: [
        { path: "screens/today/today.css", text: ".a {\n  font-size: 1.25rem;\n}\n.b { font-size: 10px; }" },
        { path: "screens/ask/answer-view.tsx", text: "<text x={10} fontSize={10}>" },
      ],
      problems: [
        "screens/today/today.css:2 font size 1.25rem: use a size of the type scale",
        "screens/today/today.css:4 font size 10px: use a size of the type scale",
        "screens/ask/answer-view.tsx:1 font size 10: use a size of the type scale",
      ],
    },
  ])("refuses $case", ({ files, problems }) => {
    expect(check(...files)).toEqual(problems);
  });

  it.each([
    {
      case: "properties a stylesheet or a component defines for its own parts",
      files: [
        { path: "kit/chip.tsx", text: 'const style = { "--bf": fill } as CSSProperties;' },
        { path: "kit/kit.css", text: ".chip { --chip-pad: var(--quv-space-2); padding: var(--chip-pad); background: var(--bf, var(--quv-color-surface)); }" },
      ],
    },
    {
      case: "a name built in code that some token starts with",
      files: [{ path: "kit/tints.ts", text: "const edge = (category: string) => `var(--quv-category-${category}-edge)`;" }],
    },
    {
      case: "words that are not colours, selectors and media features",
      files: [
        {
          path: "kit/kit.css",
          text: ".a:hover { white-space: nowrap; transition: color var(--quv-duration-fast); }\n@media (max-width: 720px) { .a { color: currentColor; border-color: transparent; } }",
        },
      ],
    },
    {
      case: "colours in comments and in the files that hold the tokens",
      files: [
        { path: "kit/kit.css", text: "/* once #fff, now the raised surface */\n.a { background: var(--quv-color-surface-raised); }" },
        { path: "kit/area.tsx", text: "// A blue like #3b82f6 reads as a link.\nconst x = 1;" },
        { path: "theme/looks.ts", text: 'const onInk = dark ? "#111114" : "#FFFFFF";' },
        { path: "host/styles/theme.css", text: "@theme inline { --color-white: #fff; }" },
      ],
    },
    {
      case: "sizes of the type scale and of the look's type roles",
      files: [{ path: "kit/kit.css", text: ".a { font-size: var(--quv-text-sm); }\n.b { font-size: var(--n-t-page-title-size); }\n.c { font: inherit; font-size: inherit; }" }],
    },
    {
      case: "data colours of layers that draw nothing",
      files: [{ path: "client/schemas/catalogue.ts", text: 'const area = { key: "work", color: "#3B82F6" };' }],
    },
  ])("accepts $case", ({ files }) => {
    expect(check(...files)).toEqual([]);
  });
});
