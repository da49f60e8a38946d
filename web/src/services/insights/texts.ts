// The words of the weekly review: each kind of finding's say, sure, see, note and try lines, the tried and not-now
// lines, the new-area proposal's texts and the rows of the evidence behind a finding. Everything here is a pure
// function of the finding, the catalogue's names, the time zone and the current time.
import { addDays, clockTime, dayOf, parseDay, shortDayLabel, weekLabel } from "../../lib/time.ts";
import { factsOf, type FactsOf, type Insight, type InsightKind, type Range, type Review } from "./review.ts";

export const REPEAT_AFTER_WEEKS = 4;
export const USUAL_MIN_WEEKS = 2;
export const NEW_AREA_COLORS = ["#7A5193", "#A75A2A", "#5C6573", "#2F716B"] as const;
const PAIR_WINDOW_WEEKS = 56 / 7;
const BEFORE_SMOKE_WINDOW_MIN = 15;
const DAY_OFF_MAX_WORK_MIN = 30;
const MINUTE_MS = 60_000;

export interface Names {
  area(id: string | null | undefined): string | undefined;
  project(id: string | null | undefined): string | undefined;
  person(id: string | null | undefined): string | undefined;
  group(id: string | null | undefined): string | undefined;
}

export interface TextContext {
  names: Names;
  zone: string;
  now: number;
}

// ---- text forms ----

/** "45 m", "2 h", "2 h 5 m" over whole minutes (rounded); with `min`, a final " m" reads " min". */
export function duration(ms: number, min = false): string {
  const minutes = Math.round(Math.abs(ms) / MINUTE_MS);
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  const m = min ? "min" : "m";
  if (hours === 0) return `${rest} ${m}`;
  return rest === 0 ? `${hours} h` : `${hours} h ${rest} ${m}`;
}

/** A duration rounded to whole hours. */
export function hours(ms: number): string {
  return `${Math.round(ms / 3_600_000)} h`;
}

const half = (hour: number) => (hour % 24 < 12 ? "AM" : "PM");
const twelve = (hour: number) => ((hour + 11) % 12) + 1;

/** A minute of the day as a clock: "9:05 PM". */
export function minuteClock(minute: number): string {
  const whole = ((Math.round(minute) % 1440) + 1440) % 1440;
  const hour = Math.floor(whole / 60);
  return `${twelve(hour)}:${String(whole % 60).padStart(2, "0")} ${half(hour)}`;
}

/** An hour as a mark: "9 AM"; hour 24 reads "12 AM". */
export function hourMark(hour: number): string {
  return `${twelve(hour)} ${half(hour)}`;
}

const WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];

/** The full weekday name of a local day. */
export function weekdayOf(day: string): string {
  const { year, month, day: date } = parseDay(day);
  return WEEKDAYS[new Date(Date.UTC(year, month - 1, date)).getUTCDay()]!;
}

/** "tomorrow" for an instant on the day after today, else its weekday (today's too). */
export function whenWord(instant: number, now: number, zone: string): string {
  const day = dayOf(instant, zone);
  return day === addDays(dayOf(now, zone), 1) ? "tomorrow" : weekdayOf(day);
}

/** Both ends of a range, or one when they read alike. */
export function rangeText(range: Range, format: (value: number) => string, joiner = " – "): string {
  const [lo, hi] = [format(range.lo), format(range.hi)];
  return lo === hi ? lo : `${lo}${joiner}${hi}`;
}

/** A range of counts: "3", "3 or 4", "3 to 5". */
export function countRange(range: Range): string {
  const [lo, hi] = [Math.round(range.lo), Math.round(range.hi)];
  if (lo === hi) return String(lo);
  return hi === lo + 1 ? `${lo} or ${hi}` : `${lo} to ${hi}`;
}

const PLURALS: Record<string, string> = { stretch: "stretches" };

/** "1 day", "2 days", "2 stretches". */
export function counted(n: number, noun: string): string {
  return `${n} ${n === 1 ? noun : (PLURALS[noun] ?? `${noun}s`)}`;
}

const capital = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
const percent = (share: number) => `${Math.round(share * 100)}%`;
const moreOrLess = (outside: "more" | "less", more = "more", less = "less") => (outside === "more" ? more : less);

