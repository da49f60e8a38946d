// Our own drawings of the icon sets every window draws (the glyphs and the action icons): line drawings with round
// caps and joins in the current text colour, each in its set's view box. The navigation and meeting icons, the brand
// mark and the log glyphs are drawn the same way in modules of their own, so a window loads only the sets it draws.
// The kit draws them; nothing else holds path data.
import { circle, path, roundRect, type Drawing } from "./shapes.ts";

export { circle, path, roundRect, type Drawing } from "./shapes.ts";

export interface IconSet {
  /** Side of the square view box. */
  size: number;
  stroke: number;
}

/** 16-pixel glyphs of block types, relations and counted items. */
export const glyphSet: IconSet = { size: 16, stroke: 1.5 };

export const glyphs = {
  target: path(circle(8, 8, 6), circle(8, 8, 1.6)),
  pair: path(circle(6, 8, 4), circle(10, 8, 4)),
  cup: path("M3 6h8v3.5a3.5 3.5 0 0 1-3.5 3.5h-1A3.5 3.5 0 0 1 3 9.5z", "M11 7h1a1.75 1.75 0 0 1 0 3.5h-1", "M6 2.5v1.5M8.5 2.5v1.5"),
  phone: path(roundRect(4.5, 1.75, 7, 12.5, 1.5), "M7.25 11.75h1.5"),
  heart: path("M8 13.5s-5.5-3.2-5.5-7.1A2.9 2.9 0 0 1 8 4.6a2.9 2.9 0 0 1 5.5 1.8c0 3.9-5.5 7.1-5.5 7.1z"),
  dashedRing: { d: circle(8, 8, 6), dash: "2.4 2.1" },
  idle: path(circle(8, 8, 6), "M5 8h6"),
  moon: path("M12.8 10.1A5.6 5.6 0 0 1 5.9 3.2a5.6 5.6 0 1 0 6.9 6.9z"),
  check: path("M3.5 8.5l3 3 6-7"),
  alert: path("M8 3v6", "M8 12.25v.5"),
  hourglass: path("M4.5 2h7M4.5 14h7", "M5.5 2v2.5L8 8l-2.5 3.5V14M10.5 2v2.5L8 8l2.5 3.5V14"),
  call: path("M3.2 2.5h2.3l1.2 3-1.5 1a8 8 0 0 0 4.3 4.3l1-1.5 3 1.2v2.3a1.2 1.2 0 0 1-1.3 1.2A11.5 11.5 0 0 1 2 3.8a1.2 1.2 0 0 1 1.2-1.3z"),
  chai: path("M4 3h8l-1.2 10.5H5.2z", "M4.5 7h7"),
  smoke: path("M1.5 10.5h10v2.5h-10z", "M13.75 10.5V13", "M13.25 8c0-1.5 1.25-1.5 1.25-3S13.25 3.5 13.25 2"),
  drink: path("M4.5 2h7L11 6a3 3 0 0 1-6 0z", "M8 9v5M5.5 14h5"),
  chew: path("M3 13c0-6 4-10.5 10.5-10.5C13.5 9 9 13 3 13z", "M3 13l6-6"),
  water: path("M8 2s-4.5 5-4.5 8a4.5 4.5 0 0 0 9 0C12.5 7 8 2 8 2z"),
  words: path("M2.5 3h11v7.5h-6l-3 2.5v-2.5h-2z", "M5 5.75h6M5 7.75h4"),
  group: path(circle(6, 5.5, 2), "M2.5 13a3.5 3.5 0 0 1 7 0", circle(11.25, 6, 1.75), "M10.75 9.6a3 3 0 0 1 3.25 3.4"),
  journal: path("M4 2.5h7.5a1 1 0 0 1 1 1v10H5a1 1 0 0 1-1-1z", "M4 12.5a1 1 0 0 1 1-1h7.5", "M6.5 5.5h3.5"),
  person: path(circle(8, 5.5, 2.5), "M3.25 13.5a4.75 4.75 0 0 1 9.5 0"),
  folder: path("M2 4.5a1 1 0 0 1 1-1h3.25l1.5 1.5H13a1 1 0 0 1 1 1v6.5a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1z"),
  clock: path(circle(8, 8, 6), "M8 4.75V8l2.25 1.5"),
} satisfies Record<string, Drawing>;
export type GlyphName = keyof typeof glyphs;

