// The words and scales of the figures the insights screen lays out: the week in numbers against the last 4 weeks,
// the health cards, the day's counts, focus and meetings, and the sheet of one counted item. Pure functions of the
// figures the service sums, the catalogue's names and the time zone.
import { nameList } from "../../lib/labels.ts";
import { clockTime, dayOf, shortDayLabel, spentDuration } from "../../lib/time.ts";
import type { DayHealth, Pattern, WeekCount, WeekFigures, WeekFocus, WeekHealth, WeekNumbers } from "./figures.ts";
import type { Range } from "./review.ts";
import { COUNT_ITEM_NAMES, amountText, counted, duration, figureText, isCountItem, minuteClock, rangeText, weekdayOf, type Names } from "./texts.ts";

const HOUR_MS = 3_600_000;
const MINUTE_MS = 60_000;
export const RANGE_DAYS = 28;
export const WORK_WEEK_MS = 55 * HOUR_MS;
export const NIGHT_MS = 7 * HOUR_MS;
export const WORKOUT_WEEK_MS = 150 * MINUTE_MS;
export const CAFFEINE_EFSA_MG = 400;
export const CAFFEINE_ICMR_MG = 300;
const PATTERN_DAYS = 10;
const PATTERN_MIN_DAYS = 6;
const DAY_OFF_MAX_WORK_MIN = 30;
const BEFORE_SMOKE_WINDOW_MIN = 15;

/** A number with one decimal at most. */
const oneDecimal = (value: number) => String(Math.round(value * 10) / 10);
const tens = (value: number) => String(Math.round(value / 10) * 10);
const percent = (share: number) => `${Math.round(share * 100)}`;

/** "2", or "2 to 3": an amount or a range of amounts, each with one decimal at most. */
export function amountRange(amount: number | Range, format: (value: number) => string = oneDecimal): string {
  return typeof amount === "number" ? format(amount) : rangeText(amount, format, " to ");
}

const upper = (amount: number | Range) => (typeof amount === "number" ? amount : amount.hi);

// ---- the range strip ----

export interface Strip {
  /** The band of the last 4 weeks, 0 to 1 of the scale. */
  band: { from: number; to: number } | null;
  /** This week's value: a dot (from = to) or a span when the value is a range. */
  value: { from: number; to: number };
  guide: number | null;
  label: string;
}

/** The strip of a figure: the scale runs to 1.14 × the largest of the value, the range's top and the guideline. */
export function rangeStrip(
  value: number | Range,
  range: Range | null,
  guideline: number | null,
  format: (value: number) => string,
  thisWeek: boolean,
): Strip {
  const top = Math.max(upper(value), range?.hi ?? 0, guideline ?? 0);
  const scale = top > 0 ? top * 1.14 : 1;
  const at = (amount: number) => Math.min(1, Math.max(0, amount / scale));
  const [lo, hi] = typeof value === "number" ? [value, value] : [value.lo, value.hi];
  const parts = [`${thisWeek ? "This week" : "Last week"} ${typeof value === "number" ? format(value) : rangeText(value, format, " to ")}`];
  if (range) parts.push(`your last 4 weeks ${rangeText(range, format, " to ")}`);
  if (guideline !== null) parts.push(`the guideline ${format(guideline)}`);
  return {
    band: range ? { from: at(range.lo), to: at(range.hi) } : null,
    value: { from: at(lo), to: at(hi) },
    guide: guideline === null ? null : at(guideline),
    label: parts.join("; "),
  };
}

/** How a figure is compared: counts are more or fewer, amounts more or less, lengths longer or shorter, times later or earlier. */
export type Measure = "count" | "amount" | "length" | "time";
const COMPARE_WORDS: Record<Measure, [string, string]> = {
  count: ["More than", "Fewer than"],
  amount: ["More than", "Less than"],
  length: ["Longer than", "Shorter than"],
  time: ["Later than", "Earlier than"],
};

