// Page-wide checks of what a user sees, for any browser test: each is a function over a Playwright page that answers
// the offending elements (empty when the page is sound), so a test can run them over every screen, width and look.
//
//   overflow(page)        elements that reach past the window's right edge (the page scrolls sideways)
//   cutText(page)         text clipped by a box that hides its overflow, without an ellipsis to say so
//   lowContrast(page)     text below 4.5:1 against what is painted behind it (3:1 for large text)
//   headings(page)        the h1s of the view when there is not exactly one
//   boxLinks(page)        underlined links laid out as boxes (cards, rows, chips): underline is for links in text
//   loosePunctuation(page) a comma or full stop set apart from the word before it ("Work , as you picked.")
//   stretched(page)       segmented strips and chips stretched past their options, which pack to one side
//   splitDurations(page)  a duration such as "1 h 30 m" that a line break splits inside itself
//   quietIndent(page)     quiet buttons under text whose word starts a padding right of that text's edge
//   overlaps(page, sel)   pairs of the given elements whose boxes cross, or that cross the aside beside them
//   offScale(page)        text set in a size that is not one of the type scale's tokens
//   fontSizes(page)       the sizes the view's text is set in, with how many elements carry each
//   shortened(page, sel)  texts of the given elements that end in an ellipsis (or a line clamp) to fit their box
//   frame(page)           where the page's title, its way back, the line under it and its gutter start
//   dayPieces(page)       day pieces without the label or flag they should have, and titles over their piece's border
//   covered(page)         controls in sight that something else lies over at their middle, where a click lands
//   focusRings(page)      stops of the keyboard's walk whose focus ring cannot be seen
//   ringGaps(page)        stops whose ring round the control does not start 2 px outside its border box
//   keyboardWalk(page)    both of these in one walk
//
// Elements are described by tag, classes and a bit of their text, enough to find them in a screenshot.
import type { Page } from "playwright-core";

export interface Offender {
  /** tag.class "text…" */
  element: string;
  /** What is wrong, with the figures that show it. */
  detail: string;
}

/** Where a box starts, in px from the window's top left corner. */
export interface Place {
  left: number;
  top: number;
}

/**
 * Where a screen's frame sits: its title (the h1 a user sees, not a pane's), the way back above it, the line under it,
 * and the left edge of its content. Null where the view shows none.
 */
export interface Frame {
  title: (Place & { bottom: number }) | null;
  back: Place | null;
  sub: Place | null;
  gutterLeft: number | null;
}

/**
 * Helpers the checks share inside the page. They are installed once per document as window.__quvChecks, since
 * a check runs inside an evaluate() and functions cannot be passed in.
 */
async function install(page: Page): Promise<void> {
  await page.evaluate(() => {
    const scope = window as unknown as { __quvChecks?: unknown };
    if (scope.__quvChecks) return;
    // What the eye sees: marks hidden from screen readers are seen all the same; what a modal dialog shuts out
    // (inert, or hidden behind it by the dialog) lies under its scrim and is passed over.
    const visible = (element: Element): boolean => {
      if (!(element instanceof HTMLElement || element instanceof SVGElement)) return false;
      if (element.closest("[inert], [data-aria-hidden='true']")) return false;
      const style = getComputedStyle(element);
      if (style.visibility === "hidden" || style.display === "none" || Number(style.opacity) === 0) return false;
      const rect = element.getBoundingClientRect();
      // Kept above or left of the document (a skip link until it is focused) is out of sight too.
      return rect.width > 0 && rect.height > 0 && rect.bottom + window.scrollY > 0 && rect.right + window.scrollX > 0;
    };
    const hiddenForEveryone = (element: Element): boolean => {
      for (let node: Element | null = element; node; node = node.parentElement) {
        const style = getComputedStyle(node);
        if (style.display === "none" || style.visibility === "hidden") return true;
      }
      return false;
    };
    const srOnly = (element: Element): boolean => element.closest(".sr-only") !== null;
    const describe = (element: Element): string => {
      const classes = typeof element.className === "string" && element.className.trim() ? `.${element.className.trim().split(/\s+/).slice(0, 3).join(".")}` : "";
      const text = (element.textContent ?? "").replace(/\s+/g, " ").trim().slice(0, 60);
      return `${element.tagName.toLowerCase()}${classes}${text ? ` "${text}"` : ""}`;
    };
    /** Elements with text of their own (a non-blank text node as a direct child). */
    const textElements = (): HTMLElement[] =>
      Array.from(document.querySelectorAll<HTMLElement>("body *")).filter(
        (element) =>
          !["SCRIPT", "STYLE", "NOSCRIPT", "TEMPLATE", "svg"].includes(element.tagName) &&
          Array.from(element.childNodes).some((node) => node.nodeType === Node.TEXT_NODE && (node.textContent ?? "").trim() !== ""),
      );
    /** The box of an element's own text, from its text nodes. */
    const textRect = (element: Element): DOMRect | null => {
      const range = document.createRange();
      let box: DOMRect | null = null;
      for (const node of Array.from(element.childNodes)) {
        if (node.nodeType !== Node.TEXT_NODE || (node.textContent ?? "").trim() === "") continue;
        range.selectNodeContents(node);
        for (const rect of Array.from(range.getClientRects())) {
          if (rect.width === 0 || rect.height === 0) continue;
          box = box
            ? new DOMRect(Math.min(box.left, rect.left), Math.min(box.top, rect.top), Math.max(box.right, rect.right) - Math.min(box.left, rect.left), Math.max(box.bottom, rect.bottom) - Math.min(box.top, rect.top))
            : rect;
        }
      }
      return box;
    };
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const context = canvas.getContext("2d", { willReadFrequently: true })!;
    /** Any CSS colour as sRGB channels 0..255 and alpha 0..1, as the canvas paints it. */
    const rgba = (color: string): [number, number, number, number] => {
      context.clearRect(0, 0, 1, 1);
      context.fillStyle = "#000";
      context.fillStyle = color;
      context.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = context.getImageData(0, 0, 1, 1).data;
      return [r!, g!, b!, a! / 255];
    };
    const px = (size: string) => Math.round(parseFloat(size) * 100) / 100;
    /** Visible text with its font size in px. */
    const sizedText = (): [HTMLElement, number][] =>
      textElements()
        .filter((element) => visible(element) && !srOnly(element))
        .map((element) => [element, px(getComputedStyle(element).fontSize)]);
    /**
     * The type scale as the page's tokens set it: the text sizes and the sizes of the look's type roles, in px. Read
     * from the root's rules and what the look writes on it, so that a look's own roles hold.
     */
    const scale = (): number[] => {
      const names = new Set<string>();
      const collect = (style: CSSStyleDeclaration) => {
        for (const name of Array.from(style)) if (/^--quv-text-[0-9a-z]+$/.test(name) || /^--n-t-[a-z-]+-size$/.test(name)) names.add(name);
      };
      const walk = (list: CSSRuleList) => {
        for (const rule of Array.from(list)) {
          if (rule instanceof CSSStyleRule && rule.selectorText.startsWith(":root")) collect(rule.style);
          else if ("cssRules" in rule) walk((rule as CSSGroupingRule).cssRules);
        }
      };
      for (const sheet of Array.from(document.styleSheets)) {
        try {
          walk(sheet.cssRules);
        } catch {
          // A sheet of another origin keeps its rules to itself.
        }
      }
      collect(document.documentElement.style);
      const probe = document.createElement("span");
      document.body.append(probe);
      const sizes = new Set<number>();
      for (const name of names) {
        probe.style.fontSize = `var(${name})`;
        sizes.add(px(getComputedStyle(probe).fontSize));
      }
      probe.remove();
      return [...sizes].sort((a, b) => a - b);
    };
    scope.__quvChecks = { visible, hiddenForEveryone, srOnly, describe, textElements, textRect, rgba, sizedText, scale };
  });
}