const mic = path("M9 5a3 3 0 0 1 6 0v6a3 3 0 0 1-6 0z", "M5.5 11a6.5 6.5 0 0 0 13 0", "M12 17.5V21");
const pause = path("M8.5 5v14M15.5 5v14");
const stop = path(roundRect(5, 5, 14, 14, 2));
const check = path("M5 12.5l4.5 4.5L19 7");
const close = path("M6 6l12 12M18 6L6 18");
const chevronLeft = path("M14.5 6l-6 6 6 6");
const chevronRight = path("M9.5 6l6 6-6 6");
const chevronDown = path("M6 9.5l6 6 6-6");
const plus = path("M12 5v14M5 12h14");
const lock = path(roundRect(5.5, 11, 13, 9, 1.5), "M8.5 11V8a3.5 3.5 0 0 1 7 0v3");
const person = path(circle(12, 8.5, 3.5), "M5 19.5a7 7 0 0 1 14 0");

/** 24-pixel icons of actions. */
export const actionSet: IconSet = { size: 24, stroke: 1.75 };

export const actionIcons = {
  mic,
  pause,
  stop,
  check,
  close,
  chevronLeft,
  chevronRight,
  chevronDown,
  switch: path("M4 8h15l-3.5-3.5", "M20 16H5l3.5 3.5"),
  plus,
  minus: path("M5 12h14"),
  split: path("M12 3.5v17", "M8 8.5L4.5 12 8 15.5M16 8.5l3.5 3.5-3.5 3.5"),
  merge: path("M3 12h7M7 8.5l3.5 3.5L7 15.5", "M21 12h-7M17 8.5L13.5 12l3.5 3.5"),
  laptop: path("M5 6a1 1 0 0 1 1-1h12a1 1 0 0 1 1 1v9H5z", "M2.5 18.5h19"),
  archive: path("M4 5h16v4H4z", "M5.5 9v9a1 1 0 0 0 1 1h11a1 1 0 0 0 1-1V9", "M10 13h4"),
  trash: path(
    "M4.5 6.5h15M9.5 6.5v-2h5v2",
    "M6.5 6.5l.8 12.1a1.5 1.5 0 0 0 1.5 1.4h6.4a1.5 1.5 0 0 0 1.5-1.4l.8-12.1",
    "M10 10.5v6M14 10.5v6",
  ),
  lock,
  search: path(circle(10.5, 10.5, 6), "M15 15l5 5"),
  back: path("M19 12H5.5", "M11 6l-6 6 6 6"),
  plug: path("M9 3.5v4.5M15 3.5v4.5", "M6.5 8h11v3a5.5 5.5 0 0 1-11 0z", "M12 16.5v4"),
  info: path(circle(12, 12, 8.5), "M12 11v5.5", "M12 7.75v.25"),
  globe: path(circle(12, 12, 8.5), "M3.5 12h17", "M12 3.5c2.4 2.3 3.5 5.1 3.5 8.5s-1.1 6.2-3.5 8.5c-2.4-2.3-3.5-5.1-3.5-8.5s1.1-6.2 3.5-8.5z"),
  folder: path("M3.5 7a1.5 1.5 0 0 1 1.5-1.5h4.5l2 2H19a1.5 1.5 0 0 1 1.5 1.5v8.5A1.5 1.5 0 0 1 19 19H5a1.5 1.5 0 0 1-1.5-1.5z"),
} satisfies Record<string, Drawing>;
export type ActionIconName = keyof typeof actionIcons;

/** The three icons of the areas screens, drawn like the action icons. */
export const areaScreenIcons = {
  today: path("M4 17.5h16", "M7.5 17.5a4.5 4.5 0 0 1 9 0", "M12 7v2.5M5.6 10.1 7.4 11.9M18.4 10.1l-1.8 1.8"),
  insights: path("M5.5 19v-6M10 19V7M14.5 19v-5M19 19V9.5"),
  you: person,
} satisfies Record<string, Drawing>;
export type AreaScreenIconName = keyof typeof areaScreenIcons;