/** Against the last 4 weeks: outside all of them, or where they ran. */
export function compareLine(value: number, range: Range, measure: Measure, format: (value: number) => string): string {
  const shown = rangeText(range, format, " to ");
  if (value > range.hi) return `${COMPARE_WORDS[measure][0]} any of your last 4 weeks (${shown}).`;
  if (value < range.lo) return `${COMPARE_WORDS[measure][1]} any of your last 4 weeks (${shown}).`;
  return `Your last 4 weeks: ${shown}.`;
}

// ---- rows of the cards ----

export interface FigureRow {
  key: string;
  label: string;
  value: string;
  strip: Strip | null;
  subs: string[];
  guide: string | null;
  /** A row that opens: a group's or project's page, or a counted item's sheet. */
  opens?: { kind: "group" | "project"; id: string } | { kind: "count"; item: string };
  /** A progress bar filled to this share, for the patterns still gathering days. */
  progress?: number;
  /** Bars under the row, each with its share. */
  bars?: { label: string; value: string; fill: number }[];
}

export interface FigureCard {
  title: string;
  rows: FigureRow[];
}

interface RowSpec {
  key: string;
  label: string;
  value: number;
  range: Range | null;
  measure: Measure;
  format(value: number): string;
  guideline?: number;
  subs?: (string | null | false)[];
  guide?: string;
  opens?: FigureRow["opens"];
  shown?: string;
}

function row(spec: RowSpec, thisWeek: boolean): FigureRow {
  const compare = spec.range ? compareLine(spec.value, spec.range, spec.measure, spec.format) : null;
  return {
    key: spec.key,
    label: spec.label,
    value: spec.shown ?? spec.format(spec.value),
    strip: spec.range || spec.guideline !== undefined ? rangeStrip(spec.value, spec.range, spec.guideline ?? null, spec.format, thisWeek) : null,
    subs: [...(spec.subs ?? []).filter((line): line is string => Boolean(line)), ...(compare ? [compare] : [])],
    guide: spec.guide ?? null,
    ...(spec.opens ? { opens: spec.opens } : {}),
  };
}

const ms = (value: number) => duration(value);
const whole = (value: number) => String(Math.round(value));

