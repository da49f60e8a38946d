// The two keys to the day views. The legend: what the lines, marks and kinds of time on a day mean, and what can be
// done where; from a day it names only what that day shows, from Help everything. The lanes key: each line and mark
// with its sentence, and the notes on lanes, zoom and colours.
import type { BlockType } from "../client/schemas/timeline.ts";
import { blockTypes, blockTypeWords } from "../lib/vocabulary.ts";
import { useMedia } from "./hooks.ts";
import { BlockGlyph } from "./icons.tsx";
import { Sheet, SheetFooter, SheetGroup, SheetRow, SheetRows } from "./sheet.tsx";

/** What a day shows, as far as the legend cares. */
export interface LegendDay {
  ink: boolean;
  pencil: boolean;
  /** A card is tied to a block of the day. */
  tied: boolean;
  moments: boolean;
  openPromise: boolean;
  today: boolean;
  laneBars: boolean;
  /** A card waits, so the mic is drawn outlined. */
  cardWaits: boolean;
  types: readonly BlockType[];
}

export type LegendMark = readonly [label: string, text: string];

/** The marks to explain: those the day shows, or every one for Help. */
export function legendMarks(day: LegendDay | "all"): LegendMark[] {
  const all = day === "all";
  const marks: [boolean, string, string][] = [
    [all || day.ink, "Solid:", " it happened, and it's confirmed."],
    [all || day.pencil, "Dashed:", " not yet. A plan, a meeting ahead, or QUV's guess waiting for you."],
    [all || day.tied, "A teal dot:", " the card at the bottom is about this stretch."],
    [all || day.moments, "A mark in the margin:", " a moment. A speech mark is something you said: an idea, a note, a promise. A cup or a smoke shows only if you count it."],
    [all || day.openPromise, "Ringed:", " a promise still open."],
    [all || day.today, "The teal line", " and its time: now."],
    [all || day.laneBars, "Slim bars at the side:", " your other lanes. Tap one to open it."],
    [true, "Ember", " shows only while QUV is listening."],
    [all || day.cardWaits, "An outlined mic:", " a card needs you first. The mic still works."],
  ];
  return marks.filter(([shown]) => shown).map(([, label, text]) => [label, text] as const);
}

/** The kinds of time to explain, in the usual order; untracked time is not a kind of its own. */
export function legendTypes(day: LegendDay | "all"): BlockType[] {
  const shown = day === "all" ? null : new Set(day.types);
  return blockTypes.filter((type) => type !== "untracked" && (shown === null || shown.has(type)));
}

const DOING = (touch: boolean): LegendMark[] => [
  ["Tap a block", "Change its type or project, or delete it."],
  [touch ? "Swipe the day" : "The arrows by the date", "See yesterday, or tomorrow's plans."],
  ["Tap the Now bar", "Stop it, or pause tracking everywhere. Pause is also in You → Tracking."],
  ["Tap the mic", "Say what you're doing. Hold it to type instead."],
  ["Undo", "On the note at the top, after every change."],
];

export const LEGEND_TITLE = "Reading your day";

export const KEY_TEXT = {
  title: LEGEND_TITLE,
  sub: "What the lines, colours and marks mean.",
  rows: [
    ["Solid", "Yours: something you said, or said looks right."],
    ["Dashed, with a wash", "QUV's guess, waiting for you to check it."],
    ["Dashed, empty", "A plan, or a meeting still ahead."],
    ["The now line", "Where the day is now."],
    ["What was it?", "Fifteen minutes or more that nothing explains. Tap it to say what it was."],
    ["A moment", "Something you said or counted at one time: a note, an idea, a chai."],
    ["The night, folded", "Last night's sleep, folded into the band at the top. Tap it to open it."],
  ],
  notes: [
    "Lanes: Main is what you did; your laptop and phone show what they saw; Plan is what you meant to do.",
    "Zoom: Whole day fits the day on the page; Hours shows more of each hour.",
    "Colours: each block takes the colour of its life area.",
  ],
  done: "Done",
} as const;

export function KeySheet({ open, onClose }: { open: boolean; onClose(): void }) {
  return (
    <Sheet
      open={open}
      onOpenChange={(next) => !next && onClose()}
      label={KEY_TEXT.title}
      title={KEY_TEXT.title}
      summary={KEY_TEXT.sub}
      footer={<SheetFooter primary={{ label: KEY_TEXT.done, onPress: onClose }} />}
    >
      <SheetRows list>
        {KEY_TEXT.rows.map(([label, text]) => (
          <SheetRow key={label} value={label} sub={text} wrap />
        ))}
      </SheetRows>
      {KEY_TEXT.notes.map((note) => (
        <p key={note} className="small muted">
          {note}
        </p>
      ))}
    </Sheet>
  );
}

export function LegendSheet({ open, day, onClose }: { open: boolean; day: LegendDay | "all"; onClose(): void }) {
  const touch = useMedia("(pointer: coarse)");
  const types = legendTypes(day);
  return (
    <Sheet
      open={open}
      onOpenChange={(value) => !value && onClose()}
      label={LEGEND_TITLE}
      title={LEGEND_TITLE}
      className="legend"
      footer={<SheetFooter primary={{ label: "Done", onPress: onClose }} />}
    >
      <ul className="legend__marks">
        {legendMarks(day).map(([label, text]) => (
          <li key={label} className="small">
            <strong>{label}</strong>
            {text}
          </li>
        ))}
      </ul>
      {types.length > 0 && (
        <SheetGroup label="Kinds of time">
          <ul className="legend__types">
            {types.map((type) => (
              <li key={type} className="small">
                <BlockGlyph type={type} size={14} /> {blockTypeWords[type].label}
              </li>
            ))}
          </ul>
        </SheetGroup>
      )}
      <SheetGroup label="What you can do, and where">
        <dl className="legend__doing">
          {DOING(touch).map(([where, what]) => (
            <div key={where} className="small">
              <dt>{where}</dt>
              <dd className="muted">{what}</dd>
            </div>
          ))}
        </dl>
      </SheetGroup>
    </Sheet>
  );
}