type Helpers = {
  visible(element: Element): boolean;
  hiddenForEveryone(element: Element): boolean;
  srOnly(element: Element): boolean;
  describe(element: Element): string;
  textElements(): HTMLElement[];
  textRect(element: Element): DOMRect | null;
  rgba(color: string): [number, number, number, number];
  sizedText(): [HTMLElement, number][];
  scale(): number[];
};

/**
 * Runs a check in the page with the shared helpers. It goes as an expression through the debugging protocol, which
 * the page's policy (no eval) does not govern.
 */
async function run<T, A>(page: Page, check: (helpers: Helpers, argument: A) => T, argument: A): Promise<T> {
  await install(page);
  return page.evaluate(`(${check.toString()})(window.__quvChecks, ${JSON.stringify(argument)})`) as Promise<T>;
}

/** Elements whose right edge passes the window's, so that the page scrolls sideways. */
const overflowCheck = (h: Helpers): Offender[] => {
  const width = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth <= width) return [];
  const clippedAbove = (element: Element) => {
    for (let node = element.parentElement; node && node !== document.body; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.overflowX !== "visible" || style.position === "fixed") return true;
    }
    return false;
  };
  const wide = Array.from(document.querySelectorAll("body *")).filter(
    (element) => h.visible(element) && element.getBoundingClientRect().right > width + 0.5 && !clippedAbove(element),
  );
  // Only the outermost of nested offenders: a child that sticks out with its parent adds nothing.
  return wide
    .filter((element) => !wide.some((other) => other !== element && other.contains(element)))
    .map((element) => ({ element: h.describe(element), detail: `reaches ${Math.round(element.getBoundingClientRect().right - width)} px past the window` }));
};

export function overflow(page: Page): Promise<Offender[]> {
  return run(page, overflowCheck, null);
}

/**
 * Text clipped by a box that hides its overflow, without an ellipsis or a line clamp saying so. Text the box hides
 * whole is not cut: what a user sees is whole.
 */
const cutTextCheck = (h: Helpers): Offender[] => {
  const offenders: { element: string; detail: string }[] = [];
  for (const element of h.textElements()) {
    if (!h.visible(element) || h.srOnly(element)) continue;
    let text = h.textRect(element);
    if (!text) continue;
    for (let box: HTMLElement | null = element; box && box !== document.body; box = box.parentElement) {
      const style = getComputedStyle(box);
      const clipsX = style.overflowX === "hidden" || style.overflowX === "clip";
      const clipsY = style.overflowY === "hidden" || style.overflowY === "clip";
      if (!clipsX && !clipsY) continue;
      // A box that says it cuts (an ellipsis on one line, or a line clamp) cuts on purpose.
      const says = style.textOverflow === "ellipsis" || style.webkitLineClamp !== "none";
      const rect = box.getBoundingClientRect();
      const left = rect.left + box.clientLeft;
      const top = rect.top + box.clientTop;
      const right = left + box.clientWidth;
      const bottom = top + box.clientHeight;
      // Text the box hides whole (a line a label leaves out when it has no room for it) is not seen, so not cut.
      if ((clipsY && (text.top >= bottom - 1 || text.bottom <= top + 1)) || (clipsX && (text.left >= right - 1 || text.right <= left + 1))) break;
      const cutX = clipsX && !says && (text.left < left - 1 || text.right > right + 1);
      const cutY = clipsY && !says && (text.top < top - 2 || text.bottom > bottom + 2);
      if (cutX || cutY) {
        const lost = cutX ? Math.max(left - text.left, text.right - right) : Math.max(top - text.top, text.bottom - bottom);
        offenders.push({ element: h.describe(element), detail: `${Math.round(lost)} px of its text cut ${cutX ? "sideways" : "top or bottom"} by ${h.describe(box).slice(0, 50)}` });
        break;
      }
      // What a box that cuts on purpose lets through is all the boxes around it can cut.
      if (says) {
        const x = Math.max(text.left, left);
        const y = Math.max(text.top, top);
        text = new DOMRect(x, y, Math.max(0, Math.min(text.right, right) - x), Math.max(0, Math.min(text.bottom, bottom) - y));
      }
      if (style.position === "fixed") break;
    }
  }
  return offenders;
};

export function cutText(page: Page): Promise<Offender[]> {
  return run(page, cutTextCheck, null);
}