/** The cards of the week in numbers. Ranges are left out until the user has 4 weeks of days. */
export function numbersCards(numbers: WeekNumbers, names: Names, thisWeek: boolean, haveUsual: boolean): FigureCard[] {
  const range = (value: Range | null) => (haveUsual ? value : null);
  const work: FigureRow[] = [];
  if (numbers.work) {
    work.push(
      row(
        {
          key: "work",
          label: "Work",
          value: numbers.work.value,
          range: range(numbers.work.range),
          measure: "amount",
          format: ms,
          guideline: WORK_WEEK_MS,
          guide: "55 h a week: the line WHO and the ILO studied.",
          subs: [numbers.work.pencilMs > 0 && `${duration(numbers.work.pencilMs)} of it QUV guessed as Work, in pencil.`],
        },
        thisWeek,
      ),
    );
  }
  if (numbers.daysOff) {
    const { value, range: r } = numbers.daysOff;
    work.push(row({ key: "days-off", label: "Full days off", value, range: range(r), measure: "count", format: whole, subs: [`Days with under ${DAY_OFF_MAX_WORK_MIN} min of work.`] }, thisWeek));
  }
  if (numbers.evenings) {
    const { value, range: r, usualEndMinute, afterMinute } = numbers.evenings;
    work.push(
      row(
        {
          key: "evenings",
          label: `Evenings after ${minuteClock(afterMinute)}`,
          value,
          range: range(r),
          measure: "count",
          format: whole,
          subs: [
            usualEndMinute === null
              ? "QUV learns your usual end of work from 4 weeks of your days; until then, late means after 9:30 PM."
              : `Your usual end, about ${minuteClock(usualEndMinute)}, is learned from your days.`,
          ],
        },
        thisWeek,
      ),
    );
  }
  if (numbers.meetings) {
    const { value, range: r, usualShare, longestFreeMs } = numbers.meetings;
    work.push(
      row(
        {
          key: "meetings",
          label: "Meetings",
          value,
          range: range(r),
          measure: "amount",
          format: (share) => `${percent(share)}%`,
          shown: `${percent(value)}% of work`,
          subs: [usualShare !== null && `Usually ${percent(usualShare)}%.`, longestFreeMs !== null && `Longest stretch without one on a workday: ${duration(longestFreeMs)}.`],
        },
        thisWeek,
      ),
    );
  }

  const focus: FigureRow[] = [];
  if (numbers.longestFocus) {
    const { value, range: r, usualStartMinute } = numbers.longestFocus;
    focus.push(
      row(
        {
          key: "longest-focus",
          label: "Longest focus",
          value,
          range: range(r),
          measure: "length",
          format: ms,
          subs: [
            usualStartMinute === null
              ? `QUV learns when your longest focus usually begins after ${PATTERN_MIN_DAYS} workdays.`
              : `Your longest focus usually begins around ${minuteClock(usualStartMinute)}.`,
          ],
        },
        thisWeek,
      ),
    );
  }
  if (numbers.focusApp) {
    const { value, range: r, app, of } = numbers.focusApp;
    focus.push(
      row(
        { key: "focus-app", label: `${app} came up during`, value, range: range(r), measure: "count", format: whole, shown: `${whole(value)} of ${whole(of)}`, subs: ["Focus stretches of 25 min or more."] },
        thisWeek,
      ),
    );
  }
  if (numbers.said) {
    const { value, range: r, saidMs, over, of } = numbers.said;
    const format = (amount: number) => duration(amount, true);
    focus.push(
      row(
        {
          key: "said",
          label: `“For ${format(saidMs)}” ran`,
          value,
          range: range(r),
          measure: "length",
          format,
          subs: [`On average; ${over} of ${of} ran over. Only clear ends count.`],
        },
        thisWeek,
      ),
    );
  }
  if (numbers.plans) {
    const { done, of, titles } = numbers.plans;
    focus.push({
      key: "plans",
      label: "Plans",
      value: `${done} of ${of}`,
      strip: null,
      subs: ["Done or not seen.", ...titles.map((entry) => `${entry.title}: ${entry.done} of ${entry.of}.`)],
      guide: null,
    });
  }

  const people: FigureRow[] = [];
  for (const group of numbers.groups) {
    people.push(
      row(
        {
          key: `group-${group.id}`,
          label: names.group(group.id) ?? group.name ?? "A group",
          value: group.value,
          range: range(group.range),
          measure: "amount",
          format: ms,
          shown: group.value > 0 ? ms(group.value) : "None",
          subs: ["Time you logged with two or more of them."],
          opens: { kind: "group", id: group.id },
        },
        thisWeek,
      ),
    );
  }
  for (const project of numbers.projects) {
    people.push(
      row(
        {
          key: `project-${project.id}`,
          label: names.project(project.id) ?? "A project",
          value: project.value,
          range: range(project.range),
          measure: "amount",
          format: ms,
          shown: project.value > 0 ? ms(project.value) : "None",
          opens: { kind: "project", id: project.id },
        },
        thisWeek,
      ),
    );
  }
  if (numbers.calls) {
    const { value, range: r, topPersonId } = numbers.calls;
    const top = topPersonId ? names.person(topPersonId) : undefined;
    people.push(
      row(
        {
          key: "calls",
          label: "Calls",
          value,
          range: range(r),
          measure: "count",
          format: whole,
          shown: counted(Math.round(value), "call"),
          subs: [`${duration(numbers.calls.ms)} in all.${top ? ` Most with ${top}.` : ""}`],
        },
        thisWeek,
      ),
    );
  }
  return [
    { title: "Work", rows: work },
    { title: "Focus and plans", rows: focus },
    { title: "People and projects", rows: people },
  ].filter((card) => card.rows.length > 0);
}

/** The line under the numbers' title, and the note that stands in for the band before there are 4 weeks. */
export function numbersHeader(week: Pick<WeekFigures, "soFar" | "historyDays">, label: string): { title: string; sub: string; noUsual: string | null } {
  return {
    title: week.soFar ? "This week in numbers" : "Last week in numbers",
    sub: `${label}${week.soFar ? ", so far" : ""}. Plain numbers, never pushed.`,
    noUsual:
      week.historyDays < RANGE_DAYS
        ? `No usual yet: ${Math.max(0, Math.round(week.historyDays))} of ${RANGE_DAYS} days. QUV calls something unusual only against your own last 4 weeks.`
        : null,
  };
}

