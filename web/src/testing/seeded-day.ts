// A lived-in working day on the fake service, for the browser tests that look at whole screens: the night's sleep,
// a morning of focus and meetings with the apps behind them, short gaps, a phone call, plans for the afternoon,
// moments, life areas, projects, people and a few captured meetings. Times are the user's (Kolkata) clock on the
// day of `now`, so the screens show the same picture whatever the hour of the run, as long as the page's clock is
// set to `now` too.
import { installMeetings } from "./fake-service/meetings.ts";
import type { FakeService } from "./fake-service/service.ts";
import { block, layer, lifeArea, moment, person, planItem, project, uuid, v7 } from "./fixtures/records.ts";

const ZONE_OFFSET = "+05:30";

/** 1 PM on Wednesday 4 March 2026 in Kolkata: the instant the seeded day is seen at. */
export const SEEDED_NOW = Date.parse(`2026-03-04T13:00:00${ZONE_OFFSET}`);
const DAY = "2026-03-04";
const YESTERDAY = "2026-03-03";

const at = (clock: string, day = DAY) => new Date(Date.parse(`${day}T${clock}:00${ZONE_OFFSET}`)).toISOString();

export const SEEDED_AREAS = [
  ["work", "Work", "#3B82F6"],
  ["health", "Health", "#22C55E"],
  ["relationships", "Relationships", "#F59E0B"],
  ["finance", "Finance", "#8A6A1E"],
  ["knowledge", "Knowledge", "#2F716B"],
  ["private", "Private", "#7A5193"],
  ["misc", "Miscellaneous", "#5C6573"],
].map(([key, name, color], index) => lifeArea({ id: uuid(2100 + index), key, name, color, is_default: true }));

const areaId = (key: string) => SEEDED_AREAS.find((area) => area.key === key)!.id;
const main = (key: string, origin = "manual") => [{ area_id: areaId(key), role: "main", origin, reason: null }];

const launch = project({ id: uuid(2201), name: "Launch", area_id: areaId("work") });
const pricing = project({ id: uuid(2202), name: "Pricing page", area_id: areaId("work") });
const priya = person({ id: uuid(2301), name: "Priya Raman", aliases: ["Priya"], relationship: "colleague" });
const nils = person({ id: uuid(2302), name: "Nils Berg", aliases: ["Nils"], relationship: "colleague" });
const mom = person({ id: uuid(2303), name: "Mom", relationship: "family", area_id: areaId("relationships") });

export const SEEDED_PEOPLE = [priya, nils, mom];
export const SEEDED_PROJECTS = [launch, pricing];

let sequence = 0;
const next = () => v7(3000 + ++sequence);

function day() {
  const blocks = [
    block({ id: next(), type: "sleep", title: "Sleep", start_at: at("23:20", YESTERDAY), end_at: at("06:40"), areas: main("health") }),
    block({ id: next(), type: "personal", title: "Morning walk", start_at: at("06:50"), end_at: at("07:30"), areas: main("health") }),
    block({ id: next(), type: "personal", title: "Breakfast with Mom", start_at: at("07:40"), end_at: at("08:20"), people_ids: [mom.id], areas: main("relationships") }),
    block({ id: next(), type: "phone", title: "Call with the bank", start_at: at("08:25"), end_at: at("08:40"), areas: main("finance") }),
    block({ id: next(), type: "focus", title: "Write the launch FAQ", project_id: launch.id, start_at: at("09:00"), end_at: at("09:30"), areas: main("work") }),
    block({ id: next(), type: "meeting", title: "Standup", people_ids: [priya.id, nils.id], start_at: at("09:30"), end_at: at("10:00"), areas: main("work") }),
    block({ id: next(), type: "untracked", title: null, start_at: at("10:00"), end_at: at("10:25"), areas: [] }),
    block({
      id: next(),
      type: "focus",
      title: "Pricing page review",
      project_id: pricing.id,
      people_ids: [priya.id],
      start_at: at("10:25"),
      end_at: at("12:10"),
      status: "suggested",
      origin: "device",
      confidence: 0.7,
      areas: main("work", "project"),
    }),
    block({ id: next(), type: "break", title: "Lunch", start_at: at("12:10"), end_at: at("12:40"), areas: main("health") }),
    block({ id: next(), type: "focus", title: "Release notes", project_id: launch.id, start_at: at("12:40"), end_at: at("13:30"), areas: main("work") }),
  ];
  const review = blocks.find((entry) => entry.title === "Pricing page review")!;
  const notes = blocks.find((entry) => entry.title === "Release notes")!;
  const layers = [
    layer({ id: next(), block_id: review.id, lane: "laptop", app: "Firefox", domain: "figma.com", start_at: at("10:25"), end_at: at("11:40"), relation: "supporting" }),
    layer({ id: next(), block_id: review.id, lane: "laptop", app: "Slack", start_at: at("11:40"), end_at: at("12:00"), relation: "distracting", category: "chat" }),
    layer({ id: next(), block_id: review.id, lane: "phone", app: "Instagram", start_at: at("11:45"), end_at: at("12:05"), relation: "distracting", category: "social" }),
    layer({ id: next(), block_id: notes.id, lane: "laptop", app: "Code", start_at: at("12:40"), end_at: at("13:00"), relation: "supporting" }),
  ];
  const plans = [
    planItem({ id: next(), day: DAY, title: "Write the launch FAQ", type: "focus", project_id: launch.id, start_at: at("14:00"), end_at: at("15:30") }),
    planItem({ id: next(), day: DAY, title: "1:1 with Priya", type: "meeting", people_ids: [priya.id], start_at: at("15:30"), end_at: at("16:00") }),
    planItem({ id: next(), day: DAY, title: "Gym", type: "personal", start_at: at("18:30"), end_at: at("19:30") }),
  ];
  const moments = [
    moment({ id: next(), kind: "note", at: at("09:40"), text: "Ask Priya about the annual price", people_ids: [priya.id] }),
    moment({ id: next(), kind: "count", item: "coffee", amount: 1, unit: "cup", at: at("10:30"), text: "Coffee" }),
    moment({ id: next(), kind: "note", at: at("12:20"), text: "Paid the electricity bill", amount: 1450, unit: "INR" }),
  ];
  return { blocks, layers, plans, moments };
}

