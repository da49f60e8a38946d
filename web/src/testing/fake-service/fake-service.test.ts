// The fake service and the proxy in front of it must behave as the real ones, or the interface's tests prove
// nothing: these tests drive them through the real client and adapter.
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError, NetworkError, ResponseValidationError } from "../../client/errors.ts";
import { block, layer, lifeArea, moment, person, project, uuid, v7 } from "../fixtures/records.ts";
import { adminOf } from "./admin.ts";
import { reviewOf } from "./insights.ts";
import { journalOf } from "./journal.ts";
import { moneyOf } from "./money.ts";
import { proxyRefusal } from "./proxy.ts";
import { createServiceStack, type ServiceStack } from "./stack.ts";
import { youOf } from "./you.ts";
import { dayIn, mondayOf } from "./zones.ts";

let stack: ServiceStack;
afterEach(() => {
  stack?.uninstall();
  vi.useRealTimers();
});

/** A wall time in India, where the account of the tests that count by the account's own days lives. */
const ist = (day: string, clock: string) => new Date(Date.parse(`${day}T${clock}:00+05:30`)).toISOString();

/** A stack whose account lives in Asia/Kolkata, with the clock at `clock` on `day` there. */
function stackInKolkata(day: string, clock: string) {
  stack = createServiceStack({ now: () => Date.parse(ist(day, clock)) });
  const { api, service } = stack;
  const account = service.account();
  account.user.time_zone = "Asia/Kolkata";
  return { api, service, account };
}

const base = "https://api.quv.example";
const create = (n: number, start = "09:00", end = "10:00") => ({
  id: v7(n),
  edited_at: "2026-03-02T09:00:00.000Z",
  start_at: `2026-03-02T${start}:00Z`,
  end_at: `2026-03-02T${end}:00Z`,
  type: "focus" as const,
  title: "Report",
});
const day = { from: "2026-03-02T00:00:00Z", to: "2026-03-03T00:00:00Z" };

describe("the fake service's records", () => {
  it("keeps what the client writes, with versions and a moving change cursor", async () => {
    stack = createServiceStack();
    const { api } = stack;
    const first = await api.createBlock(create(1));
    expect(first).toMatchObject({ created: true, block: { version: 1, change_seq: "1" } });
    await expect(api.createBlock(create(1))).resolves.toMatchObject({ created: false });
    const patched = await api.patchBlock(v7(1), { base_version: 1, edited_at: "2026-03-02T09:05:00Z", changes: { title: "Deck" } });
    expect(patched.block).toMatchObject({ title: "Deck", version: 2, change_seq: "2" });
    const timeline = await api.timeline(day);
    expect(timeline).toMatchObject({ cursor: "2", blocks: [{ id: v7(1), title: "Deck" }] });
    await expect(api.changes({ since: "1" })).resolves.toMatchObject({ blocks: [{ version: 2 }], cursor: "2", has_more: false });
  });

  it("answers a stale version with the current block, and a deleted block with who deleted it", async () => {
    stack = createServiceStack();
    const { api } = stack;
    await api.createBlock(create(1));
    const stale = await api.patchBlock(v7(1), { base_version: 5, edited_at: "2026-03-02T09:05:00Z", changes: { title: "x" } }).catch((e: unknown) => e);
    expect(stale).toMatchObject({ name: "ApiError", status: 409, code: "version_conflict", block: { id: v7(1), version: 1 } });
    await api.deleteBlock(v7(1), { base_version: 1, edited_at: "2026-03-02T09:06:00Z" });
    const gone = await api.splitBlock(v7(1), { base_version: 2, edited_at: "2026-03-02T09:07:00Z", at: "2026-03-02T09:30:00Z" }).catch((e: unknown) => e);
    expect(gone).toMatchObject({ status: 404, code: "deleted", deletedBy: "you" });
  });

  it("pages the changes and says when more are left", async () => {
    stack = createServiceStack();
    for (let n = 1; n <= 3; n += 1) await stack.api.createBlock(create(n));
    await expect(stack.api.changes({ since: "0", limit: 2 })).resolves.toMatchObject({ cursor: "2", has_more: true });
    await expect(stack.api.changes({ since: "2", limit: 2 })).resolves.toMatchObject({ cursor: "3", has_more: false });
  });

  it("keeps each account apart and follows the desktop's sign-in", async () => {
    stack = createServiceStack();
    const { api, host, service } = stack;
    await api.createBlock(create(1));
    const other = service.accountFor("grace@example.com");
    await expect(host.bridge.invoke("sign_in_code", { email: "grace@example.com", code: "000000" })).rejects.toMatchObject({
      kind: "http",
      status: 401,
      code: "invalid_code",
    });
    await expect(host.bridge.invoke("sign_in_code", { email: " grace@example.com ", code: other.code })).resolves.toMatchObject({
      state: "signed_in",
      user_id: other.user.id,
    });
    await expect(api.timeline(day)).resolves.toMatchObject({ blocks: [], cursor: "0" });
    expect(service.requestsOf("timeline").at(-1)?.account).toBe(other.user.id);
  });

  it("answers a repeated operation id with the first answer, doing nothing twice", async () => {
    stack = createServiceStack();
    const { api, service } = stack;
    await api.createBlock(create(1));
    const patch = { base_version: 1, edited_at: "2026-03-02T09:05:00Z", changes: { title: "Once" } };
    const first = await api.patchBlock(v7(1), patch, { opId: v7(900) });
    const again = await api.patchBlock(v7(1), patch, { opId: v7(900) });
    expect(again).toEqual(first);
    expect(service.account().blocks.get(v7(1))?.version).toBe(2);
  });

  it("shows a meeting the desktop uploads in the page's reads and in the change feed, and writes a brief asked again by the next read", async () => {
    stack = createServiceStack();
    const { api } = stack;
    await api.createBlock(create(1));
    const meeting = { source: "desktop", platform: "zoom", language: "en", started_at: "2026-03-02T11:00:00Z", ended_at: "2026-03-02T11:30:00Z" } as const;
    await api.putMeeting(v7(50), meeting);
    const line = { id: v7(51), seq: 1, speaker: "Priya", text: "Ship it Monday.", started_at: "2026-03-02T11:05:00Z", ended_at: "2026-03-02T11:05:04Z" };
    await api.addMeetingLines(v7(50), { lines: [line] });
    // One feed in change order: the block first, then the meeting once, as it stands after its last write.
    const changes = await api.changes({ since: "0" });
    expect(changes).toMatchObject({ blocks: [{ id: v7(1) }], captured_meetings: [{ id: v7(50), lines: 1 }], cursor: "3" });
    await expect(api.changes({ since: "3" })).resolves.toMatchObject({ blocks: [], captured_meetings: [] });
    expect((await api.writeBriefAgain(v7(50))).meeting.brief_status).toBe("writing");
    const read = (await api.meeting(v7(50))).meeting;
    expect(read).toMatchObject({ brief_status: "ready", brief: { version: 1 }, transcript: [{ text: "Ship it Monday." }] });
    await api.writeBriefAgain(v7(50));
    await expect(api.meeting(v7(50))).resolves.toMatchObject({ meeting: { brief: { version: 2 } } });
  });
});