// ---- what the user counts ----

const AMOUNT_WORDS: Record<string, [string, string]> = {
  caffeine: ["cup", "cups"],
  smoke: ["cigarette or bidi", "cigarettes and bidis"],
  chew: ["pinch or pouch", "pinches and pouches"],
  alcohol: ["standard drink", "standard drinks"],
  water: ["glass", "glasses"],
};

/** An item's amount in words: "1 cup", "2 to 3 cigarettes and bidis"; "None" for nothing. */
export function amountWords(item: string, amount: number | Range): string {
  if (upper(amount) === 0) return "None";
  const words = AMOUNT_WORDS[item];
  const shown = amountRange(amount);
  return words ? `${shown} ${upper(amount) === 1 ? words[0] : words[1]}` : shown;
}

export const countName = (item: string) => (isCountItem(item) ? COUNT_ITEM_NAMES[item] : item);

/** The unit of a count on the day: cups and glasses are named, the rest are plain numbers. */
function dayUnit(item: string, amount: number | Range): string {
  const many = upper(amount) !== 1;
  if (item === "caffeine") return many ? " cups" : " cup";
  if (item === "water") return many ? " glasses" : " glass";
  return "";
}

const USUAL_UNITS: Record<string, string> = {
  caffeine: "cups a day",
  smoke: "a day",
  chew: "a week",
  alcohol: "standard drinks a week",
  water: "glasses a day",
};

export interface DayCounts {
  rows: FigureRow[];
  notLogged: string | null;
}

/** The day's counts: one row per counted item, then calories, workouts and the last food before sleep. */
export function dayCountRows(health: DayHealth, zone: string): DayCounts {
  const time = (at: string) => clockTime(Date.parse(at), zone);
  const rows: FigureRow[] = health.counts.map((count) => {
    const subs: string[] = [];
    if (count.firstAt && (!count.lastAt || count.lastAt === count.firstAt)) subs.push(`At ${time(count.firstAt)}`);
    else if (count.firstAt && count.lastAt) subs.push(`First at ${time(count.firstAt)}, last at ${time(count.lastAt)}.`);
    if (count.mg && count.item === "caffeine") subs.push(`About ${amountRange(count.mg, tens)} mg so far.`);
    if (count.nicotineMg) subs.push(`About ${amountRange(count.nicotineMg)} mg of nicotine so far, QUV's estimate.`);
    if (count.usual) subs.push(`Your last 4 weeks: ${amountRange(count.usual)} ${USUAL_UNITS[count.item] ?? ""}`.trimEnd() + ".");
    return {
      key: `count-${count.item}`,
      label: countName(count.item),
      value: upper(count.amount) === 0 ? "None" : `${amountRange(count.amount)}${dayUnit(count.item, count.amount)}`,
      strip: null,
      subs,
      guide: null,
    };
  });
  if (health.calories) {
    const { range, own, logs } = health.calories;
    rows.push({
      key: "calories",
      label: "Calories",
      value: `About ${amountRange(range, tens)} kcal`,
      strip: null,
      subs: [`${own ? "QUV's estimate and your own figures" : "QUV's estimate"}, from ${counted(logs, "log")} of food so far.`],
      guide: null,
    });
  }
  if (health.workouts) {
    const { ms: spent, count } = health.workouts;
    rows.push({
      key: "workouts",
      label: "Workouts this week",
      value: duration(spent),
      strip: null,
      subs: [count > 0 ? `${counted(count, "workout")} from Health Connect.` : "None from Health Connect yet."],
      guide: `150 min a week: the WHO’s guideline for adults. ${spent >= WORKOUT_WEEK_MS ? "Reached." : `${duration(WORKOUT_WEEK_MS - spent)} to go.`}`,
      progress: Math.min(1, spent / WORKOUT_WEEK_MS),
    });
  }
  if (health.lastFood) {
    const { foodAt, sleepAt, lastNight } = health.lastFood;
    rows.push({
      key: "last-food",
      label: lastNight ? "Last food to sleep, last night" : "Last food to sleep",
      value: duration(Date.parse(sleepAt) - Date.parse(foodAt)),
      strip: null,
      subs: [`Last food logged ended ${time(foodAt)}; sleep began ${time(sleepAt)}.`],
      guide: null,
    });
  }
  const notLogged = health.notLogged.length > 0 ? `Nothing logged yet today: ${nameList(health.notLogged.map(countName))}.` : null;
  return { rows, notLogged };
}