/** Fills the signed-in account of `service` with the day and its catalogue; answers the meetings with a few. */
export function seedDay(service: FakeService): void {
  sequence = 0;
  const account = service.account();
  const { blocks, layers, plans, moments } = day();
  const stamp = <T extends { id: string; change_seq: string }>(records: Map<string, T>, rows: T[]) => {
    for (const row of rows) {
      account.seq += 1n;
      records.set(row.id.toLowerCase(), { ...row, change_seq: account.seq.toString() });
    }
  };
  stamp(account.blocks as never, blocks as never);
  stamp(account.layers as never, layers as never);
  stamp(account.planItems as never, plans as never);
  stamp(account.moments as never, moments as never);
  const catalogue = (kind: string, rows: { id: string }[]) => account.catalogue.set(kind, new Map(rows.map((row) => [row.id.toLowerCase(), row as never])));
  catalogue("life_areas", SEEDED_AREAS);
  catalogue("projects", [launch, pricing]);
  catalogue("people", [priya, nils, mom]);

  // What the day's screens ask besides the records: quiet answers, as for an account with nothing pending.
  const ok = (json: unknown) => () => ({ json });
  service.on("rhythm", ok({ rhythm: { checkins: { mode: "live", times: ["09:00", "13:00", "19:00"], by: "default" }, first_day: false, offers: {}, write_page: true, closed: null, page_later: null } }));
  service.on("journalSettings", ok({ settings: { insights: true } }));
  service.on("journal", ok({ entries: [] }));
  service.on("groupSuggestions", ok({ suggestions: [] }));
  service.on("away", ok({ away: null }));
  service.on("offersDue", ok({ capture: false, meeting_capture: false, next_call_at: null, next_call_title: null }));
  service.on("connectMe", ok({ me: { on: false, find_me: false, auto_start: false, name: null } }));
  service.on("peopleLatest", ok({ people: [], groups: [] }));
  service.on("moneyPeople", ok({ people: [] }));
  service.on("likely", (request) => ({ json: { part: String((request.query as { part?: string }).part ?? "type"), items: [] } }));
  service.on("insightsDay", ok({}));
  service.on("insightsWeek", ok({}));
  service.on("insightsWeekPeople", ok({}));
  // A person's or project's page: this week's time with them and what happened together today.
  service.on("page", (request) => {
    const id = request.params.id!.toLowerCase();
    const named = [priya, nils, mom, launch, pricing].find((entry) => entry.id.toLowerCase() === id);
    const together = blocks.filter((entry) => (entry.people_ids as string[]).some((person) => person.toLowerCase() === id) || (entry.project_id as string | null)?.toLowerCase() === id);
    const ms = together.reduce((sum, entry) => sum + Date.parse(entry.end_at) - Date.parse(entry.start_at), 0);
    return {
      json: {
        kind: request.params.kind,
        id: request.params.id,
        name: named?.name ?? "Someone",
        archived: false,
        week_start: "2026-03-02",
        time_zone: "Asia/Kolkata",
        time: { ms, usual_ms: ms * 2, usual_weeks: 4, low_ms: ms, high_ms: ms * 3, unusual: false },
        last_at: together.at(-1)?.end_at ?? null,
        recent: together.map((stretch) => ({ stretch })),
        open: [],
        usually_with: [],
      },
    };
  });

  const meetings = installMeetings(service);
  const line = (n: number, speaker: string, text: string, clock: string, own = false) => ({
    id: v7(3950 + n),
    seq: n,
    speaker,
    text,
    text_latin: null,
    started_at: at(clock),
    ended_at: at(clock),
    track: own ? "mic" : "remote",
    own,
    twin: null,
  });
  const standup = [
    line(0, "Priya", "The pricing page is nearly there; I need the annual price today.", "09:31"),
    line(1, "You", "I'll send it after the review.", "09:32", true),
    line(2, "Nils", "Then the launch moves to Friday.", "09:34"),
  ];
  meetings.add({
    id: v7(3900),
    title: "Standup",
    started_at: at("09:30"),
    ended_at: at("10:00"),
    people_ids: [priya.id, nils.id],
    speakers: ["Priya", "You", "Nils"],
    transcript: standup,
    lines: standup.length,
    summary: "The launch moves to Friday; the annual price goes to Priya today.",
    brief: {
      version: 1,
      summary: "The launch moves to Friday; the annual price goes to Priya today.",
      summary_line_ids: [standup[2]!.id],
      decisions: [{ text: "Launch on Friday", line_ids: [standup[2]!.id] }],
      written_at: at("10:02"),
      unread_lines: 0,
    },
    log: { type: "meeting", area_key: "work", people_ids: [priya.id, nils.id], start_at: at("09:30"), end_at: at("10:00"), block_id: null },
  });
  meetings.add({
    id: v7(3901),
    title: "Pricing sync",
    started_at: at("16:00", YESTERDAY),
    ended_at: at("16:45", YESTERDAY),
    people_ids: [priya.id],
    summary: "Annual plan at two months free.",
    transcript: [],
    lines: 0,
    log: { type: "meeting", area_key: "work", people_ids: [priya.id], start_at: at("16:00", YESTERDAY), end_at: at("16:45", YESTERDAY), block_id: null },
  });
}