/** Text that reads below 4.5:1 against the colours painted behind it (3:1 from 24 px, or 18.7 px bold). */
const lowContrastCheck = (h: Helpers): Offender[] => {
  const luminance = ([r, g, b]: number[]) => {
    const channel = (value: number) => {
      const c = value / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * channel(r!) + 0.7152 * channel(g!) + 0.0722 * channel(b!);
  };
  const over = (top: number[], bottom: number[]) => {
    const alpha = top[3]!;
    return [0, 1, 2].map((index) => top[index]! * alpha + bottom[index]! * (1 - alpha)).concat(1);
  };
  /** The colour painted behind an element: its own and its ancestors' backgrounds, nearest first; null behind a picture. */
  const behind = (element: Element): number[] | null => {
    const layers: number[][] = [];
    for (let node: Element | null = element; node; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.backgroundImage !== "none" && node !== document.documentElement && node !== document.body) return null;
      const color = h.rgba(style.backgroundColor);
      if (color[3] > 0) layers.push(color);
      if (color[3] >= 1) break;
    }
    let painted = [255, 255, 255, 1];
    for (const layer of layers.reverse()) painted = over(layer, painted);
    return painted;
  };
  const offenders: { element: string; detail: string }[] = [];
  for (const element of h.textElements()) {
    if (!h.visible(element) || h.srOnly(element)) continue;
    if ((element as HTMLButtonElement).disabled || element.closest("[aria-disabled='true'], :disabled")) continue;
    const style = getComputedStyle(element);
    const background = behind(element);
    if (!background) continue;
    let opacity = 1;
    for (let node: Element | null = element; node; node = node.parentElement) opacity *= Number(getComputedStyle(node).opacity);
    const [r, g, b, a] = h.rgba(style.color);
    const text = over([r, g, b, a * opacity], background);
    const [light, dark] = [luminance(text), luminance(background)].sort((x, y) => y - x);
    const ratio = (light! + 0.05) / (dark! + 0.05);
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
    const needed = large ? 3 : 4.5;
    if (ratio + 0.005 < needed) {
      offenders.push({ element: h.describe(element), detail: `${ratio.toFixed(2)}:1, needs ${needed}:1 (${style.color} on rgb(${background.slice(0, 3).map(Math.round).join(", ")}))` });
    }
  }
  return offenders;
};

export function lowContrast(page: Page): Promise<Offender[]> {
  return run(page, lowContrastCheck, null);
}

/** The view's h1s when there is not exactly one (hidden ones that a screen reader still reads count). */
const headingsCheck = (h: Helpers): Offender[] => {
  const ones = Array.from(document.querySelectorAll("h1")).filter((heading) => !h.hiddenForEveryone(heading) && !heading.closest("[inert], [aria-hidden='true']"));
  if (ones.length === 1) return [];
  if (ones.length === 0) return [{ element: "(none)", detail: "the view has no h1" }];
  return ones.map((heading) => ({ element: h.describe(heading), detail: `one of ${ones.length} h1s` }));
};

export function headings(page: Page): Promise<Offender[]> {
  return run(page, headingsCheck, null);
}

/**
 * Underlined links that are laid out as boxes (cards, rows, tiles, chips, buttons): the underline runs under every
 * line inside them. Only a link that is a run of text reads as a link: inline, or a block holding inline text alone.
 */
const boxLinksCheck = (h: Helpers): Offender[] => {
  const textual = (link: Element) => {
    const display = getComputedStyle(link).display;
    if (display === "inline" || display === "contents") return true;
    return display === "block" && Array.from(link.querySelectorAll("*")).every((inner) => getComputedStyle(inner).display === "inline");
  };
  return Array.from(document.querySelectorAll("a"))
    .filter((link) => h.visible(link) && getComputedStyle(link).textDecorationLine.includes("underline") && !textual(link))
    .map((link) => ({ element: h.describe(link), detail: `underlined, laid out as ${getComputedStyle(link).display}` }));
};

export function boxLinks(page: Page): Promise<Offender[]> {
  return run(page, boxLinksCheck, null);
}

/**
 * Punctuation that a layout's gap sets apart from the word it belongs to: a run of text that starts with a comma,
 * full stop, colon, semicolon or closing bracket and stands as its own item of a flex or grid container.
 */
const loosePunctuationCheck = (h: Helpers): Offender[] => {
  const offenders: { element: string; detail: string }[] = [];
  for (const element of h.textElements()) {
    if (!h.visible(element)) continue;
    const display = getComputedStyle(element).display;
    if (!/flex|grid/.test(display)) continue;
    for (const node of Array.from(element.childNodes)) {
      const text = node.nodeType === Node.TEXT_NODE ? (node.textContent ?? "").trimStart() : "";
      // Text right after other text joins it in one item; only text after an element starts an item of its own.
      let before = node.previousSibling;
      while (before && before.nodeType === Node.TEXT_NODE && (before.textContent ?? "") === "") before = before.previousSibling;
      if (/^[,.;:)]/.test(text) && before?.nodeType === Node.ELEMENT_NODE) offenders.push({ element: h.describe(element), detail: `"${text.slice(0, 20)}" stands apart from the word before it` });
    }
  }
  return offenders;
};

export function loosePunctuation(page: Page): Promise<Offender[]> {
  return run(page, loosePunctuationCheck, null);
}

/**
 * Strips of options (the kit's segmented choice, unless it is meant to fill) and chips whose box runs on past what
 * they hold: the options or words pack to one side and leave a stretch of empty pill.
 */
const stretchedCheck = (h: Helpers): Offender[] => {
  const offenders: { element: string; detail: string }[] = [];
  for (const box of Array.from(document.querySelectorAll<HTMLElement>(".seg:not(.seg--fill), .chip"))) {
    if (!h.visible(box)) continue;
    const inner = box.getBoundingClientRect();
    const style = getComputedStyle(box);
    const end = inner.right - parseFloat(style.paddingRight) - parseFloat(style.borderRightWidth);
    const parts = Array.from(box.children).filter((child) => h.visible(child));
    const text = h.textRect(box);
    const reach = Math.max(...parts.map((child) => child.getBoundingClientRect().right), text ? text.right : -Infinity);
    if (Number.isFinite(reach) && end - reach > 8) offenders.push({ element: h.describe(box), detail: `${Math.round(end - reach)} px of it hold nothing` });
  }
  return offenders;
};

export function stretched(page: Page): Promise<Offender[]> {
  return run(page, stretchedCheck, null);
}

/**
 * Durations in the text ("1 h 30 m", "45 min") that a line break splits: "1 h 30" at one line's end and "m" at the
 * next one's start read as two figures.
 */
const splitDurationsCheck = (h: Helpers): Offender[] => {
  const offenders: { element: string; detail: string }[] = [];
  const duration = /\d+[ \u00a0]h(?:[ \u00a0]\d+[ \u00a0]m(?:in)?)?\b|\d+[ \u00a0]m(?:in)?\b/g;
  const range = document.createRange();
  for (const element of h.textElements()) {
    if (!h.visible(element) || h.srOnly(element)) continue;
    for (const node of Array.from(element.childNodes)) {
      if (node.nodeType !== Node.TEXT_NODE) continue;
      for (const match of (node.textContent ?? "").matchAll(duration)) {
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        const lines = new Set(Array.from(range.getClientRects()).filter((rect) => rect.width > 0).map((rect) => Math.round(rect.top)));
        if (lines.size > 1) offenders.push({ element: h.describe(element), detail: `"${match[0]}" breaks over ${lines.size} lines` });
      }
    }
  }
  return offenders;
};

export function splitDurations(page: Page): Promise<Offender[]> {
  return run(page, splitDurationsCheck, null);
}