describe("the fake service's insights", () => {
  const WORK = v7(700);
  const put = (service: ServiceStack["service"], n: number, day: string, from: string, to: string, type: string, areaId: string | null = WORK) => {
    const areas = areaId ? [{ area_id: areaId, role: "main", reason: null, origin: "manual" }] : [];
    service.account().blocks.set(v7(n), block({ id: v7(n), start_at: ist(day, from), end_at: ist(day, to), type, title: `${type} ${n}`, areas }) as never);
  };

  it("works the day's and the week's figures out from the blocks as they stand, with sleep in no area", async () => {
    const { api, service } = stackInKolkata("2026-03-04", "20:00");
    put(service, 1, "2026-03-04", "00:00", "07:00", "sleep");
    put(service, 2, "2026-03-04", "09:00", "11:00", "focus");
    put(service, 3, "2026-03-04", "11:00", "11:30", "meeting");
    put(service, 4, "2026-03-02", "09:00", "10:00", "focus");
    // A block just past midnight belongs to the next day in the account's zone, though it is the 4th in UTC.
    put(service, 5, "2026-03-05", "01:00", "02:00", "focus");
    const day = await api.insightsDay({ date: "2026-03-04" });
    expect(day).toMatchObject({ focus_ms: 2 * 3_600_000, meeting_ms: 1_800_000, areas: [{ area_id: WORK, ms: 2.5 * 3_600_000 }], evening: { block_id: v7(2) } });
    const week = await api.insightsWeek({ date: "2026-03-04" });
    expect(week).toMatchObject({ week_start: "2026-03-02", so_far: true, usual_weeks: [], areas: [{ area_id: WORK, ms: 4.5 * 3_600_000, usual_ms: null }] });
    const spread = await api.insightsWeekAreas({ date: "2026-03-02" });
    expect(spread).toMatchObject({ areas: [{ area_id: WORK, day_ms: [3_600_000, 0, 2.5 * 3_600_000, 3_600_000, 0, 0, 0] }] });
    await api.deleteBlock(v7(2), { base_version: 1, edited_at: ist("2026-03-04", "20:00") });
    await expect(api.insightsDay({ date: "2026-03-04" })).resolves.toMatchObject({ focus_ms: 0, evening: null });
  });

  it("moves a review finding once on its answer, refuses a second, and puts it back on undo", async () => {
    stack = createServiceStack();
    const { api, service } = stack;
    const week = mondayOf(dayIn(service.account().user.time_zone, service.now()));
    await expect(api.insightsReview({ date: week })).resolves.toEqual({ week_start: week, written_at: null, insights: [], new_area: null });
    reviewOf(service.account()).review = { week_start: week, written_at: service.isoNow(), insights: [{ id: v7(1), status: "open" }], new_area: null };
    await expect(api.answerInsight(v7(1), { answer: "not_now" })).resolves.toMatchObject({ insight: { status: "dismissed" } });
    await expect(api.answerInsight(v7(1), { answer: "try" })).rejects.toMatchObject({ status: 409 });
    await expect(api.undoInsightAnswer(v7(1))).resolves.toMatchObject({ insight: { status: "open" } });
    await expect(api.insightsReview({ date: week })).resolves.toMatchObject({ insights: [{ status: "open" }] });
  });
});

