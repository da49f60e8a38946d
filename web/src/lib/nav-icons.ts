// The navigation's icons, drawn like the other sets (see icons.ts), some from the action icons' drawings.
import { actionIcons, areaScreenIcons, circle, path, roundRect, type Drawing, type IconSet } from "./icons.ts";

const target = path(circle(12, 12, 8), circle(12, 12, 2.5));
const pair = path(circle(9, 12, 5.5), circle(15, 12, 5.5));
const handset = path(
  "M5.5 4h3l1.6 4-2 1.3a11 11 0 0 0 6.6 6.6l1.3-2 4 1.6v3a1.7 1.7 0 0 1-1.8 1.7A15.5 15.5 0 0 1 3.8 5.8 1.7 1.7 0 0 1 5.5 4z",
);
const crescent = path("M19.5 14.5A8 8 0 0 1 9.5 4.5a8 8 0 1 0 10 10z");
const heart = path("M12 19.5S4 14.8 4 9.2A4.2 4.2 0 0 1 12 7a4.2 4.2 0 0 1 8 2.2c0 5.6-8 10.3-8 10.3z");

/** 24-pixel icons of the navigation; drawn thicker when they mark the current place. */
export const navSet: IconSet & { strongStroke: number } = { size: 24, stroke: 1.6, strongStroke: 1.8 };