/**
 * Quiet buttons (a word without fill or border) that start a line under a block of text, yet set their word a padding
 * further in than that text: the button, or the first box it opens, starts on the text's edge.
 */
const quietIndentCheck = (h: Helpers): Offender[] => {
  const offenders: { element: string; detail: string }[] = [];
  const main = document.querySelector("#main");
  const before = (element: Element) => {
    let sibling = element.previousElementSibling;
    while (sibling && (!h.visible(sibling) || h.srOnly(sibling))) sibling = sibling.previousElementSibling;
    return sibling;
  };
  // Where the words inside an element start: its text alone, not the boxes that hold it.
  const textLeft = (element: Element) => {
    const range = document.createRange();
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    let left = Infinity;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if ((node.textContent ?? "").trim() === "" || h.srOnly(node.parentElement!)) continue;
      range.selectNodeContents(node);
      for (const rect of Array.from(range.getClientRects())) if (rect.width > 1 && rect.height > 1) left = Math.min(left, rect.left);
    }
    return left;
  };
  for (const button of Array.from(main?.querySelectorAll<HTMLElement>(".btn--quiet:not(.btn--icon)") ?? [])) {
    if (!h.visible(button)) continue;
    const box = button.getBoundingClientRect();
    // The block the button's line belongs to: climb while the button is the first thing in its box.
    let line: Element = button;
    while (line.parentElement && line.parentElement !== main && !before(line)) line = line.parentElement;
    const above = before(line);
    if (!above || above.getBoundingClientRect().bottom > box.top + 1) continue;
    const edge = textLeft(above);
    const word = textLeft(button);
    if (!Number.isFinite(edge) || !Number.isFinite(word) || box.left > edge + 1) continue;
    if (word - edge > 4) offenders.push({ element: h.describe(button), detail: `its word starts ${Math.round(word - edge)} px right of the text above it` });
  }
  return offenders;
};

/** Not among the page-wide checks yet: screens mended so far call it themselves. */
export function quietIndent(page: Page): Promise<Offender[]> {
  return run(page, quietIndentCheck, null);
}

/** Text whose size is none of the type scale's: a size of its own instead of a token. */
const offScaleCheck = (h: Helpers): Offender[] => {
  const scale = h.scale();
  const offenders: { element: string; detail: string }[] = [];
  for (const [element, size] of h.sizedText()) {
    if (!scale.includes(size)) offenders.push({ element: h.describe(element), detail: `${size} px, the scale is ${scale.join(", ")} px` });
  }
  return offenders;
};

export function offScale(page: Page): Promise<Offender[]> {
  return run(page, offScaleCheck, null);
}

/** The sizes (px) the view's visible text is set in, with how many elements carry each. */
export function fontSizes(page: Page): Promise<Record<string, number>> {
  return run(
    page,
    (h) => {
      const counts: Record<string, number> = {};
      for (const [, size] of h.sizedText()) counts[size] = (counts[size] ?? 0) + 1;
      return counts;
    },
    null,
  );
}

/**
 * Elements of `selector` whose boxes cross one another (by more than a pixel each way), or that cross into an
 * element of `aside` (the panel beside a drawing, which nothing of the drawing may cover).
 */
export function overlaps(page: Page, selector: string, aside?: string): Promise<Offender[]> {
  return run(page, (h, [selector, aside]) => {
    const boxes = Array.from(document.querySelectorAll(selector)).filter((element) => h.visible(element));
    const crossing = (a: DOMRect, b: DOMRect) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1;
    const offenders: { element: string; detail: string }[] = [];
    boxes.forEach((element, index) => {
      const rect = element.getBoundingClientRect();
      for (const other of boxes.slice(index + 1)) {
        if (element.contains(other) || other.contains(element)) continue;
        if (crossing(rect, other.getBoundingClientRect())) offenders.push({ element: h.describe(element), detail: `lies over ${h.describe(other)}` });
      }
      for (const side of aside ? Array.from(document.querySelectorAll(aside)) : []) {
        if (h.visible(side) && crossing(rect, side.getBoundingClientRect())) offenders.push({ element: h.describe(element), detail: `lies over the aside ${h.describe(side).slice(0, 40)}` });
      }
    });
    return offenders;
  }, [selector, aside ?? null] as const);
}

/**
 * Texts of `selector` that their box shortens on purpose: an ellipsis at the end of a line, or a clamp on its lines.
 * The page-wide checks take such a cut as meant; where a text should read whole (a piece's title in the day views), a
 * test counts these. An ellipsis shows as soon as a text is a pixel too wide, so a pixel counts there.
 */
export function shortened(page: Page, selector: string): Promise<Offender[]> {
  return run(page, (h, selector) => {
    const offenders: { element: string; detail: string }[] = [];
    for (const element of Array.from(document.querySelectorAll(selector))) {
      if (!h.visible(element) || h.srOnly(element) || (element.textContent ?? "").trim() === "") continue;
      const style = getComputedStyle(element);
      // A clamp hides whole lines; a pixel or two more is the font reaching past its line's box.
      const clamped = style.webkitLineClamp !== "none" && element.scrollHeight > element.clientHeight + 2;
      const ellipsis = style.textOverflow === "ellipsis" && style.overflowX !== "visible" && element.scrollWidth > element.clientWidth;
      if (clamped || ellipsis) offenders.push({ element: h.describe(element), detail: `shows ${clamped ? `${element.clientHeight} of ${element.scrollHeight} px high` : `${element.clientWidth} of ${element.scrollWidth} px wide`}` });
    }
    return offenders;
  }, selector);
}

/**
 * Where the view's title, its way back and the line under the title start, and where its content starts: the
 * leftmost thing painted in the main region (text, a control, a picture, or a box with a background or a border),
 * whatever boxes wrap it.
 */