describe("the fake service's week", () => {
  it("adds up the week so far by type, main area and project, cut to the week's start and to now", async () => {
    const { api, account } = stackInKolkata("2026-03-04", "12:00");
    const WORK = v7(700);
    const LAUNCH = v7(710);
    const rows: [n: number, from: string, to: string, type: string, project: string | null][] = [
      // Half of it falls on Sunday, the week before.
      [1, "2026-03-01T23:00", "2026-03-02T01:00", "sleep", null],
      [2, "2026-03-02T09:00", "2026-03-02T11:00", "focus", LAUNCH],
      [3, "2026-03-04T11:00", "2026-03-04T11:30", "meeting", LAUNCH],
      // Runs past now: only its half hour so far counts.
      [4, "2026-03-04T11:30", "2026-03-04T13:00", "focus", null],
      [5, "2026-03-05T09:00", "2026-03-05T10:00", "focus", LAUNCH],
    ];
    for (const [n, from, to, type, project] of rows) {
      const [fromDay, fromClock] = from.split("T") as [string, string];
      const [toDay, toClock] = to.split("T") as [string, string];
      const areas = type === "sleep" ? [] : [{ area_id: WORK, role: "main", reason: null, origin: "manual" }];
      account.blocks.set(v7(n), block({ id: v7(n), start_at: ist(fromDay, fromClock), end_at: ist(toDay, toClock), type, title: type, areas, project_id: project }) as never);
    }
    const hour = 3_600_000;
    const week = await api.week({ date: "2026-03-04" });
    expect(week).toMatchObject({
      week_start: "2026-03-02",
      covered_ms: 4 * hour,
      by_type: { sleep: hour, focus: 2.5 * hour, meeting: 0.5 * hour },
      long_focus_blocks: { count: 1, ms: 2 * hour },
    });
    expect(week.by_area).toEqual(expect.arrayContaining([{ area_id: null, ms: hour, linked: [] }, { area_id: WORK, ms: 3 * hour, linked: [] }]));
    expect(week.by_project).toEqual(expect.arrayContaining([{ project_id: null, ms: 1.5 * hour }, { project_id: LAUNCH, ms: 2.5 * hour }]));
    expect(week.by_project).toHaveLength(2);
  });
});

describe("the fake service's logs", () => {
  it("lists the blocks and moments between two times newest first, narrowed as asked, a page at a time, without sleep", async () => {
    stack = createServiceStack();
    const { api, service } = stack;
    const account = service.account();
    const WORK = v7(700);
    const PRIYA = uuid(2301);
    const REVIEW = uuid(2401);
    const tagged = { type: null, type_by: "quv", amount: null, tags: [{ id: REVIEW, by: "quv" }] };
    const rows: [n: number, start: string, type: string, area: string | null, people: string[], log?: object][] = [
      [1, "07:00", "sleep", null, []],
      [2, "09:00", "focus", WORK, [], tagged],
      [3, "10:00", "meeting", WORK, [PRIYA]],
      [4, "11:00", "focus", null, []],
    ];
    for (const [n, start, type, area, people, log] of rows) {
      const areas = area ? [{ area_id: area, role: "main", reason: null, origin: "manual" }] : [];
      const end = `${String(Number(start.slice(0, 2)) + 1).padStart(2, "0")}:00`;
      account.blocks.set(v7(n), block({ id: v7(n), start_at: `2026-03-02T${start}:00.000Z`, end_at: `2026-03-02T${end}:00.000Z`, type, title: type, areas, people_ids: people, ...(log ? { log } : {}) }) as never);
    }
    // A moment is a log too: it has no area and takes no time.
    account.moments.set(v7(5), moment({ id: v7(5), at: "2026-03-02T10:30:00.000Z", people_ids: [PRIYA], log: { ...tagged, type: "idea" } }) as never);
    const ids = (answer: { logs: { block?: { id: string }; moment?: { id: string } }[] }) => answer.logs.map((log) => log.block?.id ?? log.moment?.id);
    const { from, to } = day;
    await expect(api.logs({ from, to })).resolves.toMatchObject({ ms: 3 * 3_600_000, next_to: null });
    expect(ids(await api.logs({ from, to }))).toEqual([v7(4), v7(5), v7(3), v7(2)]);
    const cases: [query: Record<string, string | number>, expected: string[]][] = [
      [{ area_id: WORK.toUpperCase() }, [v7(3), v7(2)]],
      [{ type: "meeting" }, [v7(3)]],
      [{ type: "idea" }, [v7(5)]],
      [{ person_id: PRIYA }, [v7(5), v7(3)]],
      [{ tag_id: REVIEW.toUpperCase() }, [v7(5), v7(2)]],
      [{ tag_id: uuid(1) }, []],
    ];
    for (const [query, expected] of cases) expect(ids(await api.logs({ from, to, ...query })), JSON.stringify(query)).toEqual(expected);
    const first = await api.logs({ from, to, limit: 2 });
    expect([ids(first), first.next_to]).toEqual([[v7(4), v7(5)], "2026-03-02T10:30:00.000Z"]);
    expect(ids(await api.logs({ from, to: first.next_to!, limit: 2 }))).toEqual([v7(3), v7(2)]);
  });
});