/** "9:05 AM, 9:40 AM and 2:00 PM". */
function joinedList(items: readonly string[]): string {
  if (items.length <= 1) return items[0] ?? "";
  return `${items.slice(0, -1).join(", ")} and ${items.at(-1)}`;
}

// ---- counted items ----

export type CountItem = "caffeine" | "smoke" | "chew" | "alcohol" | "water";
export const COUNT_ITEM_NAMES: Record<CountItem, string> = {
  caffeine: "Chai and coffee",
  smoke: "Smoking",
  chew: "Chewed tobacco",
  alcohol: "Drinks",
  water: "Water",
};
export const FIGURE_UNITS: Record<CountItem, string> = {
  caffeine: "cups a day",
  smoke: "a day",
  chew: "in the week",
  alcohol: "standard drinks",
  water: "glasses a day",
};
export const isCountItem = (item: string): item is CountItem => item in COUNT_ITEM_NAMES;

/** An amount with at most one decimal (whole for drinks and chewed tobacco). */
export function amountText(value: number, item: string): string {
  const whole = item === "alcohol" || item === "chew";
  return String(whole ? Math.round(value) : Math.round(value * 10) / 10);
}

/** A counted figure: one value, or its two ends joined by " to ", then its unit. */
export function figureText(figure: number | Range, item: string): string {
  const amount = typeof figure === "number" ? amountText(figure, item) : rangeText(figure, (value) => amountText(value, item), " to ");
  return isCountItem(item) ? `${amount} ${FIGURE_UNITS[item]}` : amount;
}

// ---- card texts ----

export interface CardTexts {
  say: string;
  sure: string;
  see: string;
  note: string | null;
  try: string | null;
}

/** The kinds whose try is a reminder: their tried line says it was set. */
const REMINDER_KINDS = new Set(["focus_breaks", "late_evenings", "phone_free_nights", "caffeine_night", "last_cup"]);
/** The kinds whose durations end in " min". */
const MIN_KINDS = new Set(["said_actual", "caffeine_night", "alcohol_night"]);

interface TryParts {
  when: string;
  at: string;
  length: string;
}

function tryParts(insight: Insight, context: TextContext): TryParts | null {
  const drafted = insight.try;
  if (!drafted) return null;
  const start = Date.parse(drafted.start_at);
  const end = Date.parse(drafted.end_at);
  if (!Number.isFinite(start)) return null;
  return {
    when: whenWord(start, context.now, context.zone),
    at: clockTime(start, context.zone),
    length: duration(Number.isFinite(end) ? end - start : 0, MIN_KINDS.has(insight.kind)),
  };
}

type KindTexts<K extends InsightKind> = (facts: FactsOf[K], insight: Insight, context: TextContext, drafted: TryParts | null) => CardTexts;

const nightTexts =
  <K extends "caffeine_night" | "alcohol_night">(kind: K): KindTexts<K> =>
  (facts, insight, _context, drafted) => {
  const difference = `${duration(facts.diff_ms, true)} ${facts.diff_ms < 0 ? "shorter" : "longer"}`;
  const [lo, hi] = [Math.abs(facts.lo_ms), Math.abs(facts.hi_ms)].sort((a, b) => a - b) as [number, number];
  const spread = `(${duration(lo, true)} to ${duration(hi, true)})`;
  const say =
    kind === "alcohol_night"
      ? `On ${counted(facts.with_days, "day")} with a drink, your phone-free night was ${difference} ${spread} than on ${facts.without_days} days you said none. Could be chance.`
      : `On ${counted(facts.with_days, "workday")} with chai or coffee after 4 PM, your phone-free night was ${difference} ${spread} than on ${facts.without_days} workdays without. Could be chance.`;
  const late = facts.also_late_days > 0 ? ` ${facts.also_late_days} of those ${facts.with_days} days also had work late in the evening.` : "";
  return {
    say,
    sure: `${facts.sure_word === "sure" ? "It held on later days too." : "Likely, not sure yet: it needs to hold on later days too."}${late}`,
    see: "See the days",
    note: nightNote(insight.evidence.length),
    try: drafted
      ? `Want to see for yourself? A “last chai” reminder, ${drafted.when} at ${drafted.at}. QUV says only whether the plan was kept.`
      : null,
  };
};