export function frame(page: Page): Promise<Frame> {
  return run(page, (h) => {
    const main = document.querySelector("#main") ?? document.body;
    const own = (element: Element) => !element.closest(".page--pane, .split__detail") && h.visible(element) && !h.srOnly(element);
    const place = (element: Element | undefined) => {
      if (!element) return null;
      const rect = element.getBoundingClientRect();
      return { left: Math.round(rect.left), top: Math.round(rect.top), bottom: Math.round(rect.bottom) };
    };
    const heading = Array.from(main.querySelectorAll("h1")).find(own);
    // A title starts with the picture that stands first in its line, where it has one.
    const row = heading?.closest(".page__title-row");
    const start = row ? Array.from(row.children).find((child) => h.visible(child) && !h.srOnly(child)) : heading;
    const title = place(heading) && { ...place(heading)!, left: place(start)!.left };
    const back = place(Array.from(main.querySelectorAll(".page__back")).find(own));
    const sub = place(Array.from(main.querySelectorAll(".page__note")).find(own));
    const painted = (element: Element) => {
      if (["INPUT", "BUTTON", "SELECT", "TEXTAREA", "IMG", "svg", "CANVAS"].includes(element.tagName)) return true;
      const style = getComputedStyle(element);
      if (h.rgba(style.backgroundColor)[3] > 0 || style.backgroundImage !== "none") return true;
      if (["Top", "Left"].some((side) => parseFloat(style.getPropertyValue(`border-${side.toLowerCase()}-width`)) > 0 && style.getPropertyValue(`border-${side.toLowerCase()}-style`) !== "none")) return true;
      return h.textRect(element) !== null;
    };
    let gutter: number | null = null;
    for (const element of Array.from(main.querySelectorAll("*"))) {
      if (!h.visible(element) || h.srOnly(element) || !painted(element)) continue;
      // A quiet button shows only its word, which may stand where the button's box does not.
      const boxed = ["INPUT", "BUTTON"].includes(element.tagName) && !element.classList.contains("btn--quiet");
      const rect = h.textRect(element) && !boxed && h.rgba(getComputedStyle(element).backgroundColor)[3] === 0 ? h.textRect(element)! : element.getBoundingClientRect();
      gutter = gutter === null ? rect.left : Math.min(gutter, rect.left);
    }
    return {
      title,
      back: back && { left: back.left, top: back.top },
      sub: sub && { left: sub.left, top: sub.top },
      gutterLeft: gutter === null ? null : Math.round(gutter),
    };
  }, null);
}

/**
 * Where each route's frame leaves the one place of its width: its content starts at the gutter; its title (or the
 * picture first in its line) starts at the gutter, at the height most titles of the width share; its way back
 * starts at the gutter on the line above the title, at one height; the line about the title starts at the gutter
 * under it. A route in `untitled` shows no title by design (a hero of its own stands there) and must show none; a
 * route in `covered` lies under a sheet, so its header is not seen; any other route without a title is a fault.
 */
export function framePlaces(frames: Record<string, Frame>, gutter: number | null, untitled: ReadonlySet<string>, covered: ReadonlySet<string>): Record<string, Offender[]> {
  const usual = (values: number[]) => {
    const counts = new Map<number, number>();
    for (const value of values) counts.set(value, (counts.get(value) ?? 0) + 1);
    return [...counts].sort((a, b) => b[1] - a[1] || a[0] - b[0])[0]?.[0] ?? null;
  };
  const titleTop = usual(Object.values(frames).flatMap((found) => (found.title ? [found.title.top] : [])));
  const backTop = usual(Object.values(frames).flatMap((found) => (found.back ? [found.back.top] : [])));
  const found: Record<string, Offender[]> = {};
  for (const [name, { title, back, sub, gutterLeft }] of Object.entries(frames)) {
    const off: Offender[] = [];
    if (gutterLeft !== gutter) off.push({ element: "content", detail: `starts at ${gutterLeft}; the gutter is at ${gutter}` });
    if (!title && !untitled.has(name) && !covered.has(name)) off.push({ element: "title", detail: "the screen shows no title" });
    if (title && untitled.has(name)) off.push({ element: "title", detail: "shown where the screen's own hero stands instead" });
    if (title && (title.left !== gutter || title.top !== titleTop)) {
      off.push({ element: "title", detail: `at ${title.left}, ${title.top}; its place is ${gutter}, ${titleTop}` });
    }
    if (back && (back.left !== gutter || back.top !== backTop || (title !== null && back.top >= title.top))) {
      off.push({ element: "back link", detail: `at ${back.left}, ${back.top}; its place is ${gutter}, ${backTop}, above the title` });
    }
    if (sub && title && (sub.left !== gutter || sub.top < title.bottom)) {
      off.push({ element: "line under the title", detail: `at ${sub.left}, ${sub.top}; its place is ${gutter}, from ${title.bottom}` });
    }
    found[name] = off;
  }
  return found;
}

/**
 * The day timeline's flag rules, written out here rather than taken from the page's code, so that a changed figure
 * there shows: flags 18 px high; a label of its own from 16 px; 1.5 px kept free round the now line; no flag above
 * 40 px of its lane or past 4 px below the window's end (which lies 10 px above the lane's foot); a flag overlaps
 * its piece by 3 px at least; the places tried round the anchor.
 */
const FLAG_RULES = {
  HEIGHT_PX: 18,
  OWN_LABEL_PX: 16,
  NOW_CLEAR_PX: 1.5,
  TOP_LIMIT_PX: 40,
  BOTTOM_SLACK_PX: 4,
  MIN_OVERLAP_PX: 3,
  OFFSETS: [0, -2, 2, -4, 4, -6, 6, -8, 8],
  BOTTOM_PX: 10,
};

/**
 * The pieces of the day views (the timeline's lanes and Today's desk) as a user reads them, with nothing hovered or
 * focused: a piece 16 px tall or more shows the start of its own name; on the timeline a shorter one (not a stretch
 * without data) shows a flag wherever the flag rules would find it a free place among what is drawn in its lane (the
 * labelled pieces, the flags and the now line: since flags are placed greedily and what is kept only grows, a place
 * free at the end was free when the piece was placed); and no title's box (its lines, whole) reaches past its
 * piece's inner box, where the border, or the clip at it, would run through its letters. Figures are taken half a pixel in the page's favour, as layout rounds.
 */