/** The week's figure of an item: its amount in its unit, "None" when zero, or nothing logged. */
export function weekFigureText(count: Pick<WeekCount, "item" | "figure">): string {
  if (count.figure === null) return "Nothing logged";
  if (upper(count.figure) === 0) return "None";
  return figureText(count.figure, count.item);
}

function countSubs(count: WeekCount): string[] {
  switch (count.item) {
    case "caffeine":
      return [
        count.mg && `About ${amountRange(count.mg, tens)} mg of caffeine a day.`,
        count.lastCupMinute !== null && `The last cup at ${minuteClock(count.lastCupMinute)} on average.`,
      ].filter((line): line is string => Boolean(line));
    case "smoke":
      return count.cigarettes !== null || count.bidis !== null ? [`Cigarettes: ${count.cigarettes ?? 0}; bidis: ${count.bidis ?? 0}, in the week.`] : [];
    case "alcohol":
      if (count.kinds.length > 0 && count.days > 0) return [`From ${nameList(count.kinds.map((kind) => kind.name.toLowerCase()))}, on ${counted(count.days, "day")}.`];
      if (count.noneDays > 0) return [`You said none on ${counted(count.noneDays, "day")}.`];
      return ["Nothing logged."];
    default:
      return [`On ${counted(count.days, "counted day")}.`];
  }
}

const PATTERN_TITLES: Record<Pattern["kind"], string> = {
  caffeine: "Chai or coffee after 4 PM and that night",
  alcohol: "Drinks and that night",
  smoke: "Smoking and that night",
};

function patternRow(pattern: Pattern): FigureRow {
  const { kind, need, withDays, withoutDays, diffMs } = pattern;
  if (diffMs === null) {
    const without = Math.min(withoutDays, need);
    const gathering: Record<Pattern["kind"], string> = {
      caffeine: `QUV says something once there are ${need} workdays with chai or coffee after 4 PM and ${need} without. Without: ${without} of ${need}.`,
      alcohol: `QUV sets drinks beside that night once there are ${need} days with a drink and ${need} you said none, within 8 weeks. Days you said none: ${without} of ${need}.`,
      smoke: `QUV sets smoking beside that night once there are ${need} workdays you smoked and ${need} you said none, within 8 weeks. Days you said none: ${without} of ${need}.`,
    };
    const done = Math.min(withDays, need);
    return { key: `pattern-${kind}`, label: PATTERN_TITLES[kind], value: `${done} of ${need} days`, strip: null, subs: [gathering[kind]], guide: null, progress: done / need };
  }
  const [lo, hi] = [Math.abs(pattern.loMs), Math.abs(pattern.hiMs)].sort((a, b) => a - b) as [number, number];
  return {
    key: `pattern-${kind}`,
    label: PATTERN_TITLES[kind],
    value: `${duration(diffMs, true)} ${diffMs < 0 ? "shorter" : "longer"}`,
    strip: null,
    subs: [`On ${withDays} days with it than on ${withoutDays} without (${duration(lo, true)} to ${duration(hi, true)}). Could be chance.`],
    guide: null,
  };
}

