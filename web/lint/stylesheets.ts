// The stylesheet check: everything visual refers to the design tokens. A custom property that nothing defines
// (`var(--surface-1, #fff)`) draws its fallback in every look, light and dark alike, a literal colour never follows
// the theme, and a font size of its own breaks the type scale; all are refused outside the files that hold the tokens.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { tokenStylesheet } from "../src/host/styles/tokens.ts";
import { classicPalette, classicTokens, nextProperties } from "../src/theme/looks.ts";

export interface StyleFile {
  /** The path under src/, with forward slashes. */
  path: string;
  text: string;
}

export interface StyleProblem {
  path: string;
  line: number;
  message: string;
}

/**
 * Where colours may be written as they are: the token tables, the utilities' theme that maps onto them, and the
 * looks, which compute the sky's colours. The testing folder draws nothing a user sees; tests are not read.
 */
export function holdsTokens(file: string): boolean {
  return (
    file === "host/styles/tokens.ts" ||
    file === "host/styles/theme.css" ||
    file === "lib/tokens.ts" ||
    file.startsWith("theme/") ||
    file.startsWith("testing/")
  );
}

/** Code whose strings end up on screen as styles: the layers that render. */
function renders(file: string): boolean {
  return /^(kit|shell|screens|meeting|host\/(boot|status-strip))\//.test(file);
}

const declared = /(--[\w-]+)\s*:/g;

/** The custom properties the token layer and the looks define, by name. */
export function tokenProperties(): Set<string> {
  const names = new Set<string>();
  for (const match of tokenStylesheet().matchAll(declared)) names.add(match[1]!);
  for (const scheme of ["light", "dark"] as const) {
    const palette = classicPalette(scheme);
    for (const name of nextProperties(palette, classicTokens(palette, scheme), scheme === "dark").keys()) names.add(name);
  }
  return names;
}

/**
 * Custom properties a file defines: declarations in a stylesheet, style keys and setProperty names in code. The
 * utilities' theme is not among them: its variables reach the page only where a utility uses them.
 */