/** The foot of a night finding's evidence: the days shown. */
export function nightNote(days: number): string {
  return `Each row is a day of the last ${PAIR_WINDOW_WEEKS} weeks and that night’s phone-free time; ${days} days in all. A day with nothing logged is left out, never read as none.`;
}

const kindTexts: { [K in InsightKind]: KindTexts<K> | null } = {
  focus_start: (facts, insight, context, drafted) => {
    const time = minuteClock(facts.before_minute);
    let conflicts = "";
    if (facts.conflicts.length > 0) {
      const firstDay = dayOf(Date.parse(facts.conflicts[0]!.start_at), context.zone);
      const times = facts.conflicts
        .filter((entry) => dayOf(Date.parse(entry.start_at), context.zone) === firstDay)
        .map((entry) => clockTime(Date.parse(entry.start_at), context.zone));
      const weekday = weekdayOf(firstDay);
      conflicts = times.length === 1 ? ` ${weekday} has a meeting at ${times[0]}.` : ` ${weekday} has meetings at ${joinedList(times)}.`;
    }
    const later = insight.sure.of - insight.sure.hits;
    let note = "Each bar is that day's longest focus.";
    if (later > 0 && facts.late_ratio !== null) {
      const ratio = facts.late_ratio < 0.4 ? "less than half as long" : facts.late_ratio <= 0.6 ? "about half as long" : "shorter";
      note += ` On the ${counted(later, "day")} it began later, it was ${ratio}.`;
    }
    return {
      say: `Your best focus starts before ${time}.${conflicts}`,
      sure: `Your longest focus began before ${time} on ${insight.sure.hits} of your last ${insight.sure.of} workdays.`,
      see: "See the days",
      note,
      try: drafted ? `Keep your best hours for focus? QUV can plan ${drafted.length} of focus, ${drafted.when} at ${drafted.at}.` : null,
    };
  },
  focus_breaks: (facts, insight, _context, drafted) => {
    const { hits, of } = insight.sure;
    let early = "";
    if (facts.early > 0) {
      if (facts.early === hits) early = ", all in their first 10 minutes";
      else if (2 * facts.early > hits) early = ", most in their first 10 minutes";
      else early = `, ${facts.early} in their first 10 minutes`;
    }
    const usual = Math.round(facts.usual);
    return {
      say: `${facts.app} came up during ${hits} of your focus stretches last week${early}.`,
      sure: `${hits} of ${counted(of, "stretch")}${facts.early > 0 ? `, ${facts.early} of them within 10 minutes` : ""}. ${usual === 0 ? "Most weeks it doesn't." : `Most weeks it's about ${usual}.`}`,
      see: "See the stretches",
      note: "Each row is a focus stretch, and how far into it the app came up.",
      try: drafted ? `Mute ${facts.app} before your focus? QUV can remind you ${drafted.when} at ${drafted.at}.` : null,
    };
  },
  meeting_share: (facts, insight, _context, drafted) => ({
    say: `Meetings took ${percent(facts.share)} of your work time last week; your usual is ${percent(facts.usual_share)}.`,
    sure: `More than in ${insight.sure.hits} of your last ${counted(insight.sure.of, "week")}.`,
    see: "See the days",
    note: "Each row is a workday last week, and its meetings.",
    try: drafted ? `Keep a stretch free of meetings? QUV can plan ${drafted.length} of focus, ${drafted.when} at ${drafted.at}.` : null,
  }),
  said_actual: (facts, _insight, _context, drafted) => ({
    say: `Your “for ${duration(facts.said_ms, true)}” stretches ran ${duration(facts.avg_ms, true)} on average last week; ${facts.over} of ${facts.of} ran over.`,
    sure: `${facts.over} of ${facts.of} stretches. Only clear ends count: Done, Stop, or the next activity.`,
    see: "See the stretches",
    note: "Each row is a stretch you gave that length, and how long it ran.",
    try: drafted ? `Plan it as it runs? QUV can plan ${drafted.length} of focus, ${drafted.when} at ${drafted.at}.` : null,
  }),
  plans_kept: (facts) => ({
    say: `You did ${facts.done} of ${facts.of} plans last week. ${facts.title}: ${facts.title_done} of ${facts.title_of}.`,
    sure: "Done or not seen: a plan counts as done once your stretches cover more than half of it.",
    see: "See the plans",
    note: "A plan you did but didn’t log looks the same as one you skipped.",
    try: null,
  }),
  work_hours: (facts) => ({
    say: `You worked ${hours(facts.ms)} last week, ${moreOrLess(facts.outside)} than any of your last 4 weeks (${rangeText(facts.range, hours)})${facts.days_off === 0 ? ", with no full day off" : ""}.`,
    sure: `Outside all 4 earlier weeks.${facts.pencil_ms > 0 ? ` ${duration(facts.pencil_ms)} of it QUV guessed as Work, in pencil.` : ""}`,
    see: "See the weeks",
    note: `Different means outside all four weeks above it. A day off is a day with under ${DAY_OFF_MAX_WORK_MIN} minutes of work.`,
    try: null,
  }),
  late_evenings: (facts, _insight, _context, drafted) => ({
    say: `You worked after ${minuteClock(facts.late_after_minute)} on ${counted(facts.late, "evening")} last week; your last 4 weeks had ${countRange(facts.range)}.`,
    sure:
      facts.usual_end_minute === null
        ? "Outside all 4 earlier weeks."
        : `Outside all 4 earlier weeks. Your usual end, about ${minuteClock(facts.usual_end_minute)}, is learned from your own days.`,
    see: "See the evenings",
    note: "Your usual end is the middle of your workdays’ last work stretches, over 4 weeks.",
    try: drafted ? `A “Wrap up” reminder, ${drafted.when} at ${drafted.at}?` : null,
  }),
  phone_free_nights: (facts, _insight, _context, drafted) => ({
    say: `Your phone-free nights averaged ${duration(facts.avg_ms)} last week, ${facts.outside === "less" ? "shorter" : "longer"} than any of your last 4 weeks (${rangeText(facts.range, (ms) => duration(ms))}).`,
    sure: `${counted(facts.nights, "night")}. Phone-free runs from your last use of a device to your first; it isn’t sleep.`,
    see: "See the nights",
    note: "Each row runs from your last use of a device to your first the next morning.",
    try: drafted ? `A “Phone away” reminder, ${drafted.when} at ${drafted.at}?` : null,
  }),
  longest_pause: (facts, _insight, context) => ({
    say: `Your longest stretch at the computer without a 5-minute pause was ${duration(facts.longest_ms)}, on ${weekdayOf(dayOf(Date.parse(facts.from), context.zone))}: longer than any of your last 4 weeks.`,
    sure: `Their longest ran ${rangeText(facts.range, (ms) => duration(ms), " to ")}. Reading without typing can look like a pause, so a stretch may be longer.`,
    see: "See the stretches",
    note: "A pause is 5 minutes or more with no typing or mouse.",
    try: null,
  }),
  project_time: (facts, _insight, context, drafted) => {
    const name = context.names.project(facts.project_id) ?? "A project";
    return {
      say: `${name} took ${duration(facts.ms)} last week, ${moreOrLess(facts.outside)} than any of your last 4 weeks (${rangeText(facts.range, (ms) => duration(ms))}).`,
      sure: "Outside all 4 earlier weeks. Time without a project isn’t counted.",
      see: "See the weeks",
      note: null,
      try: drafted ? `${drafted.length} for ${name}? QUV can plan it ${drafted.when} at ${drafted.at}.` : null,
    };
  },
  group_time: (facts, _insight, context) => ({
    say: `Time with ${context.names.group(facts.group_id) ?? "a group"}: ${duration(facts.ms)} last week, ${moreOrLess(facts.outside)} than any of your last 4 weeks (${rangeText(facts.range, (ms) => duration(ms))}).`,
    sure: "Only time you logged with two or more of them. Calls and visits you didn’t mention aren’t seen.",
    see: "See the weeks",
    note: null,
    try: null,
  }),
  caffeine_night: nightTexts("caffeine_night"),
  alcohol_night: nightTexts("alcohol_night"),
  last_cup: (facts, _insight, _context, drafted) => ({
    say: `Your last cup of the day came at ${minuteClock(facts.minute)} on average last week, later than any of your last 4 weeks (${rangeText(facts.range, minuteClock)}).`,
    sure: `Outside all 4 earlier weeks. ${facts.days} of 7 days counted: a day with nothing logged is left out, not read as none.`,
    see: "See the days",
    note: "Each row is that day’s last cup of chai or coffee.",
    try: drafted ? `A “Last cup?” note, ${drafted.when} at ${drafted.at}?` : null,
  }),
  before_smoke: (facts, insight) => {
    const tops: Record<string, string> = { caffeine: "chai or coffee", meeting: "a meeting", break: "a break" };
    return {
      say: `Last week, ${facts.after_caffeine} of your ${facts.n} cigarettes came within ${BEFORE_SMOKE_WINDOW_MIN} minutes after chai or coffee, and ${facts.after_meeting} right after a meeting.`,
      sure: `After ${tops[facts.top] ?? facts.top} was the most common on ${insight.sure.hits} of ${insight.sure.of} days. Could be chance: QUV sees what came before, not why.`,
      see: "See the days",
      note: "Each row is a day you counted, and its cigarettes. One can follow two things.",
      try: null,
    };
  },
  count_range: (facts) => {
    const name = isCountItem(facts.item) ? COUNT_ITEM_NAMES[facts.item] : facts.item;
    return {
      say: `${name}: ${figureText(facts.figure, facts.item)} last week, ${moreOrLess(facts.outside, "more", "fewer")} than any of your last 4 weeks (${rangeText(facts.range, (value) => amountText(value, facts.item))}).`,
      sure: "Outside all 4 earlier weeks. Only days you logged count: none is a zero, nothing logged is a gap.",
      see: "See the weeks",
      note: "Health facts from your own days, not medical advice.",
      try: null,
    };
  },
  new_area: null,
};