/** The health cards of the week; "Things you count" is left out when nothing is counted. */
export function healthCards(health: WeekHealth, thisWeek: boolean, haveUsual: boolean): FigureCard[] {
  const range = (value: Range | null) => (haveUsual ? value : null);
  const counts: FigureRow[] = health.counts.map((count) => {
    const value = count.figure === null ? 0 : upper(count.figure);
    const format = (amount: number) => amountText(amount, count.item);
    const r = range(count.range);
    const compare = r && count.figure !== null ? compareLine(value, r, "count", format) : null;
    return {
      key: `count-${count.item}`,
      label: countName(count.item),
      value: weekFigureText(count),
      strip: count.figure !== null && r ? rangeStrip(count.figure, r, null, format, thisWeek) : null,
      subs: [...countSubs(count), ...(compare ? [compare] : [])],
      guide: count.item === "caffeine" ? `Up to ${CAFFEINE_EFSA_MG} mg a day: EFSA’s guideline for adults; ICMR–NIN says ${CAFFEINE_ICMR_MG} mg.` : null,
      opens: { kind: "count", item: count.item },
    };
  });

  const days: FigureRow[] = [];
  if (health.phoneFree) {
    const { value, range: r, under, nights } = health.phoneFree;
    days.push(
      row(
        {
          key: "phone-free",
          label: "Phone-free night, on average",
          value,
          range: range(r),
          measure: "length",
          format: ms,
          guideline: NIGHT_MS,
          guide: `7 h a night: the AASM’s guideline for adults. ${under} of ${counted(nights, "night")} were under it.`,
          subs: ["From your last use of a device to your first; it isn’t sleep."],
        },
        thisWeek,
      ),
    );
  }
  if (health.bedtimes) {
    days.push({ key: "bedtimes", label: "Bedtimes spanned", value: `${minuteClock(health.bedtimes.fromMinute)} – ${minuteClock(health.bedtimes.toMinute)}`, strip: null, subs: [], guide: null });
  }
  if (health.longestPause) {
    const { value, range: r } = health.longestPause;
    days.push(
      row({ key: "pause", label: "Longest without a 5-minute pause", value, range: range(r), measure: "length", format: ms, subs: ["At the computer: no typing or mouse for 5 minutes or more."] }, thisWeek),
    );
  }
  if (health.workouts) {
    const { ms: spent, count } = health.workouts;
    days.push({
      key: "workouts",
      label: "Workouts",
      value: duration(spent),
      strip: rangeStrip(spent, null, WORKOUT_WEEK_MS, ms, thisWeek),
      subs: [count > 0 ? `${counted(count, "workout")} from Health Connect.` : "None from Health Connect yet."],
      guide: `150 min a week: the WHO’s guideline for adults. ${spent >= WORKOUT_WEEK_MS ? "Reached." : `${duration(WORKOUT_WEEK_MS - spent)} to go.`}`,
    });
  }
  if (health.lastFood) {
    const { avgMs, nights, shortestMs } = health.lastFood;
    days.push({
      key: "last-food",
      label: "Last food to sleep, on average",
      value: duration(avgMs),
      strip: null,
      subs: [`Over ${counted(nights, "night")} with food logged before; the shortest ${duration(shortestMs)}.`],
      guide: null,
    });
  }

  const patterns = health.patterns.map(patternRow);
  if (health.beforeSmoke) {
    const smoke = health.beforeSmoke;
    if (smoke.days < smoke.need) {
      const done = Math.min(smoke.days, smoke.need);
      patterns.push({
        key: "before-smoke",
        label: "Before a cigarette",
        value: `${done} of ${smoke.need} days`,
        strip: null,
        subs: [`QUV shows what came before once you’ve counted on ${smoke.need} days.`],
        guide: null,
        progress: done / smoke.need,
      });
    } else {
      const share = (part: number) => (smoke.n > 0 ? Math.min(1, part / smoke.n) : 0);
      patterns.push({
        key: "before-smoke",
        label: "Before a cigarette",
        value: `${smoke.n} counted`,
        strip: null,
        subs: [`In the ${BEFORE_SMOKE_WINDOW_MIN} minutes before each; one can follow two things. Nothing logged before: ${smoke.nothing}. Could be chance.`],
        guide: null,
        bars: [
          { label: "After chai or coffee", value: String(smoke.afterCaffeine), fill: share(smoke.afterCaffeine) },
          { label: "After a meeting", value: String(smoke.afterMeeting), fill: share(smoke.afterMeeting) },
          { label: "At a break", value: String(smoke.atBreak), fill: share(smoke.atBreak) },
        ],
      });
    }
  }
  return [
    { title: "Things you count", rows: counts },
    { title: "From your days", rows: days },
    { title: "Patterns in your days", rows: patterns },
  ].filter((card) => card.rows.length > 0);
}