function definedIn(file: StyleFile): string[] {
  if (file.path === "host/styles/theme.css") return [];
  if (file.path.endsWith(".css")) return [...withoutComments(file.text).matchAll(declared)].map((match) => match[1]!);
  return [...file.text.matchAll(/["'`](--[\w-]+)["'`]\s*[:\],)]/g)].map((match) => match[1]!);
}

/** The text with its comments blanked out, lines kept in place. */
function withoutComments(text: string): string {
  return text.replace(/\/\*[\s\S]*?\*\//g, (comment) => comment.replace(/[^\n]/g, " "));
}

const lineAt = (text: string, index: number) => text.slice(0, index).split("\n").length;

/** The named colours of CSS (not the keywords that follow the theme: transparent, currentColor, inherit). */
const namedColors = new Set(
  (
    "aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown burlywood " +
    "cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan darkgoldenrod darkgray " +
    "darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid darkred darksalmon darkseagreen " +
    "darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink deepskyblue dimgray dimgrey dodgerblue " +
    "firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold goldenrod gray green greenyellow grey honeydew " +
    "hotpink indianred indigo ivory khaki lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan " +
    "lightgoldenrodyellow lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray " +
    "lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine mediumblue " +
    "mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise mediumvioletred " +
    "midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive olivedrab orange orangered orchid " +
    "palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru pink plum powderblue purple " +
    "rebeccapurple red rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue " +
    "slateblue slategray slategrey snow springgreen steelblue tan teal thistle tomato turquoise violet wheat white " +
    "whitesmoke yellow yellowgreen"
  ).split(" "),
);

const colorFunction = /\b(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\(/gi;
const hexColor = /#[0-9a-f]{3,8}\b/gi;

/** Literal colours in a stylesheet's declaration values, with where they start. */
function cssColors(text: string): { index: number; found: string }[] {
  const found: { index: number; found: string }[] = [];
  // A value runs from a property's colon to the next semicolon or brace; selectors and property names never count.
  // A selector (`a:hover {`) or a media feature (`(max-width: 720px) {`) runs into a brace and is passed over.
  for (const declaration of text.matchAll(/([\w-]+)\s*:([^;{}]*)(?=[;}])/g)) {
    const value = declaration[2]!;
    const start = declaration.index! + declaration[0].length - value.length;
    for (const match of value.matchAll(hexColor)) found.push({ index: start + match.index!, found: match[0] });
    for (const match of value.matchAll(colorFunction)) found.push({ index: start + match.index!, found: match[0].slice(0, -1) });
    for (const word of value.matchAll(/(?<![\w-])[a-z]+(?![\w-(])/gi)) {
      if (namedColors.has(word[0].toLowerCase())) found.push({ index: start + word.index!, found: word[0] });
    }
  }
  return found;
}

/**
 * The string literals of code, with where each body starts. Comments are skipped (they are not styles); a template
 * literal's body runs across its `${…}` parts, so a name built in it reads as a prefix.
 */
function stringLiterals(text: string): { start: number; body: string }[] {
  const literals: { start: number; body: string }[] = [];
  let index = 0;
  while (index < text.length) {
    const char = text[index]!;
    if (char === "/" && text[index + 1] === "/") index = text.indexOf("\n", index) < 0 ? text.length : text.indexOf("\n", index);
    else if (char === "/" && text[index + 1] === "*") index = text.indexOf("*/", index + 2) < 0 ? text.length : text.indexOf("*/", index + 2) + 2;
    else if (char === '"' || char === "'" || char === "`") {
      let end = index + 1;
      while (end < text.length && text[end] !== char && (char === "`" || text[end] !== "\n")) end += text[end] === "\\" ? 2 : 1;
      literals.push({ start: index + 1, body: text.slice(index + 1, end) });
      index = end + 1;
    } else index += 1;
  }
  return literals;
}

/** Literal colours in code: hex colours and colour functions inside string literals. */
function codeColors(text: string): { index: number; found: string }[] {
  const found: { index: number; found: string }[] = [];
  for (const { start, body } of stringLiterals(text)) {
    for (const match of body.matchAll(/(?:^|[\s:([,])(#[0-9a-f]{3,8})\b/gi)) {
      found.push({ index: start + match.index! + match[0].indexOf("#"), found: match[1]! });
    }
    for (const match of body.matchAll(colorFunction)) found.push({ index: start + match.index!, found: match[0].slice(0, -1) });
  }
  return found;
}

/** A size of the type scale: a text size token, a type role's size, or the size around it. */
const scaleSize = /^(?:var\(\s*(?:--quv-text-(?:xs|sm|base|lg|xl|2xl|3xl)|--n-t-[a-z-]+-size)\s*[,)]|inherit$)/;

/** Font sizes in a stylesheet that are not of the type scale: each text takes its size from a token. */
function cssSizes(text: string): { index: number; found: string }[] {
  const found: { index: number; found: string }[] = [];
  for (const declaration of text.matchAll(/font-size\s*:([^;{}]*)(?=[;}])/g)) {
    const value = declaration[1]!.trim();
    if (!scaleSize.test(value)) found.push({ index: declaration.index!, found: value });
  }
  return found;
}

/** Font sizes written in code (an SVG label's attribute, an inline style): the stylesheet's scale sets them. */
function codeSizes(text: string): { index: number; found: string }[] {
  return [...text.matchAll(/\bfontSize\s*[=:]\s*\{?\s*["'`]?([\d.]+\w*)/g)].map((match) => ({ index: match.index!, found: match[1]! }));
}

/**
 * The problems of the given files: references to custom properties that neither the tokens nor any of the files
 * define, and literal colours outside the token files.
 */
export function checkStyles(files: readonly StyleFile[], tokens: ReadonlySet<string>): StyleProblem[] {
  const defined = new Set(tokens);
  const checked = files.filter((file) => !/\.test\.tsx?$/.test(file.path));
  for (const file of checked) for (const name of definedIn(file)) defined.add(name);
  const known = (name: string, prefix: boolean) => defined.has(name) || (prefix && [...defined].some((entry) => entry.startsWith(name)));
  const problems: StyleProblem[] = [];
  for (const file of checked) {
    const css = file.path.endsWith(".css");
    const text = css ? withoutComments(file.text) : file.text;
    // A name built in a template (`var(--quv-category-${name}-edge)`) is checked as a prefix of some token.
    const styles = css ? [{ start: 0, body: text }] : stringLiterals(text);
    for (const { start, body } of styles) {
      for (const match of body.matchAll(/var\(\s*(--[\w-]+)(\$\{)?\s*(,)?/g)) {
        const [, name, template, fallback] = match;
        const line = lineAt(text, start + match.index!);
        if (!known(name!, template !== undefined)) problems.push({ path: file.path, line, message: `${name} is not a design token` });
        // A token is always there, so a fallback beside it is dead and only misleads the reader about its value.
        else if (fallback && tokens.has(name!)) problems.push({ path: file.path, line, message: `${name} is a token: it takes no fallback` });
      }
    }
    if (holdsTokens(file.path) || (!css && !renders(file.path))) continue;
    for (const { index, found } of css ? cssSizes(text) : codeSizes(text)) {
      problems.push({ path: file.path, line: lineAt(text, index), message: `font size ${found}: use a size of the type scale` });
    }
    for (const { index, found } of css ? cssColors(text) : codeColors(text)) {
      problems.push({ path: file.path, line: lineAt(text, index), message: `literal colour ${found}: use a design token` });
    }
  }
  return problems;
}

/** The interface's stylesheets and code under `srcRoot`, for the check. */
export function readStyleFiles(srcRoot: string): StyleFile[] {
  const files: StyleFile[] = [];
  const walk = (folder: string) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (/\.(css|tsx?)$/.test(entry.name)) {
        files.push({ path: path.relative(srcRoot, full).split(path.sep).join("/"), text: readFileSync(full, "utf8") });
      }
    }
  };
  walk(srcRoot);
  return files;
}