/** The texts of a finding's card; null when the finding has no card (no facts, an unknown kind, a new area). */
export function cardTexts(insight: Insight, context: TextContext): CardTexts | null {
  const kind = insight.kind as InsightKind;
  const texts = kindTexts[kind] as KindTexts<InsightKind> | null | undefined;
  if (!texts) return null;
  const facts = factsOf(insight, kind);
  if (facts === null) return null;
  return texts(facts, insight, context, tryParts(insight, context));
}

/** Whether a finding has a review card: a kind with texts, and facts that pass their check. */
export function hasCard(insight: Insight): boolean {
  const kind = insight.kind as InsightKind;
  return Boolean(kindTexts[kind]) && factsOf(insight, kind) !== null;
}

/** The line of a finding that was tried: a reminder set, or a plan made. */
export function triedLine(insight: Insight, context: TextContext): string | null {
  const drafted = tryParts(insight, context);
  if (!drafted || !insight.try) return null;
  const title = insight.try.title;
  return REMINDER_KINDS.has(insight.kind)
    ? `Set: “${title}”, ${drafted.when} at ${drafted.at}.`
    : `Planned for ${drafted.when}, ${drafted.at}: “${title}”.`;
}

const TOPICS: Record<string, string> = {
  said_actual: "said vs actual time",
  plans_kept: "plans kept",
  focus_start: "your best focus hours",
  focus_breaks: "what came up during focus",
  work_hours: "work hours and days off",
  late_evenings: "evenings worked late",
  phone_free_nights: "phone-free nights",
  meeting_share: "time in meetings",
  longest_pause: "the longest stretch without a pause",
  project_time: "where project time went",
  group_time: "time with your groups",
  caffeine_night: "late caffeine and that night",
  last_cup: "the last cup of the day",
  before_smoke: "what came before a cigarette",
  alcohol_night: "drinks and that night",
  count_range: "what you count",
  new_area: "a new area",
};