const dayPiecesCheck = (h: Helpers, rules: typeof FLAG_RULES): Offender[] => {
  const offenders: { element: string; detail: string }[] = [];
  const slack = 0.5;
  const round = (value: number) => Math.round(value * 10) / 10;
  /** The box of a piece's title when some of it shows: a letter's width and half a line, through the label's clip. */
  const shownTitle = (piece: HTMLElement): DOMRect | null => {
    const label = piece.querySelector<HTMLElement>(":scope > .tl-piece__label");
    const title = label?.querySelector<HTMLElement>(".tl-piece__title");
    if (!label || !title || !h.visible(label) || !h.visible(title) || (title.textContent ?? "").trim() === "") return null;
    const box = title.getBoundingClientRect();
    const clip = getComputedStyle(label).overflow === "visible" ? box : label.getBoundingClientRect();
    const width = Math.min(box.right, clip.right) - Math.max(box.left, clip.left);
    const height = Math.min(box.bottom, clip.bottom) - Math.max(box.top, clip.top);
    return width >= 8 && height >= 8 ? box : null;
  };
  const pieces = Array.from(document.querySelectorAll<HTMLElement>(".tl-piece")).filter((piece) => h.visible(piece) && !piece.classList.contains("tl-piece--moment"));
  for (const piece of pieces) {
    // An open label (under the pointer, or focused) is another look, drawn over what is beside it.
    if (piece.matches(":hover, :focus-visible")) continue;
    const box = piece.getBoundingClientRect();
    const title = shownTitle(piece);
    const name = piece.getAttribute("aria-label") ?? h.describe(piece);
    if (title) {
      const inner = { top: box.top + piece.clientTop, left: box.left + piece.clientLeft };
      const over = Math.max(inner.top - title.top, title.bottom - (inner.top + piece.clientHeight), inner.left - title.left, title.right - (inner.left + piece.clientWidth));
      if (over > slack) offenders.push({ element: name, detail: `its title runs ${round(over)} px past the piece's inner box (${round(box.height)} px tall), over its border` });
      continue;
    }
    if (box.height >= rules.OWN_LABEL_PX) {
      offenders.push({ element: name, detail: `${round(box.height)} px tall, and shows no label of its own` });
      continue;
    }
    const item = piece.closest(".tl-piece__item");
    const lane = piece.closest<HTMLElement>(".tl-lane__body");
    if (!item || !lane || piece.classList.contains("tl-piece--nodata")) continue;
    if (Array.from(item.querySelectorAll(".tl-flag")).some((flag) => h.visible(flag))) continue;
    const body = lane.getBoundingClientRect();
    const end = body.top + lane.offsetHeight - rules.BOTTOM_PX;
    const kept = [
      ...Array.from(lane.querySelectorAll<HTMLElement>(".tl-piece"))
        .filter((other) => h.visible(other) && !other.classList.contains("tl-piece--moment") && other.getBoundingClientRect().height >= rules.OWN_LABEL_PX)
        .map((other) => other.getBoundingClientRect()),
      ...Array.from(lane.querySelectorAll(".tl-flag")).filter((flag) => h.visible(flag)).map((flag) => flag.getBoundingClientRect()),
      ...Array.from(lane.closest(".tl-grid")?.querySelectorAll(".tl-now") ?? []).map((line) => {
        const y = line.getBoundingClientRect().top;
        return { top: y - rules.NOW_CLEAR_PX, bottom: y + rules.NOW_CLEAR_PX };
      }),
    ];
    const anchor = box.top + Math.min(rules.HEIGHT_PX, box.height) / 2;
    const free = rules.OFFSETS.map((offset) => ({ top: anchor - rules.HEIGHT_PX / 2 + offset, bottom: anchor + rules.HEIGHT_PX / 2 + offset })).find(
      (flag) =>
        flag.top >= body.top + rules.TOP_LIMIT_PX + slack &&
        flag.bottom <= end + rules.BOTTOM_SLACK_PX - slack &&
        Math.min(flag.bottom, box.bottom) - Math.max(flag.top, box.top) >= Math.min(rules.MIN_OVERLAP_PX, box.height) + slack &&
        kept.every((span) => flag.top >= span.bottom + slack || span.top >= flag.bottom + slack),
    );
    if (free) offenders.push({ element: name, detail: `${round(box.height)} px tall, with neither label nor flag, though a flag fits ${round(free.top - body.top)}–${round(free.bottom - body.top)} px down its lane` });
  }
  return offenders;
};

export function dayPieces(page: Page): Promise<Offender[]> {
  return run(page, dayPiecesCheck, FLAG_RULES);
}

/** Draws no focus ring while set on the root: what a focused control looks like without its ring. */
const RING_OFF = "data-quv-ring-off";
/** Draws none of the ring a focused control draws round itself (its outline or ::after, or its holder's). */
const OWN_RING_OFF = "data-quv-own-ring-off";
const ringOffStyle = `html[${RING_OFF}] :is(:focus-visible, :focus-visible *, :focus-within, :has(> :focus-visible) > *) { outline-color: transparent !important; }
html[${RING_OFF}] :is(:focus-visible, :has(> :focus-visible))::after, html[${RING_OFF}] :focus-visible::before { visibility: hidden !important; }
html[${OWN_RING_OFF}] :is(:focus-visible, :has(> :focus-visible)) { outline-color: transparent !important; }
html[${OWN_RING_OFF}] :is(:focus-visible, :has(> :focus-visible))::after { visibility: hidden !important; }`;

/** Where the ring of a focused control starts outside its border box, in px. */
const RING_GAP = { PX: 2, SLACK_PX: 0.5 };

/** What the keyboard's walk through a page finds at its stops. */
export interface KeyboardWalk {
  /** Stops whose focus ring cannot be seen. */
  rings: Offender[];
  /** Stops whose ring round the control does not start 2 px outside its border box. */
  ringGaps: Offender[];
}

/**
 * Each stop of the keyboard's walk through the page, from its start round to it again (at most `limit`), shot as it
 * shows focused, once more with every ring taken away (the outline of a control, of a part of it, of a box round it or
 * of what lies beside it in its box, its ::after, or the ::after of the box that holds it, which draws the ring of a
 * control that clips), and once with only the ring the control draws round itself (its own outline or ::after, or
 * those of the box that holds it) taken away. The page is left scrolled as it was.
 *
 * Rings: at least half a ring's pixels (its width round the control's edge, where the control is in sight) must
 * differ between the first two shots, anywhere near it (a label that opens on focus may carry the ring past the
 * control). A ring clipped by a box, covered by what lies over it, or drawn off the window shows no difference.
 *
 * Ring gaps: on the middle line of each side of the control, going out from inside its border box, the ring round the
 * control starts where the last two shots first differ (a pixel the ring covers in part counts as that part), and
 * must start 2 px outside the border box. A side where that ring does not show (something lies over it there, or the
 * ring is drawn round a part of the control) says nothing.
 */