describe("the fake service's reading of a typed log", () => {
  const WORK = v7(800);
  const FAMILY = v7(801);
  const PEOPLE = v7(802);
  const LAUNCH = v7(810);
  const SOFIA = v7(820);
  /** An account with work, an area of the user's own named Family, and the default relationships area. */
  function withCatalogue(areas = true) {
    const { api, service, account } = stackInKolkata("2026-03-04", "10:00");
    const rows = (list: Record<string, unknown>[]) => new Map(list.map((row) => [String(row.id).toLowerCase(), row]));
    account.catalogue.set(
      "life_areas",
      rows(areas ? [lifeArea({ id: WORK, key: "work", name: "Work" }), lifeArea({ id: FAMILY, key: null, name: "Family" }), lifeArea({ id: PEOPLE, key: "relationships", name: "Relationships" })] : []),
    );
    account.catalogue.set("projects", rows([project({ id: LAUNCH, name: "Spring launch", aliases: ["launch"], area_id: areas ? WORK : null })]));
    account.catalogue.set("people", rows([person({ id: SOFIA, name: "Sofia Fernandes", aliases: [], area_id: areas ? FAMILY : null })]));
    return { api, service, account };
  }
  const send = (api: ServiceStack["api"], n: number, text: string) =>
    api.createTypedLog({ id: v7(n), text, logged_at: ist("2026-03-04", "10:00"), tz: "Asia/Kolkata" });
  /** The area the quick-log box names for a reading: by key, else by name. */
  const named = (account: ReturnType<typeof withCatalogue>["account"], main: string) =>
    [...account.catalogue.get("life_areas")!.values()].find((area) => area.key === main || String(area.name).toLowerCase() === main.toLowerCase())?.id ?? null;

  it.each([
    ["a project's words go to the project's area", "deck for the launch", WORK, "project", null],
    ["a person's name goes to that person's area", "dinner with Sofia", FAMILY, "people", null],
    ["an area said in the words is that area", "family time", FAMILY, "voice", null],
    ["other focus is QUV's guess of work", "writing the brief", WORK, "rule", "quv:guess:type"],
    ["other personal time is QUV's guess of relationships", "reading on the balcony", PEOPLE, "rule", "quv:guess:type"],
  ])("%s, and the reading names the area the block is in", async (_case, text, area, origin, reason) => {
    const { api, account } = withCatalogue();
    const { voice_log } = await send(api, 1, text);
    const started = [...account.blocks.values()].find((entry) => entry.voice_log_id === v7(1))!;
    expect(started.areas).toEqual([{ area_id: area, role: "main", reason, origin }]);
    expect(named(account, (voice_log.parse as { areas: { main: string } }).areas.main)).toBe(area);
  });

  it("a log edited to other words moves its block to the area they name, unless the user picked the area", async () => {
    const { api, account } = withCatalogue();
    await send(api, 1, "writing the brief");
    const started = () => [...account.blocks.values()].find((entry) => entry.voice_log_id === v7(1))!;
    await api.editLogText(v7(1), { text: "dinner with Sofia" });
    expect(started().areas).toEqual([{ area_id: FAMILY, role: "main", reason: null, origin: "people" }]);
    account.blocks.set(started().id.toLowerCase(), { ...started(), areas: [{ area_id: WORK, role: "main", reason: null, origin: "manual" }] });
    await api.editLogText(v7(1), { text: "reading on the balcony" });
    expect(started().areas).toEqual([{ area_id: WORK, role: "main", reason: null, origin: "manual" }]);
  });

  it("an account without areas starts a block in none, and the reading names none of its areas", async () => {
    const { api, account } = withCatalogue(false);
    const { voice_log } = await send(api, 1, "dinner with Sofia");
    expect([...account.blocks.values()].find((entry) => entry.voice_log_id === v7(1))!.areas).toEqual([]);
    expect(named(account, (voice_log.parse as { areas: { main: string } }).areas.main)).toBeNull();
  });

  it("Insights' day names every stretch whose area is missing or guessed as in pencil, and no other", async () => {
    const { api, account } = withCatalogue();
    const put = (n: number, from: string, to: string, type: string, areas: unknown[]) =>
      account.blocks.set(v7(n), block({ id: v7(n), start_at: ist("2026-03-04", from), end_at: ist("2026-03-04", to), type, title: type, areas }) as never);
    put(1, "00:00", "07:00", "sleep", []);
    put(2, "07:00", "08:00", "focus", [{ area_id: WORK, role: "main", reason: null, origin: "manual" }]);
    put(3, "08:00", "08:30", "phone", []);
    put(4, "08:30", "09:00", "focus", [{ area_id: WORK, role: "main", reason: "quv:guess:app:Figma", origin: "rule" }]);
    put(5, "09:00", "09:30", "break", []);
    await expect(api.insightsDay({ date: "2026-03-04" })).resolves.toMatchObject({ pencil_ids: [v7(4), v7(5)] });
    // A log the service can place nowhere runs in no area: it is in pencil too while it runs.
    account.catalogue.set("life_areas", new Map());
    await send(api, 9, "dinner with Sofia");
    const running = [...account.blocks.values()].find((entry) => entry.voice_log_id === v7(9))!;
    await expect(api.insightsDay({ date: "2026-03-04" })).resolves.toMatchObject({ pencil_ids: [v7(4), v7(5), running.id] });
  });
});