/** The line of a finding put off: when it may come up again. */
export function notNowLine(kind: string, weekStart: string): string {
  const again = shortDayLabel(addDays(weekStart, 7 * (REPEAT_AFTER_WEEKS + 1)));
  return `Not now. ${capital(TOPICS[kind] ?? "this")} won't come up again before ${again}.`;
}

// ---- the new-area proposal ----

export interface NewAreaTexts {
  name: string;
  say: string;
  sure: string;
  create: string;
  keep: string;
  /** The area the stretches are in now, when the catalogue knows it. */
  areaName: string | null;
}

export function newAreaTexts(insight: Insight, names: Names): NewAreaTexts | null {
  const facts = factsOf(insight, "new_area");
  if (!facts) return null;
  const name = facts.theme.label;
  const area = facts.area_id === null ? null : (names.area(facts.area_id) ?? "its area");
  const { hits, of } = insight.sure;
  let sure: string;
  if (area === null) sure = `${counted(of, "stretch")}, none confirmed yet.`;
  else if (hits === of) sure = `${counted(of, "stretch")}, all in ${area} now.`;
  else sure = `${counted(of, "stretch")}, ${hits} in ${area} now.`;
  return {
    name,
    say: `Make a new area, ${name}, for these ${duration(facts.ms)} over two weeks?`,
    sure,
    create: `Create ${name}`,
    keep: area === null ? "Keep them where they are" : `Keep in ${area}`,
    areaName: facts.area_id === null ? null : (names.area(facts.area_id) ?? null),
  };
}

