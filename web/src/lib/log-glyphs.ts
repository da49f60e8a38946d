// The log glyphs, drawn like the icon sets (see icons.ts), some from the navigation's drawings: only the log rows
// load them.
import { actionIcons, circle, roundRect, type IconSet } from "./icons.ts";
import { navIcons } from "./nav-icons.ts";

/** A part of a log glyph: a line, or a shape filled with the text colour (dots). */
export interface GlyphShape {
  d: string;
  filled?: boolean;
}

/** The log glyphs: 24-pixel line drawings of log types and areas, inside the tiles of log rows. */
export const logGlyphSet: IconSet = { size: 24, stroke: 1.6 };

const lines = (...parts: string[]): GlyphShape[] => [{ d: parts.join("") }];
const dot = (cx: number, cy: number, r: number): GlyphShape => ({ d: circle(cx, cy, r), filled: true });
const pencilBody = "M4 20l1-4.5L15.5 5a1.9 1.9 0 0 1 2.8 0l.7.7a1.9 1.9 0 0 1 0 2.8L8.5 19z";

export const logGlyphs = {
  clock: lines(circle(12, 12, 8), "M12 8v4l3 2"),
  pin: lines(navIcons.pin.d),
  tag: lines(navIcons.tag.d),
  more: [dot(6, 12, 1.3), dot(12, 12, 1.3), dot(18, 12, 1.3)],
  plus: lines("M12 5v14", "M5 12h14"),
  undo: lines("M9 14L4.5 9.5 9 5", "M4.5 9.5H15a4.5 4.5 0 0 1 0 9h-3"),
  edit: lines("M12 5.5H6A1.5 1.5 0 0 0 4.5 7v11A1.5 1.5 0 0 0 6 19.5h11a1.5 1.5 0 0 0 1.5-1.5v-6", "M10 14l.6-2.6L18 4a1.4 1.4 0 0 1 2 2l-7.4 7.4z"),
  trash: lines(actionIcons.trash.d),
  ask: lines(navIcons.ask.d),
  search: lines(circle(11, 11, 6), "M15.5 15.5L20 20"),
  filter: lines("M4 6h16l-6 7.5V19l-4-2v-3.5z"),
  screen: lines(roundRect(3.5, 4.5, 17, 11, 1.5), "M9 19.5h6M12 15.5v4"),
  laptop: lines(actionIcons.laptop.d),
  pencil: lines(pencilBody, "M13.5 7l3.5 3.5"),
  group: lines(navIcons.people.d),
  work: lines(navIcons.work.d),
  health: lines(navIcons.health.d),
  relationship: lines(navIcons.relationships.d),
  finance: lines(navIcons.finance.d),
  knowledge: lines(navIcons.knowledge.d),
  private: lines(actionIcons.lock.d),
  misc: [{ d: roundRect(4.5, 4.5, 15, 15, 2) }, dot(9, 12, 1.1), dot(15, 12, 1.1)],
  meeting: lines(navIcons.meetings.d),
  connection: lines("M9 7V3M15 7V3", "M7 7h10v4a5 5 0 0 1-10 0z", "M12 16v5"),
  project: lines(navIcons.project.d),
  task: lines(navIcons.task.d),
  call: lines(navIcons.call.d),
  calories: lines("M12 21a6 6 0 0 0 6-6c0-4-3-5.5-3.5-9.5-2 1.5-3 3.5-3 5.5-1-.5-1.7-1.5-2-2.5C8 10 6 12 6 15a6 6 0 0 0 6 6z"),
  diet: lines(circle(14, 12, 6), "M3.5 4v4a1.5 1.5 0 0 0 3 0V4M5 10v10"),
  workout: lines("M6.5 7.5v9M17.5 7.5v9M4 10v4M20 10v4M6.5 12h11"),
  running: lines(circle(14.5, 4.5, 1.75), "M8 20.5l3-5 3 2V21", "M6 11l3-3 4 1 2 3 3 1", "M11 15.5l1.5-5.5"),
  wellness: lines("M12 20c-4 0-7-3-7-7 4 0 7 3 7 7zm0 0c4 0 7-3 7-7-4 0-7 3-7 7z", "M12 20v-8", "M12 10c-1.6-1.6-1.6-4.4 0-6 1.6 1.6 1.6 4.4 0 6z"),
  weight: lines(roundRect(4, 4, 16, 16, 3), "M8.5 9.5a5 5 0 0 1 7 0L13 12h-2z"),
  height: lines("M12 3.5v17", "M9 6.5l3-3 3 3M9 17.5l3 3 3-3"),
  mood: [{ d: circle(12, 12, 8.5) + "M8.5 14a4 4 0 0 0 7 0" }, dot(9.5, 10, 0.9), dot(14.5, 10, 0.9)],
  spend: lines(roundRect(3, 6.5, 18, 11, 2), circle(12, 12, 2.5), "M6.5 9.5v5M17.5 9.5v5"),
  receipt: lines("M6 3.5h12v17l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5-2 1.5z", "M9 8h6M9 12h6M9 16h3"),
  savings: lines("M7 7h10", "M8 7V5h8v2", "M6.5 10a3 3 0 0 1 3-3h5a3 3 0 0 1 3 3v8.5a1.5 1.5 0 0 1-1.5 1.5h-8a1.5 1.5 0 0 1-1.5-1.5z", "M10 13.5h4"),
  payment: lines(roundRect(3, 5.5, 18, 13, 2), "M3 10h18", "M7 15h4"),
  lending: lines(circle(15, 6.5, 3), "M3 14h3l3-1.5h4a1.5 1.5 0 0 1 0 3h-3", "M6 19.5h8l6-4.5a1.5 1.5 0 0 0-2-2l-3 2"),
  chatgpt: lines("M12 3l7.5 4.5v9L12 21l-7.5-4.5v-9z", circle(12, 12, 3)),
  claude: lines("M12 3.5v17M4.6 7.75l14.8 8.5M4.6 16.25l14.8-8.5"),
  ai: lines(navIcons.sparkle.d),
  youtube: lines(roundRect(3, 6, 18, 12, 3.5), "M10.5 9.5v5l4-2.5z"),
  docs: lines("M6.5 3.5H14l4 4v13H6.5z", "M13.5 3.5V8H18", "M9 12.5h6M9 16h6"),
  tutorial: lines("M2.5 9L12 4.5 21.5 9 12 13.5z", "M6.5 11v4.5c1.5 1.5 3.5 2 5.5 2s4-.5 5.5-2V11", "M21.5 9v5"),
  reading: lines("M6 4h11a1 1 0 0 1 1 1v15H7a1 1 0 0 1-1-1z", "M6 17h12", "M10 4v6l1.5-1 1.5 1V4"),
  learning: lines("M9 18h6M10 21h4", "M12 3a6 6 0 0 0-3.5 10.9c.6.4 1 1.1 1 1.9v.2h5v-.2c0-.8.4-1.5 1-1.9A6 6 0 0 0 12 3z"),
  badhabit: lines(circle(12, 12, 8.5), "M6 6l12 12"),
  goal: lines(navIcons.goal.d),
  break: lines(navIcons.break.d),
  phoneaway: lines(roundRect(7, 3, 10, 18, 2), "M3.5 3.5l17 17"),
  journal: lines(navIcons.journal.d),
  commute: lines("M4.5 16v-4l2-5.5h11l2 5.5v4z", "M4.5 12h15", circle(8, 17.5, 1.75), circle(16, 17.5, 1.75)),
  errand: lines("M5.5 8h13l-1 12.5h-11z", "M9 8V6.5a3 3 0 0 1 6 0V8"),
  chevU: lines("M6 14.5l6-6 6 6"),
  lock: lines(actionIcons.lock.d),
  link: lines("M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1", "M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"),
  share: lines(circle(18, 6, 2.5), circle(6, 12, 2.5), circle(18, 18, 2.5), "M8.3 10.8l7.4-3.6M8.3 13.2l7.4 3.6"),
  bell: lines("M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z", "M10 20.5a2 2 0 0 0 4 0"),
  sparkle: lines(navIcons.sparkle.d),
  cc: lines(roundRect(3, 5.5, 18, 13, 2), "M10.5 10.2a2.5 2.5 0 1 0 0 3.6M17 10.2a2.5 2.5 0 1 0 0 3.6"),
} satisfies Record<string, GlyphShape[]>;
export type LogGlyphName = keyof typeof logGlyphs;