describe("the fake service's goals", () => {
  it("counts a goal's runs and journal pages in this week so far and the last, in the account's days", async () => {
    const { api, account } = stackInKolkata("2026-03-04", "20:00");
    for (const [index, words] of ["Run twice a week", "Write a journal page most evenings"].entries()) {
      youOf(account).goals.set(uuid(900 + index), { id: uuid(900 + index), words, removed: false });
    }
    // Runs: two this week (one just after Monday's midnight in the account's zone), one the week before.
    for (const [n, day, clock] of [[1, "2026-03-02", "00:30"], [2, "2026-03-04", "07:00"], [3, "2026-02-27", "07:00"]] as const) {
      account.blocks.set(v7(n), block({ id: v7(n), start_at: ist(day, clock), end_at: ist(day, "08:00"), type: "exercise", title: "Run" }) as never);
    }
    // Pages: Monday and today this week, Sunday and the Monday before last week's, and a deleted one.
    const pages: [string, string | null][] = [["2026-03-02", null], ["2026-03-04", null], ["2026-03-01", null], ["2026-02-23", null], ["2026-03-03", "2026-03-03T20:00:00.000Z"]];
    for (const [index, [day, deleted]] of pages.entries()) {
      const id = v7(950 + index);
      journalOf(account).entries.set(id, { id, day, text: "Words.", word: null, how: "typed", written_at: ist(day, "21:00"), version: 1, deleted_at: deleted });
    }
    const { goals } = (await api.goals()) as { goals: { words: string; this_week: { count: number }; last_week: { count: number } }[] };
    expect(goals.map((goal) => [goal.words, goal.this_week.count, goal.last_week.count])).toEqual([
      ["Run twice a week", 2, 1],
      ["Write a journal page most evenings", 2, 2],
    ]);
  });
});

describe("the fake service's money", () => {
  it("settles a balance in part or whole once per id, refuses more than is owed and nothing owed, and undoes", async () => {
    stack = createServiceStack();
    const { api, service } = stack;
    const tom = v7(800);
    const { entries } = moneyOf(service.account());
    entries.set("lent", { id: "lent", at: service.isoNow(), title: "Dinner", flow: "lent", value: 1_400, currency: "inr", person_id: tom });
    entries.set("borrowed", { id: "borrowed", at: service.isoNow(), title: "Tickets", flow: "borrowed", value: 400, currency: "inr", person_id: tom });
    await expect(api.moneyPeople({ person_id: tom })).resolves.toMatchObject({ people: [{ balance: 1_000, lent: 1_400, borrowed: 400, loans: 2 }] });
    await expect(api.settle({ id: v7(1), person_id: tom, amount: 1_200 })).rejects.toMatchObject({ status: 409, code: "more_than_owed" });
    const part = await api.settle({ id: v7(2), person_id: tom, amount: 300 });
    expect(part).toMatchObject({ settlement: { amount: 300, direction: "in" }, balance: { balance: 700, settled_in: 300 } });
    await expect(api.settle({ id: v7(2), person_id: tom, amount: 300 })).resolves.toMatchObject({ balance: { balance: 700 } });
    await expect(api.settle({ id: v7(3), person_id: tom })).resolves.toMatchObject({ settlement: { amount: 700 }, balance: { balance: 0 } });
    await expect(api.settle({ id: v7(4), person_id: tom })).rejects.toMatchObject({ status: 409, code: "nothing_owed" });
    await expect(api.unsettle(v7(3))).resolves.toMatchObject({ balance: { balance: 700 } });
    const month = await api.money({ time: "this_month" });
    expect(month.totals).toEqual([{ currency: "inr", spent: 0, saved: 0, lent: 1_400, borrowed: 400, spends: 0 }]);
  });
});

describe("the fake service's admin area", () => {
  it("answers admins only, and a tester an admin adds reads their own record and sends feedback to it", async () => {
    stack = createServiceStack();
    const { api, service } = stack;
    const admin = service.account();
    admin.me = { ...admin.me, is_admin: false };
    await expect(api.testers()).rejects.toMatchObject({ status: 403, code: "forbidden" });
    admin.me = { ...admin.me, is_admin: true };
    await expect(api.myTester()).resolves.toEqual({ tester: null });
    const added = await api.addTester({ email: admin.user.email, cohort: "Beta", platforms: ["windows"], invited_on: "2026-03-01", started_on: null });
    await api.sendTesterFeedback({ id: v7(1), body: "Lovely week view." });
    await api.sendTesterFeedback({ id: v7(1), body: "Lovely week view." });
    await expect(api.myTester()).resolves.toMatchObject({ tester: { id: added.tester.id, feedback_count: 1 } });
    await api.linkTesterIssue(added.tester.id, { number: 12 });
    await expect(api.tester(added.tester.id)).resolves.toMatchObject({ tester: { issue_numbers: [12], feedback: [{ body: "Lovely week view." }] } });
    await expect(api.addTester({ email: admin.user.email, cohort: "Beta", platforms: [], invited_on: "2026-03-01", started_on: null })).rejects.toMatchObject({ status: 409 });
  });

  it("keeps the recordings speech recognition is checked against, and tells the operations alerts since a time", async () => {
    const now = Date.parse("2026-03-05T15:30:00Z");
    stack = createServiceStack({ now: () => now });
    const { api, service } = stack;
    const admin = service.account();
    admin.me = { ...admin.me, is_admin: true };
    const wave = { blob: new Blob([new Uint8Array(640)], { type: "audio/wav" }), mime: "audio/wav" };
    const made = await api.uploadEvalClip({ id: v7(7), name: "Kitchen", language: "en", expected_text: "Tea with Dad" }, wave);
    expect(made).toMatchObject({ created: true, clip: { id: v7(7), name: "Kitchen", size: 640, content_type: "audio/wav", uploaded_by: admin.user.email } });
    // Sent again (a retried upload): the same clip, not a second one.
    await expect(api.uploadEvalClip({ id: v7(7), name: "Kitchen" }, wave)).resolves.toMatchObject({ created: false, clip: made.clip });
    await expect(api.evalClips()).resolves.toEqual({ clips: [made.clip] });
    await api.deleteEvalClip(v7(7));
    await expect(api.evalClips()).resolves.toEqual({ clips: [] });
    await expect(api.deleteEvalClip(v7(7))).rejects.toMatchObject({ status: 404 });

    const alert = (hoursAgo: number, resolved: boolean) => ({
      id: v7(100 + hoursAgo),
      at: new Date(now - hoursAgo * 3_600_000).toISOString(),
      level: "warning" as const,
      title: `${hoursAgo} hours ago`,
      detail: null,
      resolved_at: resolved ? new Date(now).toISOString() : null,
    });
    adminOf(admin).alerts = [alert(30, true), alert(2, false), alert(10, true)];
    await expect(api.opsAlerts()).resolves.toMatchObject({ alerts: [{ title: "2 hours ago" }, { title: "10 hours ago" }], open: 1 });
    await expect(api.opsAlerts({ since: new Date(now - 48 * 3_600_000).toISOString() })).resolves.toMatchObject({ alerts: [{}, {}, { title: "30 hours ago" }] });

    admin.me = { ...admin.me, is_admin: false };
    await expect(api.evalClips()).rejects.toMatchObject({ status: 403, code: "forbidden" });
    await expect(api.opsAlerts()).rejects.toMatchObject({ status: 403, code: "forbidden" });
  });
});

