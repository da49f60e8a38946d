import { describe, expect, it } from "vitest";
import type { Rhythm } from "../../client/schemas/account.ts";
import { at } from "../../testing/fixtures/records.ts";
import { awayKept, awayTitle, closingCard, draftContext, draftSayExample, offerDue, type ClosingInputs, type Draft } from "./closing.ts";

const rhythm = (fields: Partial<Rhythm> = {}): Rhythm => ({
  checkins: { mode: "live", times: ["09:00", "13:00", "19:00"], by: "default" },
  first_day: false,
  offers: {},
  write_page: false,
  closed: null,
  page_later: null,
  ...fields,
});

const draft = (fields: Partial<Draft> = {}): Draft => ({
  day: "2026-03-02",
  set: false,
  items: [
    { key: "a", source: "usual", title: "Gym", type: "personal", project_id: null, start_at: at("07:00"), end_at: at("08:00"), plan_id: null, pencil: true, why: { time: "", length: "" } },
    { key: "b", source: "usual", title: "Deep work", type: "focus", project_id: null, start_at: at("09:00"), end_at: at("11:00"), plan_id: null, pencil: true, why: { time: "", length: "" } },
  ],
  ...fields,
});

function inputs(fields: Partial<ClosingInputs>): ClosingInputs {
  return {
    today: "2026-03-02",
    minute: 1_200,
    away: null,
    queueHasCard: false,
    closing: true,
    closedToday: false,
    closeSeen: 0,
    rhythm: rhythm(),
    offers: null,
    draftToday: null,
    draftTomorrow: null,
    ...fields,
  };
}

describe("the closing card", () => {
  const away = { from: "2026-02-26", to: "2026-02-28", days: 3, kept: { work_ms: 0, meetings: 0, moves: 0, stretches: 0 } };
  it.each([
    ["quiet days come first, even over a question", { away, queueHasCard: true }, "away"],
    ["a waiting question keeps the closing quiet", { queueHasCard: true }, null],
    ["cards seen in the closing end with the day's last word", { closeSeen: 2 }, "close"],
    ["a closed day with its page put off says nothing more", { closeSeen: 2, closedToday: true, rhythm: rhythm({ write_page: true, page_later: "2026-03-02" }) }, null],
    ["today's page while it is on", { rhythm: rhythm({ write_page: true }) }, "page"],
    ["no page after Not tonight", { rhythm: rhythm({ write_page: true, page_later: "2026-03-02" }) }, null],
    ["the page offer while the page is off", {}, "offer_page"],
    ["no offer once answered", { rhythm: rhythm({ offers: { write_page: { day: "2026-02-01", answer: "not_now", at: "" } } }) }, null],
    ["a draft for tomorrow at night", { closing: false, minute: 1_300, draftTomorrow: draft() }, "draft"],
    ["no draft once set", { closing: false, minute: 1_300, draftTomorrow: draft({ set: true }) }, null],
    ["a draft for today at dawn only", { closing: false, minute: 700, draftToday: draft() }, null],
  ] as const)("%s", (_name, fields, kind) => {
    expect(closingCard(inputs(fields as Partial<ClosingInputs>))?.kind ?? null).toBe(kind);
  });

  it("offers again only an offer shown today", () => {
    const shown = (day: string) => rhythm({ offers: { write_page: { day, answer: "shown", at: "" } } });
    expect(offerDue(shown("2026-03-02"), "write_page", "2026-03-02")).toBe(true);
    expect(offerDue(shown("2026-03-01"), "write_page", "2026-03-02")).toBe(false);
  });

  const item = draft().items[0]!;
  const more = [
    { ...item, key: "c", title: "Standup", start_at: at("10:00"), end_at: at("10:15") },
    { ...item, key: "d", title: null, type: "break", start_at: at("12:00"), end_at: at("12:45") },
  ];
  it.each([
    ["an item that ended over a minute ago is left out", draft(), Date.parse(at("08:30")), "Deep work 9:00 AM, in pencil, from your usual."],
    ["one that ended within the minute is still named", draft(), Date.parse(at("08:00")) + 30_000, "Gym 7:00 AM, Deep work 9:00 AM, in pencil, from your usual."],
    ["past three, the rest are counted; an untitled one goes by its type", draft({ items: [...draft().items, ...more] }), Date.parse(at("06:00")), "Gym 7:00 AM, Deep work 9:00 AM, Standup 10:00 AM and 1 more, in pencil, from your usual."],
    ["a calendar item, even one gone by, names the calendar", draft({ items: [{ ...item, source: "calendar" }, ...draft().items.slice(1)] }), Date.parse(at("08:30")), "Deep work 9:00 AM, in pencil, from your calendar and your usual."],
  ] as const)("the draft card's context: %s", (_name, value, now, line) => {
    expect(draftContext(value, now, "UTC")).toBe(line);
  });

  it("offers a spoken change to the draft's next item, and names the quiet days", () => {
    expect(draftSayExample(draft(), Date.parse(at("08:30")), "UTC")).toBe("deep work 9:30 pe kar do");
    expect(awayTitle(away)).toBe("Thu 26 Feb to Sat 28 Feb are quiet.");
    expect(awayTitle({ ...away, to: "2026-02-27", days: 2 })).toBe("Thu 26 Feb and Fri 27 Feb are quiet.");
  });

  it.each([
    ["nothing kept says nothing", { work_ms: 0, meetings: 0, moves: 0, stretches: 0 }, null],
    ["under a minute of work is not worth a word", { work_ms: 59_000, meetings: 0, moves: 0, stretches: 1 }, "Your phone and laptop kept some of it: 1 stretch."],
    ["each kind that was kept, in words", { work_ms: 5_400_000, meetings: 2, moves: 1, stretches: 14 }, "Your phone and laptop kept some of it: 1 h 30 m of work, 2 meetings, 1 move and 14 stretches."],
    ["whole hours read as hours", { work_ms: 7_200_000, meetings: 1, moves: 0, stretches: 0 }, "Your phone and laptop kept some of it: 2 h of work and 1 meeting."],
  ] as const)("what the devices kept while away: %s", (_name, kept, line) => {
    expect(awayKept({ ...away, kept })).toBe(line);
  });
});