/** Whether a health row shows a range of amounts, so the key explains one. */
export function showsRange(health: WeekHealth): boolean {
  return health.counts.some((count) => count.figure !== null && typeof count.figure !== "number" && count.figure.lo !== count.figure.hi);
}

export const NOTHING_COUNTED =
  "Nothing counted. Chai and coffee, smoking, chewed tobacco, drinks and water are each off until you switch one on, in You → Things you count.";

// ---- focus and meetings ----

const BROKEN_BY: Record<string, string> = {
  meeting: "a meeting",
  call: "a meeting",
  phone: "your phone",
  break: "a break",
  personal: "your own time",
  focus: "more focus",
  untracked: "time on your computer",
  away: "time away from your devices",
  sleep: "sleep",
};

/** The rows of "Focus and meetings", for a week without the numbers. */
export function focusRows(focus: WeekFocus, soFar: boolean, zone: string): FigureRow[] {
  const usually = (usual: number | null) => (usual === null ? [] : [`usually about ${duration(usual)}${soFar ? " by now" : ""}`]);
  const plain = (key: string, label: string, value: string, subs: string[]): FigureRow => ({ key, label, value, strip: null, subs, guide: null });
  const rows = [plain("focus", "Focus", spentDuration(focus.focusMs), usually(focus.focusUsualMs)), plain("meetings", "Meetings", spentDuration(focus.meetingMs), usually(focus.meetingUsualMs))];
  if (focus.longest) {
    const { ms: length, title, startAt, brokenBy } = focus.longest;
    const start = Date.parse(startAt);
    const what = brokenBy ? (brokenBy.app ?? BROKEN_BY[brokenBy.type] ?? "time on your computer") : null;
    const line = `${title ?? "Focus"}, ${weekdayOf(dayOf(start, zone))} from ${clockTime(start, zone)}.${what ? ` Right after it: ${what}.` : ""}`;
    rows.push(plain("longest", "Longest focus", spentDuration(length), [line]));
  } else {
    rows.push(plain("longest", "Longest focus", "–", ["No focus recorded this week yet."]));
  }
  rows.push(
    plain(
      "start",
      "Focus usually starts",
      focus.startMinute === null || focus.workdays < PATTERN_MIN_DAYS ? "–" : minuteClock(focus.startMinute),
      [
        focus.startMinute === null || focus.workdays < PATTERN_MIN_DAYS
          ? `QUV can tell once you've had ${PATTERN_MIN_DAYS} workdays.`
          : `When your longest focus of the day began, over your last ${PATTERN_DAYS} workdays.`,
      ],
    ),
  );
  rows.push(
    focus.share === null
      ? plain("share", "Meetings", "–", ["No focus or meetings recorded this week yet."])
      : plain("share", "Meetings", `${percent(focus.share)}%`, [focus.usualShare === null ? "of your work time." : `of your work time; your usual is ${percent(focus.usualShare)}%.`]),
  );
  if (focus.longestFree) {
    const { ms: length, from, to } = focus.longestFree;
    const [start, end] = [Date.parse(from), Date.parse(to)];
    rows.push(plain("free", "Longest without a meeting", duration(length), [`${weekdayOf(dayOf(start, zone))}, ${clockTime(start, zone)} – ${clockTime(end, zone)}`]));
  }
  return rows;
}

// ---- the count sheet ----

const FIGURE_LABELS: Record<string, string> = { chew: "In the week", alcohol: "Standard drinks" };

export const HOW_QUV_COUNTS: Record<string, string[]> = {
  caffeine: [
    "Each cup you say or tap, by its kind: a cutting is half a glass. Caffeine per 150 ml cup from ICMR–NIN’s dietary guidelines (2024): chai 30–65 mg, filter coffee 80–120 mg, instant coffee 50–65 mg. A cup of unknown kind counts as 30–120 mg.",
    "A shot or a can isn’t given mg: how much caffeine it holds varies too much. People differ widely in how long caffeine stays with them.",
  ],
  smoke: [
    "Each cigarette or bidi you say or tap, as you said it: “aadhi” is a half, and “2-3” stays 2 to 3. Chewed tobacco has its own count.",
    "QUV counts sticks, never nicotine: how much reaches the body differs too much between people and puffs to put a number on it. Brands stay in your own words, in your log.",
  ],
  chew: ["Each pinch or pouch you say (khaini, gutka, zarda), counted apart from smoking. Never in milligrams: how much is in a pinch isn’t known."],
  alcohol: [
    "A standard drink is 10 g of alcohol, WHO’s most common measure. A peg is 30 ml (small) or 60 ml (large) of spirit at about 40 %, so 1 to 2 drinks each when the size isn’t said. A 650 ml beer is about 2 to 4, by its strength.",
    "Pours vary, so QUV shows a range, never one number.",
  ],
  water: ["Each glass you say or tap. Chai, coffee and other drinks aren’t added in."],
};