describe("the fake service's rules", () => {
  it("keeps the account's rules, and tells what one would change today, stretches and screen layers apart", async () => {
    // Monday 2 March, 18:00 in the default account's zone (India): the fixtures' stretches are that day's.
    stack = createServiceStack({ now: () => Date.parse("2026-03-02T12:30:00Z") });
    const { api, service } = stack;
    const account = service.account();
    const put = (records: Map<string, unknown>, record: { id: string }) => records.set(record.id.toLowerCase(), record);
    put(account.blocks, block({ id: v7(1), title: "Quarterly report" }));
    put(account.blocks, block({ id: v7(2), start_at: "2026-03-02T10:00:00.000Z", end_at: "2026-03-02T11:00:00.000Z", title: "Design review", project_id: uuid(1201) }));
    put(account.blocks, block({ id: v7(3), start_at: "2026-03-01T10:00:00.000Z", end_at: "2026-03-01T11:00:00.000Z", title: "Quarterly report, the day before" }));
    put(account.layers, layer({ id: uuid(101), block_id: v7(1), app: "Figma", relation: "supporting" }));
    put(account.layers, layer({ id: uuid(102), block_id: v7(2), app: "Firefox", domain: "www.youtube.com", relation: "neutral" }));

    const project = { project_id: uuid(1202) };
    await expect(api.testRule({ match: { keyword: "quarterly" }, effect: project })).resolves.toMatchObject({
      blocks: [{ before: [{ id: v7(1), project_id: null }], after: [{ id: v7(1), project_id: uuid(1202) }] }],
      layers: [],
    });
    await expect(api.testRule({ match: { app: "Figma" }, effect: project })).resolves.toMatchObject({ blocks: [{ before: [{ id: v7(1) }] }] });
    // A relation labels screen layers, not stretches; a site matches its subdomains.
    await expect(api.testRule({ match: { domain: "youtube.com" }, effect: { relation: "distracting" } })).resolves.toMatchObject({
      blocks: [],
      layers: [{ app: "Firefox", before: "neutral", after: "distracting" }],
    });
    // A stretch already on the project would not change.
    await expect(api.testRule({ match: { project_id: uuid(1201) }, effect: { project_id: uuid(1201) } })).resolves.toMatchObject({ blocks: [] });

    const made = await api.createRule({ match: { app: "Figma" }, effect: project });
    expect(made.rule).toMatchObject({ origin: "manual", hit_count: 0, match: { app: "Figma" } });
    await api.updateRule(made.rule.id, { match: { keyword: "design" } });
    await expect(api.rules()).resolves.toMatchObject({ rules: [{ id: made.rule.id, match: { keyword: "design" } }] });
    await expect(api.testStoredRule(made.rule.id)).resolves.toMatchObject({ blocks: [{ before: [{ id: v7(2) }] }] });
    await api.deleteRule(made.rule.id);
    await expect(api.rules()).resolves.toEqual({ rules: [] });
    await expect(api.testStoredRule(made.rule.id)).rejects.toMatchObject({ status: 404 });
  });
});