/** The colour a new area gets: by the number of the user's own areas. */
export function newAreaColor(ownAreas: number): string {
  return NEW_AREA_COLORS[((ownAreas % NEW_AREA_COLORS.length) + NEW_AREA_COLORS.length) % NEW_AREA_COLORS.length]!;
}

// ---- evidence ----

export interface EvidenceLine {
  key: string;
  day: string;
  what: string | null;
  value: string | null;
  hit: boolean;
  /** The row as a screen reader hears it. */
  label: string;
  /** A bar on the time axis: where it starts and how wide it is, both 0 to 1. */
  bar?: { from: number; width: number };
}

export interface EvidenceAxis {
  firstHour: number;
  lastHour: number;
  /** Where the line of `before_minute` sits, 0 to 1, and its tick's label. */
  marker: { at: number; label: string };
  endLabel: string;
}

export interface EvidenceView {
  rows: EvidenceLine[];
  note: string | null;
  axis: EvidenceAxis | null;
}

const WEEKLY_KINDS = new Set(["work_hours", "project_time", "group_time", "longest_pause", "count_range"]);
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

function weekRowDay(date: string, lastDate: string): string {
  if (date === lastDate) return "Last week";
  const { month, day } = parseDay(date);
  return `Wk of ${day} ${MONTHS[month - 1]}`;
}

const minuteOfDay = (instant: number, zone: string) => {
  const [hour, minute] = new Intl.DateTimeFormat("en-GB", { timeZone: zone, hour: "2-digit", minute: "2-digit", hourCycle: "h23" })
    .format(instant)
    .split(":")
    .map(Number) as [number, number];
  return hour * 60 + minute;
};