export interface CountSheetTexts {
  title: string;
  sub: string;
  period: string;
  figureLabel: string;
  figure: string;
  kinds: { name: string; text: string }[];
  days: { day: string; text: string }[];
  how: string[];
  note: string;
}

export function countSheetTexts(count: WeekCount, thisWeek: boolean, label: string): CountSheetTexts {
  return {
    title: countName(count.item),
    sub: `${thisWeek ? "This week so far" : "Last week"}, ${label}`,
    period: thisWeek ? "This week so far" : "Last week",
    figureLabel: FIGURE_LABELS[count.item] ?? "A day, on average",
    figure: weekFigureText(count),
    kinds: count.kinds.map((kind) => ({ name: kind.name, text: `${amountWords(count.item, kind.amount)}${kind.mg ? `, ${amountRange(kind.mg, whole)} mg each` : ""}` })),
    days: count.daily.map((day) => ({
      day: shortDayLabel(day.date),
      text: day.amount === null && !day.none ? "Nothing logged" : day.none || upper(day.amount!) === 0 ? "None, you said" : amountWords(count.item, day.amount!),
    })),
    how: HOW_QUV_COUNTS[count.item] ?? [],
    note: "Only you see this page. A day counts when you logged one or said none; a day with nothing logged is left out, never read as none.",
  };
}

// ---- the health side card of the area desk ----

export interface CountCardRow {
  key: string;
  name: string;
  item: string | null;
  value: string;
  /** QUV's estimate: drawn in pencil. */
  estimate: boolean;
}

/** "What you count" beside the health area: today's amounts, or the week's figures for the week. */
export function countCardRows(
  day: DayHealth | undefined,
  week: WeekHealth | null | undefined,
  period: "day" | "week",
  cutoff: { on: boolean; minute: number },
): CountCardRow[] {
  const rows: CountCardRow[] = [];
  const items = new Set([...(day?.counts ?? []).map((count) => count.item), ...(week?.counts ?? []).filter((count) => count.figure !== null).map((count) => count.item)]);
  for (const item of items) {
    const today = day?.counts.find((count) => count.item === item);
    const weekly = week?.counts.find((count) => count.item === item);
    if (period === "week" && weekly) {
      rows.push({ key: item, name: countName(item), item, value: `This week: ${weekFigureText(weekly)}`, estimate: false });
      continue;
    }
    if (!today) continue;
    const mg = item === "caffeine" && today.mg ? `≈ ${amountRange(today.mg, tens)} mg caffeine` : today.nicotineMg ? `≈ ${amountRange(today.nicotineMg)} mg nicotine` : null;
    rows.push({ key: item, name: countName(item), item, value: mg ? `${amountWords(item, today.amount)} · ${mg}` : amountWords(item, today.amount), estimate: mg !== null });
  }
  if (day?.calories) {
    rows.push({ key: "calories", name: "Calories", item: null, value: `≈ ${amountRange(day.calories.range, tens)} kcal from ${counted(day.calories.logs, "log")}`, estimate: true });
  }
  if (day?.workouts && day.workouts.count > 0) {
    rows.push({ key: "workouts", name: "Workouts", item: null, value: `${counted(day.workouts.count, "workout")} · ${duration(day.workouts.ms)}`, estimate: false });
  }
  if (cutoff.on && items.has("caffeine")) rows.push({ key: "cutoff", name: "Cut-off time", item: null, value: minuteClock(cutoff.minute), estimate: false });
  return rows;
}