describe("scripts", () => {
  it("checks a scripted answer against the method's answer schema when it is written", () => {
    stack = createServiceStack();
    expect(() => stack.service.answer("timeline", { json: { blocks: [] } })).toThrow(/scripted answer of timeline: status 200 does not fit: layers, cursor/);
    expect(() => stack.service.answer("deleteRule", { json: { ok: true } })).toThrow(/status 204 carries no body/);
    // error answers are free: they are what the test wants the client to meet
    expect(() => stack.service.answer("timeline", { status: 502, html: "<h1>Bad gateway</h1>" })).not.toThrow();
  });

  it("answers from the queue first, then from the handler", async () => {
    stack = createServiceStack();
    const { api, service } = stack;
    service.answer("exportSwitches", { json: { medicines: { has: true, on: false }, body: { has: false, on: false } } });
    service.on("exportSwitches", () => ({ json: { medicines: { has: false, on: false }, body: { has: true, on: true } } }));
    await expect(api.exportSwitches()).resolves.toMatchObject({ medicines: { has: true } });
    await expect(api.exportSwitches()).resolves.toMatchObject({ body: { on: true } });
    await expect(api.exportSwitches()).resolves.toMatchObject({ body: { on: true } });
  });

  it("passes an HTML error page, a retry-after and a download's headers through the proxy, and nothing else", async () => {
    stack = createServiceStack();
    const { api, service } = stack;
    service.answer("timeline", { status: 429, html: "<p>slow down</p>", retryAfter: 30, headers: { "x-internal": "1" } });
    service.answer("downloadExport", { text: "{}", contentType: "application/json", headers: { "content-disposition": "attachment; filename=quv.json", "set-cookie": "a=b" } });
    await expect(api.timeline(day)).rejects.toEqual(new ApiError(429, "http_429", "Request failed (429).", 30_000));
    const download = await api.downloadExport();
    expect(download.headers.get("content-disposition")).toBe("attachment; filename=quv.json");
    expect(download.headers.get("set-cookie")).toBeNull();
  });

  it("drops a connection, and lets the desktop's time limit end a slow answer", async () => {
    vi.useFakeTimers();
    stack = createServiceStack();
    const { api, service } = stack;
    service.answer("exportSwitches", { drop: true }, { delayMs: 31_000, json: { medicines: { has: false, on: false }, body: { has: false, on: false } } });
    await expect(api.exportSwitches()).rejects.toMatchObject({ name: "NetworkError", reason: "failed", refusal: null });
    const slow = api.exportSwitches().catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(31_000);
    expect(await slow).toBeInstanceOf(NetworkError);
    expect(service.requestsOf("exportSwitches").map((request) => request.status)).toEqual(["dropped", 200]);
  });

  it("resends once after a 401, as the desktop does after renewing", async () => {
    stack = createServiceStack();
    const { api, service } = stack;
    service.answer("me", { status: 401, json: { error: "unauthorized", message: "Expired." } });
    await expect(api.me()).resolves.toMatchObject({ user: { email: "ada@example.com" } });
    expect(service.requestsOf("me")).toHaveLength(2);
  });

  it("withholds an answer that carries a session token", async () => {
    stack = createServiceStack();
    stack.service.answer("profile", { json: { name: "Ada", refresh_token: "secret" } });
    await expect(stack.api.profile()).resolves.toEqual({
      error: "desktop_blocked",
      message: "This answer carries a session token, which the desktop app keeps to itself.",
    });
  });

  it("answers the page's code sign-in itself, with placeholder tokens, and tells the windows", async () => {
    stack = createServiceStack();
    const { api, host } = stack;
    const changed = vi.fn();
    await host.bridge.listen("session://changed", changed);
    const answer = await api.verifyCode("ada@example.com", "123456", { platform: "windows", name: "Windows PC" });
    expect(answer).toMatchObject({ access_token: "held-by-desktop", refresh_token: "held-by-desktop", user: { email: "ada@example.com" } });
    expect(changed).toHaveBeenCalledWith(expect.objectContaining({ payload: expect.objectContaining({ state: "signed_in" }) }));
    await expect(api.verifyCode("ada@example.com", "999999", { platform: "windows", name: "Windows PC" })).rejects.toMatchObject({
      status: 401,
      code: "invalid_code",
    });
  });

  it("checks every request with its method's request schema and records what does not fit", async () => {
    stack = createServiceStack();
    const { service, host } = stack;
    const send = (request: object) => host.bridge.invoke("api_fetch", { request: { headers: [], body: null, ...request } });
    await send({ method: "PATCH", url: `${base}/v1/blocks/${v7(1)}`, body: { kind: "json", text: '{"base_version":1}' } });
    await send({ method: "GET", url: `${base}/v1/meetings/6f1c2a3b-4d5e-4f60-9a1b-000000000001` });
    await send({ method: "GET", url: `${base}/v1/nowhere` });
    expect(service.refusals.map((refusal) => [refusal.reason, refusal.paths])).toEqual([
      ["the request does not fit patchBlock", ["edited_at", "changes"]],
      ["a bad :id for meeting", ["id"]],
      ["no method has this path", []],
    ]);
    // a valid request of a method with defaults keeps the service's reading of it
    await send({ method: "GET", url: `${base}/v1/changes?since=5` });
    expect(service.requestsOf("changes")[0]!.query).toEqual({ since: "5", limit: 500 });
  });

  it("tells methods that share a path apart by their requests", async () => {
    stack = createServiceStack();
    const { api, service } = stack;
    const consent = { ai_consent: { current: false, given_at: null, version: null, required_version: 2, notice: "n", terms_url: "https://x.example" }, released: 3 };
    service.answer("withdrawAiConsent", { json: consent });
    await api.withdrawAiConsent();
    expect(service.requestsOf("withdrawAiConsent")).toHaveLength(1);
    expect(service.refusals).toEqual([]);
  });

  it("answers a read nothing has written to with its first-run answer: empty lists and no values", async () => {
    stack = createServiceStack();
    await expect(stack.api.integrationAccounts()).resolves.toEqual({ accounts: [] });
    await expect(stack.api.meetings()).resolves.toEqual({ meetings: [], next_before: null });
    expect(stack.service.faults).toEqual([]);
  });

  it("makes a handler that throws that call's failure, and the service carries on", async () => {
    stack = createServiceStack();
    stack.service.on("tags", () => {
      throw new Error("the tags are gone");
    });
    await expect(stack.api.tags()).rejects.toMatchObject({ status: 500, code: "fake_service_fault" });
    expect(stack.service.faults).toEqual(["tags: the tags are gone"]);
    await expect(stack.api.projects()).resolves.toEqual({ projects: [] });
  });

  it("reports a handler whose answer does not fit instead of passing it on", async () => {
    stack = createServiceStack();
    stack.service.on("me", () => ({ json: { user: null } }));
    await expect(stack.api.me()).rejects.toMatchObject({ status: 500, code: "fake_service_fault" });
    expect(stack.service.faults).toEqual(["me: status 200 does not fit: user, device_id, ai_consent"]);
  });

  it("carries a fixture block through unchanged", async () => {
    stack = createServiceStack();
    stack.service.answer("timeline", { json: { blocks: [block()], layers: [], cursor: "7" } });
    await expect(stack.api.timeline(day)).resolves.toMatchObject({ blocks: [block()], plan_items: [], cursor: "7" });
  });

  it("refuses a response-shape mismatch on the client side as the page would meet it", async () => {
    stack = createServiceStack();
    stack.service.answer("exportSwitches", { status: 200, text: "not json" });
    await expect(stack.api.exportSwitches()).rejects.toEqual(new ResponseValidationError(200, ["(not json)"]));
  });
});