/** The evidence list behind a finding, with the time axis of a focus start. */
export function evidenceView(insight: Insight, context: TextContext): EvidenceView {
  const { zone } = context;
  const kind = insight.kind;
  const min = MIN_KINDS.has(kind);
  const rows = insight.evidence;
  const lastDate = rows.at(-1)?.date ?? "";
  const startClock = (row: (typeof rows)[number]) => (row.start_at ? clockTime(Date.parse(row.start_at), zone) : null);
  const ms = (row: (typeof rows)[number]) => (row.ms === null ? null : duration(row.ms, min));
  const joined = (...parts: (string | null)[]) => parts.filter((part): part is string => Boolean(part)).join(", ") || null;

  let axis: EvidenceAxis | null = null;
  let place: ((minute: number) => number) | null = null;
  const focus = kind === "focus_start" ? factsOf(insight, "focus_start") : null;
  if (focus) {
    const starts = rows.filter((row) => row.start_at).map((row) => minuteOfDay(Date.parse(row.start_at!), zone));
    const ends = rows.filter((row) => row.start_at).map((row) => minuteOfDay(Date.parse(row.start_at!), zone) + (row.ms ?? 0) / MINUTE_MS);
    const firstHour = Math.min(8, Math.floor(focus.before_minute / 60), ...starts.map((minute) => Math.floor(minute / 60)));
    const lastHour = Math.min(24, Math.max(18, ...ends.map((minute) => Math.ceil(minute / 60))));
    const length = (lastHour - firstHour) * 60;
    place = (minute) => Math.min(1, Math.max(0, (minute - firstHour * 60) / length));
    axis = { firstHour, lastHour, marker: { at: place(focus.before_minute), label: hourMark(Math.floor(focus.before_minute / 60)) }, endLabel: hourMark(lastHour) };
  }

  const lines = rows.map((row, index): EvidenceLine => {
    const day = WEEKLY_KINDS.has(kind) ? weekRowDay(row.date, lastDate) : shortDayLabel(row.date);
    let what: string | null = null;
    let value: string | null = null;
    let spoken: string | null = null;
    let bar: EvidenceLine["bar"];
    switch (kind) {
      case "focus_start":
        if (row.start_at && place && axis) {
          const start = minuteOfDay(Date.parse(row.start_at), zone);
          const from = place(start);
          const width = Math.min(1 - from, (row.ms ?? 0) / MINUTE_MS / ((axis.lastHour - axis.firstHour) * 60));
          bar = { from, width };
          value = startClock(row);
          spoken = joined(`from ${value}`, ms(row));
        }
        break;
      case "focus_breaks":
        what = joined(row.title, startClock(row));
        value = row.after_ms === null ? null : `${duration(row.after_ms)} in`;
        break;
      case "meeting_share":
      case "new_area":
        what = row.title;
        value = ms(row);
        break;
      case "said_actual":
        what = joined(row.title, startClock(row));
        value = row.ms === null ? null : `ran ${ms(row)}`;
        break;
      case "plans_kept":
        what = joined(row.title, startClock(row));
        value = row.hit ? "not seen" : "done";
        break;
      case "work_hours":
        value = row.ms === null ? null : hours(row.ms);
        break;
      case "project_time":
      case "group_time":
      case "longest_pause":
        value = ms(row);
        break;
      case "count_range": {
        const facts = factsOf(insight, "count_range");
        const item = facts?.item ?? "";
        value = row.amount ? `${rangeText(row.amount, (amount) => amountText(amount, item), " to ")}${isCountItem(item) ? ` ${FIGURE_UNITS[item]}` : ""}` : "Nothing logged";
        break;
      }
      case "late_evenings":
        what = row.title;
        value = row.value === undefined ? null : `until ${minuteClock(row.value % 1440)}`;
        break;
      case "phone_free_nights":
        what = startClock(row);
        value = ms(row);
        break;
      case "caffeine_night":
      case "alcohol_night":
        what = row.hit ? "with" : "without";
        value = ms(row);
        break;
      case "last_cup":
        value = row.value === undefined ? "Nothing logged" : minuteClock(row.value % 1440);
        break;
      case "before_smoke":
        value = row.value === undefined ? null : counted(Math.round(row.value), "cigarette");
        break;
    }
    const parts = spoken !== null ? [spoken] : [what, value].filter((part): part is string => Boolean(part));
    return {
      key: `${row.date}-${index}`,
      day,
      what,
      value,
      hit: row.hit,
      label: `${day}: ${parts.join(", ")}`,
      ...(bar ? { bar } : {}),
    };
  });

  const texts = kind === "new_area" ? null : cardTexts(insight, context);
  const note = kind === "caffeine_night" || kind === "alcohol_night" ? nightNote(lines.length) : (texts?.note ?? null);
  return { rows: lines, note, axis };
}

/** The line under "Monday's review": when it was written and from which week. */
export function reviewSubLine(review: Pick<Review, "week_start" | "written_at"> | null, zone: string): string {
  if (!review?.written_at || !review.week_start) return "Written on Monday, from your own last few weeks.";
  const written = shortDayLabel(dayOf(Date.parse(review.written_at), zone));
  return `Written ${written}, from ${weekLabel(addDays(review.week_start, -7))} against your own earlier weeks.`;
}