export const navIcons = {
  today: path(roundRect(4.5, 5, 15, 14.5, 1.5), "M4.5 10h15M9 3v3.5M15 3v3.5", circle(12, 14.75, 1)),
  areas: path(circle(8, 8, 3.5), circle(16, 8, 3.5), circle(8, 16, 3.5), circle(16, 16, 3.5)),
  people: path(circle(9, 8.5, 3), "M3.5 19a5.5 5.5 0 0 1 11 0", circle(16.5, 9, 2.5), "M16 14a4.5 4.5 0 0 1 4.5 4.5"),
  you: areaScreenIcons.you,
  menu: path("M4 7h16M4 12h16M4 17h16"),
  mic: actionIcons.mic,
  pause: actionIcons.pause,
  play: path("M8 5.5v13l10-6.5z"),
  stop: actionIcons.stop,
  chevR: actionIcons.chevronRight,
  chevL: actionIcons.chevronLeft,
  chevD: actionIcons.chevronDown,
  x: actionIcons.close,
  check: actionIcons.check,
  plus: actionIcons.plus,
  more: path(circle(6, 12, 1), circle(12, 12, 1), circle(18, 12, 1)),
  keyboard: path(roundRect(2.5, 6.5, 19, 11, 1.5), "M6.5 10h.01M10 10h.01M14 10h.01M17.5 10h.01M8 14h8"),
  sun: path(
    circle(12, 12, 4),
    "M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4",
  ),
  moon: crescent,
  sparkle: path("M12 3.5l1.9 5.1 5.1 1.9-5.1 1.9-1.9 5.1-1.9-5.1L5 10.5l5.1-1.9z", "M18.5 16v4M16.5 18h4"),
  offline: path("M7 18.5h10a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.2 9.1 4.7 4.7 0 0 0 7 18.5z", "M4 4l16 16"),
  cloud: path("M7 18.5h10a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.2 9.1 4.7 4.7 0 0 0 7 18.5z"),
  rain: path("M7 14.5h10a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.2 5.1 4.7 4.7 0 0 0 7 14.5z", "M8.5 17.5l-1 2.5M12.5 17.5l-1 2.5M16.5 17.5l-1 2.5"),
  fog: path("M4 8h16M6 12h12M4 16h16M8 20h8"),
  timeline: path("M4 6.5h10M4 12h16M4 17.5h7"),
  plan: path(
    "M8 4.5h8v3H8z",
    "M6.5 6h-1a1 1 0 0 0-1 1v12.5a1 1 0 0 0 1 1h13a1 1 0 0 0 1-1V7a1 1 0 0 0-1-1h-1",
    "M8.5 12h7M8.5 16h5",
  ),
  meetings: pair,
  journal: path("M5.5 4.5h11a2 2 0 0 1 2 2v13h-11a2 2 0 0 1-2-2z", "M5.5 17.5a2 2 0 0 1 2-2h11", "M9 8.5h6"),
  goal: path("M6 20.5V4", "M6 4.5h11l-2.5 4 2.5 4H6"),
  timesheet: path(circle(12, 12, 8), "M12 7.5V12l3 2"),
  project: path("M3.5 7A1.5 1.5 0 0 1 5 5.5h4L11 8h8a1.5 1.5 0 0 1 1.5 1.5v8A1.5 1.5 0 0 1 19 19H5a1.5 1.5 0 0 1-1.5-1.5z"),
  pin: path("M12 21s-6.5-5.6-6.5-11a6.5 6.5 0 0 1 13 0c0 5.4-6.5 11-6.5 11z", circle(12, 10, 2.25)),
  tag: path("M3.5 12.6V4.5a1 1 0 0 1 1-1h8.1l8 8-9.1 9.1z", circle(8, 8, 1.25)),
  ask: path("M4 5.5h16V16h-8l-4.5 3.5V16H4z", "M10.2 9a1.9 1.9 0 1 1 2.6 1.8c-.5.2-.8.6-.8 1.1", "M12 13.8h.01"),
  settings: path("M4 7h9M17 7h3M4 17h3M11 17h9", circle(15, 7, 2), circle(9, 17, 2)),
  help: path(circle(12, 12, 8.5), "M9.6 9.5a2.5 2.5 0 1 1 3.4 2.3c-.6.3-1 .8-1 1.4v.3", "M12 16.8h.01"),
  work: path(roundRect(4, 7, 16, 12, 1.5), "M9 7V5.5A1.5 1.5 0 0 1 10.5 4h3A1.5 1.5 0 0 1 15 5.5V7", "M4 12.5h16"),
  health: path(heart.d, "M7.5 11.5H10l1.2-2 1.6 4 1.2-2h2.5"),
  relationships: path(circle(8, 8, 2.5), circle(16, 8, 2.5), "M4 18a4 4 0 0 1 8 0M12 18a4 4 0 0 1 8 0"),
  finance: path("M4 7h14.5A1.5 1.5 0 0 1 20 8.5v9a1.5 1.5 0 0 1-1.5 1.5h-13A1.5 1.5 0 0 1 4 17.5z", "M4 7l11-3v3", "M16 13h.01"),
  knowledge: path("M12 6.5c-1.8-1.3-4.3-2-7.5-2v13c3.2 0 5.7.7 7.5 2 1.8-1.3 4.3-2 7.5-2v-13c-3.2 0-5.7.7-7.5 2z", "M12 6.5v13"),
  private: actionIcons.lock,
  misc: path(roundRect(4.5, 4.5, 15, 15, 2), circle(9, 12, 0.9), circle(15, 12, 0.9)),
  meeting: pair,
  call: handset,
  task: path(roundRect(4.5, 4.5, 15, 15, 2), "M8.5 12.5l2.5 2.5 4.5-5"),
  focus: target,
  break: path("M5 9h11v4.5a5 5 0 0 1-5 5h-1a5 5 0 0 1-5-5z", "M16 10h1.5a2.5 2.5 0 0 1 0 5H16", "M9 3.5v2.5M12.5 3.5v2.5"),
  phone: path(roundRect(7, 3, 10, 18, 2), "M11 17.5h2"),
  personal: heart,
  sleep: path(crescent.d, "M15 4h3.5L15 8h3.5"),
  away: path(circle(12, 12, 8), "M8 12h8"),
  untracked: { d: circle(12, 12, 8), dash: "3.2 2.8" },
} satisfies Record<string, Drawing>;
export type NavIconName = keyof typeof navIcons;

/** The area icons of the navigation set; any other area key draws `misc`. */
export const areaIconNames = ["work", "health", "relationships", "finance", "knowledge", "private", "misc"] as const;
export type AreaIconName = (typeof areaIconNames)[number];

export function areaIconName(key: string | null | undefined): AreaIconName {
  return (areaIconNames as readonly string[]).includes(key ?? "") ? (key as AreaIconName) : "misc";
}