describe("the proxy's refusals", () => {
  const request = (fields: object) => ({ method: "GET", url: `${base}/v1/me`, headers: [] as [string, string][], body: null, ...fields });
  it.each([
    ["another method", { method: "HEAD" }, "bad_request", "This method isn't forwarded."],
    ["an address over 2,048 bytes", { url: `${base}/v1/${"a".repeat(2_040)}` }, "bad_request", "The URL is too long."],
    ["no address", { url: "not a url" }, "bad_request", "Not a URL."],
    ["another origin", { url: "https://evil.example/v1/me" }, "refused", "Only the QUV api is reachable."],
    ["a user in the address", { url: "https://ada:pw@api.quv.example/v1/me" }, "bad_request", "The URL has parts the api never uses."],
    ["a fragment", { url: `${base}/v1/me#top` }, "bad_request", "The URL has parts the api never uses."],
    ["a path outside /v1/", { url: `${base}/v2/me` }, "bad_request", "Only /v1/ paths are reachable."],
    ["a double slash", { url: `${base}/v1//me` }, "bad_request", "Only /v1/ paths are reachable."],
    ["an encoded slash", { url: `${base}/v1/blocks%2F..%2Fme` }, "bad_request", "Only /v1/ paths are reachable."],
    ["an encoded dot", { url: `${base}/v1/%2e%2e/me` }, "bad_request", "Only /v1/ paths are reachable."],
    ["a semicolon", { url: `${base}/v1/me;x` }, "bad_request", "Only /v1/ paths are reachable."],
    ["the live socket", { url: `${base}/v1/live` }, "refused", "The live socket belongs to the desktop app."],
    ["a sign-in call", { method: "POST", url: `${base}/v1/auth/logout` }, "refused", "Sign-in calls go through the desktop app."],
    ["a verification read", { url: `${base}/v1/auth/verify` }, "refused", "Sign-in calls go through the desktop app."],
    ["a bad header name", { headers: [["x bad", "1"]] }, "bad_request", "A header name is invalid."],
    ["a header value with a line break", { headers: [["accept", "a\nb"]] }, "bad_request", "A header value is invalid."],
    ["a JSON body over 4 MiB", { method: "POST", body: { kind: "json", text: "x".repeat(4 * 1_048_576 + 1) } }, "too_large", "The request is too large."],
    ["a form of nine parts", { method: "POST", body: { kind: "multipart", parts: Array.from({ length: 9 }, () => ({ name: "a", text: "b" })) } }, "bad_request", "A form has one to eight parts."],
  ])("refuses %s", (_name, fields, kind, message) => {
    expect(proxyRefusal(request(fields), base)).toEqual({ kind, message, status: null, code: null });
  });

  it.each([
    ["a magic link", { method: "POST", url: `${base}/v1/auth/magic-link` }],
    ["a JSON body of exactly 4 MiB", { method: "POST", body: { kind: "json", text: "x".repeat(4 * 1_048_576) } }],
    ["a path with an encoded space", { url: `${base}/v1/connections/a%20b/data` }],
  ])("forwards %s", (_name, fields) => {
    expect(proxyRefusal(request(fields), base)).toBeNull();
  });

  it("forwards only three request headers", async () => {
    stack = createServiceStack();
    await stack.api.createTypedLog({ id: v7(1), text: "lunch", logged_at: "2026-03-02T12:00:00Z", tz: "UTC", shared: true }, ).catch(() => {});
    await stack.api.undoBlockCreate(v7(2), { opId: v7(3) }).catch(() => {});
    const [typed, undo] = stack.service.requests;
    expect(typed?.headers).toEqual({});
    expect(undo?.headers).toEqual({ "x-quv-op-id": v7(3) });
  });
});