export async function keyboardWalk(page: Page, limit = 250): Promise<KeyboardWalk> {
  const ringPx = 2;
  const walk: KeyboardWalk = { rings: [], ringGaps: [] };
  await page.addStyleTag({ content: ringOffStyle });
  await page.mouse.move(0, 0);
  await page.evaluate(() => {
    (document.activeElement as HTMLElement | null)?.blur();
    // Where each scrolled box stands, to be put back once the walk has moved them.
    for (const box of [document.scrollingElement, ...Array.from(document.querySelectorAll("body *"))]) {
      if (box && (box.scrollTop !== 0 || box.scrollLeft !== 0 || box.scrollHeight > box.clientHeight)) box.setAttribute("data-quv-scrolled", `${box.scrollLeft} ${box.scrollTop}`);
    }
  });
  const shot = async (clip: { x: number; y: number; width: number; height: number }, off: string | null) => {
    if (off) await page.evaluate((name) => document.documentElement.setAttribute(name, ""), off);
    const picture = await page.screenshot({ clip, animations: "disabled" });
    if (off) await page.evaluate((name) => document.documentElement.removeAttribute(name), off);
    return picture;
  };
  let first: string | null = null;
  for (let count = 0; count < limit; count++) {
    await page.keyboard.press("Tab");
    const stop = await page.evaluate((index) => {
      const active = document.activeElement;
      if (!active || active === document.body) return null;
      if (!active.hasAttribute("data-quv-stop")) active.setAttribute("data-quv-stop", String(index));
      const box = active.getBoundingClientRect();
      const text = (active.getAttribute("aria-label") ?? active.textContent ?? "").replace(/\s+/g, " ").trim().slice(0, 50);
      return { key: active.getAttribute("data-quv-stop")!, name: `${active.tagName.toLowerCase()} "${text}"`, box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom } };
    }, count);
    if (stop === null) continue;
    if (stop.key === first) break;
    first ??= stop.key;
    const view = page.viewportSize()!;
    const near = 64;
    const [left, top] = [Math.max(0, Math.floor(stop.box.left) - near), Math.max(0, Math.floor(stop.box.top) - near)];
    const [right, bottom] = [Math.min(view.width, Math.ceil(stop.box.right) + near), Math.min(view.height, Math.ceil(stop.box.bottom) + near)];
    const seenWidth = Math.min(view.width, stop.box.right) - Math.max(0, stop.box.left);
    const seenHeight = Math.min(view.height, stop.box.bottom) - Math.max(0, stop.box.top);
    if (right - left <= 0 || bottom - top <= 0 || seenWidth <= 0 || seenHeight <= 0) {
      walk.rings.push({ element: stop.name, detail: "focused out of the window's sight" });
      continue;
    }
    const clip = { x: left, y: top, width: right - left, height: bottom - top };
    const box = { left: stop.box.left - left, top: stop.box.top - top, right: stop.box.right - left, bottom: stop.box.bottom - top };
    const look = async () => {
      const ringed = await shot(clip, null);
      const bare = await shot(clip, RING_OFF);
      const unringed = await shot(clip, OWN_RING_OFF);
      const { changed, gaps } = await compareShots(page, [ringed, bare, unringed], box, ringPx);
      return { changed, off: Object.entries(gaps).filter(([, gap]) => Math.abs(gap - RING_GAP.PX) > RING_GAP.SLACK_PX) };
    };
    let { changed, off } = await look();
    // A stop whose look was still settling between its shots (a label opening on focus, a row the focus scrolled in)
    // is looked at once more after two frames: only what holds then is the page's.
    if (off.length > 0) {
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      ({ changed, off } = await look());
    }
    const ring = 2 * ringPx * (seenWidth + seenHeight);
    if (changed < ring / 2) walk.rings.push({ element: stop.name, detail: `its ring shows ${changed} of about ${Math.round(ring)} pixels` });
    if (off.length > 0) {
      walk.ringGaps.push({ element: stop.name, detail: `its ring starts ${off.map(([side, gap]) => `${gap.toFixed(1)} px outside its ${side} edge`).join(", ")}; ${RING_GAP.PX} px is its place` });
    }
  }
  await page.evaluate(() => {
    (document.activeElement as HTMLElement | null)?.blur();
    for (const stop of Array.from(document.querySelectorAll("[data-quv-stop]"))) stop.removeAttribute("data-quv-stop");
    for (const box of Array.from(document.querySelectorAll("[data-quv-scrolled]"))) {
      const [left, top] = box.getAttribute("data-quv-scrolled")!.split(" ").map(Number);
      box.scrollTo({ left, top, behavior: "instant" });
      box.removeAttribute("data-quv-scrolled");
    }
  });
  return walk;
}

/** Stops of the keyboard's walk whose focus ring cannot be seen (keyboardWalk). */
export async function focusRings(page: Page, limit = 250): Promise<Offender[]> {
  return (await keyboardWalk(page, limit)).rings;
}

/** Stops of the keyboard's walk whose ring round the control is not 2 px outside its border box (keyboardWalk). */
export async function ringGaps(page: Page, limit = 250): Promise<Offender[]> {
  return (await keyboardWalk(page, limit)).ringGaps;
}

/**
 * Three PNG pictures of one size, read by the page's own canvas: how many pixels of the first two differ by more than
 * a shade, and, by side of `box` (in the pictures' pixels), how far outside it the first and third start to differ on
 * the side's middle line, where they differ by a band as wide as a ring of `ringPx`.
 */
function compareShots(
  page: Page,
  [ringed, bare, unringed]: [Buffer, Buffer, Buffer],
  box: { left: number; top: number; right: number; bottom: number },
  ringPx: number,
): Promise<{ changed: number; gaps: Record<string, number> }> {
  return page.evaluate(
    async ([shots, box, ringPx]) => {
      const pixels = async (data: string) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const canvas = document.createElement("canvas");
        [canvas.width, canvas.height] = [image.width, image.height];
        const context = canvas.getContext("2d", { willReadFrequently: true })!;
        context.drawImage(image, 0, 0);
        return { width: image.width, height: image.height, data: context.getImageData(0, 0, image.width, image.height).data };
      };
      const [x, y, z] = await Promise.all(shots.map(pixels));
      const shade = 24;
      const difference = (a: Uint8ClampedArray, b: Uint8ClampedArray, index: number) =>
        Math.max(Math.abs(a[index]! - b[index]!), Math.abs(a[index + 1]! - b[index + 1]!), Math.abs(a[index + 2]! - b[index + 2]!));
      let changed = 0;
      for (let index = 0; index < x!.data.length; index += 4) if (difference(x!.data, y!.data, index) > shade) changed += 1;
      const { width, height } = x!;
      const gaps: Record<string, number> = {};
      const sides = [
        { side: "left", edge: box.left, out: -1, across: (box.top + box.bottom) / 2, horizontal: true },
        { side: "right", edge: box.right, out: 1, across: (box.top + box.bottom) / 2, horizontal: true },
        { side: "top", edge: box.top, out: -1, across: (box.left + box.right) / 2, horizontal: false },
        { side: "bottom", edge: box.bottom, out: 1, across: (box.left + box.right) / 2, horizontal: false },
      ];
      for (const { side, edge: exact, out, across, horizontal } of sides) {
        // The engine draws a box's edges on whole pixels, and its outline from there.
        const edge = Math.round(exact);
        const line = Math.floor(across);
        const length = horizontal ? width : height;
        if (line < 0 || line >= (horizontal ? height : width) || edge <= 0 || edge >= length) continue;
        // Pixel by pixel outwards, from 4 px inside the edge to 12 px outside it, with how far outside the edge each
        // pixel starts.
        const steps: { near: number; change: number }[] = [];
        for (let near = -4; near <= 12; near++) {
          const at = out < 0 ? edge - near - 1 : edge + near;
          if (at < 0 || at >= length) break;
          const index = 4 * (horizontal ? line * width + at : at * width + line);
          steps.push({ near, change: difference(x!.data, z!.data, index) });
        }
        const start = steps.findIndex((step) => step.change > shade);
        if (start < 0) continue;
        let end = start;
        while (end < steps.length && steps[end]!.change > shade) end += 1;
        const run = steps.slice(start, end);
        const strongest = Math.max(...run.map((step) => step.change));
        // How many pixels' worth the run covers, each pixel as much as its change is of the strongest one's: a ring
        // seen whole is about its width; a sliver is the edge of a ring that something lies over.
        const worth = run.reduce((sum, step) => sum + step.change / strongest, 0);
        if (Math.abs(worth - ringPx) > 0.5) continue;
        // The ring covers the outer part of its first pixel.
        gaps[side] = Math.round((run[0]!.near + 1 - run[0]!.change / strongest) * 10) / 10;
      }
      return { changed, gaps };
    },
    [[ringed, bare, unringed].map((shot) => shot.toString("base64")), box, ringPx] as const,
  );
}

/**
 * Controls a pointer cannot reach: the element at the middle of a control in sight (a button, a link, a field, or
 * anything else the keyboard stops at) is neither the control, nor a part of it, nor the label that passes a press on
 * to it, but something laid over it, see-through or not. A control that a box clips away at its middle is out of
 * sight there; one a modal dialog shuts out lies under its scrim on purpose, and one an open sheet or panel lies over
 * waits for it to close. A control partly scrolled under a header or bar that stays put is met at the middle of what
 * shows of it.
 */
const coveredCheck = (h: Helpers): Offender[] => {
  const controls =
    'a[href], button, input:not([type="hidden"]), select, textarea, summary, [contenteditable=""], [contenteditable="true"], [tabindex]:not([tabindex^="-"]), ' +
    ":is([role=button], [role=link], [role=checkbox], [role=radio], [role=switch], [role=tab], [role=menuitem], [role=option], [role=slider], [role=combobox])";
  const width = document.documentElement.clientWidth;
  const height = document.documentElement.clientHeight;
  /** Whether a box between the control and the page clips the point away. */
  const clippedAt = (element: Element, x: number, y: number) => {
    for (let box = element.parentElement; box && box !== document.body; box = box.parentElement) {
      const style = getComputedStyle(box);
      if (style.overflowX !== "visible" || style.overflowY !== "visible") {
        const rect = box.getBoundingClientRect();
        const left = rect.left + box.clientLeft;
        const top = rect.top + box.clientTop;
        if (x < left || x >= left + box.clientWidth || y < top || y >= top + box.clientHeight) return true;
      }
      if (style.position === "fixed") break;
    }
    return false;
  };
  /** The box round `element` that stays where it is while what is under it scrolls (sticky or fixed), if any. */
  const staying = (element: Element) => {
    for (let box: Element | null = element; box && box !== document.body; box = box.parentElement) {
      if (["sticky", "fixed"].includes(getComputedStyle(box).position)) return box;
    }
    return null;
  };
  /** Whether a box round `element` (or the page) scrolls, moving it under what stays put. */
  const scrolls = (element: Element) => {
    for (let box = element.parentElement; box; box = box.parentElement) {
      const overflow = box === document.documentElement ? "auto" : getComputedStyle(box).overflowY;
      if (/auto|scroll/.test(overflow) && box.scrollHeight > box.clientHeight) return true;
    }
    return false;
  };
  const offenders: { element: string; detail: string }[] = [];
  for (const control of Array.from(document.querySelectorAll(controls))) {
    if (!h.visible(control) || h.srOnly(control)) continue;
    const box = control.getBoundingClientRect();
    const x = box.left + box.width / 2;
    let y = box.top + box.height / 2;
    if (x < 0 || y < 0 || x >= width || y >= height || clippedAt(control, x, y)) continue;
    let top = document.elementFromPoint(x, y);
    if (!top || control.contains(top)) continue;
    // A header or bar that stays put covers what is scrolled under it, by the scrolling: what a pointer meets is the
    // part of the control left in sight beside it, at that part's middle.
    const bar = staying(top);
    if (bar && !bar.contains(control) && scrolls(control)) {
      const over = bar.getBoundingClientRect();
      const [from, to] = over.top <= box.top ? [Math.max(box.top, over.bottom), box.bottom] : [box.top, Math.min(box.bottom, over.top)];
      if (to - from < 1) continue;
      y = (from + to) / 2;
      if (clippedAt(control, x, y)) continue;
      top = document.elementFromPoint(x, y);
      if (!top || control.contains(top)) continue;
    }
    const label = top.closest("label");
    if (label && (label.control === control || label.contains(control))) continue;
    // An open sheet or panel lies over the page on purpose, modal or not: what is under it waits until it closes.
    if (top.closest('[role="dialog"], [role="alertdialog"], dialog[open]')) continue;
    offenders.push({ element: h.describe(control), detail: `at its middle (${Math.round(x)}, ${Math.round(y)}) lies ${h.describe(top).slice(0, 80)}` });
  }
  return offenders;
};

export function covered(page: Page): Promise<Offender[]> {
  return run(page, coveredCheck, null);
}

/** Every check that needs nothing but the page, by name. */
const pageWide = {
  overflow: overflowCheck,
  cutText: cutTextCheck,
  lowContrast: lowContrastCheck,
  headings: headingsCheck,
  boxLinks: boxLinksCheck,
  loosePunctuation: loosePunctuationCheck,
  stretched: stretchedCheck,
  splitDurations: splitDurationsCheck,
  offScale: offScaleCheck,
  covered: coveredCheck,
};

/**
 * Every check that needs nothing but the page, by name: for a test that runs them all over one view. They run in one
 * go once the fonts are in, over one unchanging page, and share the walk for the elements with text of their own.
 */
export async function pageChecks(page: Page): Promise<Record<keyof typeof pageWide, Offender[]>> {
  await install(page);
  const checks = Object.entries(pageWide).map(([name, check]) => `${JSON.stringify(name)}: (${check.toString()})(h)`);
  return page.evaluate(
    `document.fonts.ready.then(() => {
      const shared = window.__quvChecks;
      let texts;
      const h = { ...shared, textElements: () => (texts ??= shared.textElements()) };
      return { ${checks.join(", ")} };
    })`,
  ) as Promise<Record<keyof typeof pageWide, Offender[]>>;
}
