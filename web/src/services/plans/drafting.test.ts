import { afterEach, describe, expect, it, vi } from "vitest";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import type { PlanItem } from "../../client/schemas/timeline.ts";
import type { PlanDrafting } from "../../core/services.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { planHandlers } from "../../testing/fake-service/plans.ts";
import { at, planItem, v7, voiceLog } from "../../testing/fixtures/records.ts";
import type { Draft } from "../../core/services.ts";
import { draftFromText, draftSheetTitle, draftsFromLog, draftWhy, guessType } from "./drafting.ts";
import { createPlansService } from "./plans-service.ts";

const clock = { now: () => Date.parse(at("09:00")) };

const part = (fields: Record<string, unknown>) => ({
  kind: "plan",
  action: "note",
  activity: "Write the report",
  also: null,
  type: "focus",
  start: null,
  end: null,
  duration_min: null,
  duration_estimated: false,
  ...fields,
});
const logWith = (parts: Record<string, unknown>[], id = v7(601)) => voiceLog({ id, parts: parts.map(part) }) as VoiceLog;

describe("drafts", () => {
  it.each([
    ["standup with Ilse", "meeting"],
    ["1:1 with Ana", "meeting"],
    ["Call the landlord", "meeting"],
    ["lunch with Sam", "meal"],
    ["coffee", "break"],
    ["groceries after work", "personal"],
    // Words, not letters: "running" and "breakfasting" are not "run" or "breakfast".
    ["running the numbers", "focus"],
    ["Write the report", "focus"],
  ])("%j reads as %s", (text, type) => {
    expect(guessType(text)).toBe(type);
  });

  it("typed text is capitalised, cut to 200 characters, with the type's usual length and no time", () => {
    expect(draftFromText("  standup with Ilse ", clock)).toMatchObject({ title: "Standup with Ilse", type: "meeting", minutes: 30, start: null, end: null });
    expect(draftFromText("x".repeat(250), clock)!.title).toHaveLength(200);
    expect(draftFromText("   ", clock)).toBeNull();
  });

  it.each([
    ["a stated span", { start: at("10:00"), end: at("10:45") }, { start: Date.parse(at("10:00")), minutes: 45 }],
    ["an end before the start falls back to the duration", { start: at("10:00"), end: at("09:00"), duration_min: 20 }, { minutes: 20 }],
    ["no time, no duration: the type's usual length", { type: "meeting" }, { start: null, minutes: 30, type: "meeting" }],
    ["no type is focus", { type: null }, { type: "focus", minutes: 60 }],
    ["sleep is personal", { type: "sleep" }, { type: "personal" }],
    ["a long duration is cut to 12 hours", { duration_min: 900 }, { minutes: 720 }],
  ])("from a log: %s", (_case, fields, expected) => {
    expect(draftsFromLog(logWith([fields]), clock)[0]).toMatchObject(expected);
  });

  it("from a log takes only plan parts with words, at most 30", () => {
    const log = logWith([{ kind: "now" }, { activity: "  " }, ...Array.from({ length: 35 }, (_, n) => ({ activity: `Item ${n}` }))]);
    const drafts = draftsFromLog(log, clock);
    expect(drafts).toHaveLength(30);
    expect(drafts[0]!.title).toBe("Item 0");
  });

  const timed = (start: string | null): Draft => ({ ...draftFromText("Focus", clock)!, start: start === null ? null : Date.parse(start), end: null });
  it.each([
    [[timed(at("10:00")), timed(at("14:00"))], "Your plan for today"],
    [[timed("2026-03-03T10:00:00.000Z"), timed(null)], "Your plan for tomorrow"],
    [[timed("2026-03-05T10:00:00.000Z")], "Your plan for Thu 5 Mar"],
    [[timed(at("10:00")), timed("2026-03-03T10:00:00.000Z")], "Your plan"],
    [[timed(null)], "Your plan"],
  ])("the sheet's title %#", (drafts, title) => {
    expect(draftSheetTitle(drafts, clock.now(), "UTC")).toBe(title);
  });

  it("the why line names the day when not today, the length's reason, then the time's", () => {
    const draft = { ...timed("2026-03-03T10:00:00.000Z"), minutes: 45, why: { time: "your usual time", length: "your usual length" } };
    const clockText = (ms: number) => new Date(ms).toISOString().slice(11, 16);
    expect(draftWhy(draft, clock.now(), "UTC", clockText)).toBe("Tue 3 Mar 10:00 · 45 min, your usual length · your usual time");
    expect(draftWhy({ ...draft, start: Date.parse(at("10:00")), lengthByYou: true }, clock.now(), "UTC", clockText)).toBe("10:00 · 45 min, as you set it · your usual time");
  });
});

describe("the drafting sheet", () => {
  let stack: CoreStack | null = null;
  afterEach(() => {
    stack?.dispose();
    stack = null;
  });

  const proposal = (body: { items: Record<string, unknown>[] }, count = body.items.length) => ({
    json: {
      items: body.items.slice(0, count).map((item, index) => {
        const start = (item.start_at as string | undefined) ?? at(`1${index}:00`);
        const minutes = (item.minutes as number | undefined) ?? 60;
        return {
          title: item.title,
          type: item.type,
          minutes,
          start_at: start,
          end_at: new Date(Date.parse(start) + minutes * 60_000).toISOString(),
          day: "2026-03-02",
          stated: item.start_at !== undefined,
          why: { time: "the next free time", length: "QUV's estimate" },
          likely_times: [1, 2, 3, 4].map((n) => ({ start_at: at(`1${index}:${n}5`), why: "your usual" })),
        };
      }),
    },
  });

  /** A core whose sheet is mounted (a host), answering proposals for every item sent, and no leftovers by default. */
  function start(options: { host?: boolean; leftovers?: PlanItem[] } = {}) {
    const openMain = vi.fn(async () => {});
    stack = createCoreStack({ plans: createPlansService, platform: { clock, windows: { openMain } } });
    stack.service.on("proposePlan", (request) => proposal(request.body as { items: Record<string, unknown>[] }));
    stack.service.on("planLeftovers", () => ({ json: { day: "2026-03-02", items: options.leftovers ?? [] } }));
    for (const name of ["savePlan", "undoPlanSave", "deletePlanItem"] as const) stack.service.on(name, planHandlers[name]!);
    const drafting: PlanDrafting = stack.core.plans.drafting;
    if (options.host !== false) drafting.host();
    return { ...stack, drafting, openMain, state: () => drafting.sheet.getState() };
  }
  const settled = (drafting: PlanDrafting) => vi.waitFor(() => expect(drafting.sheet.getState().finding).not.toBe("finding"));
  const lastToast = () => stack!.core.toasts.getState().toasts.at(-1)!;

  it("opens a log's three plans with the stated time kept, proposes the others, and saves them as one plan", async () => {
    const { drafting, service, core, state } = start();
    const log = logWith([{ activity: "Gym", type: "personal", start: at("07:30"), end: at("08:30") }, { activity: "Report" }, { activity: "Call mum", type: "meeting" }]);
    drafting.openFromLog(log);
    expect(state()).toMatchObject({ open: true, opening: 1, source: { kind: "log", logId: log.id } });
    await settled(drafting);
    expect(service.requestsOf("proposePlan")[0]!.body).toEqual({
      items: [
        { title: "Gym", type: "personal", start_at: at("07:30"), end_at: at("08:30") },
        { title: "Report", type: "focus", minutes: 60 },
        { title: "Call mum", type: "meeting", minutes: 30 },
      ],
    });
    expect(state().finding).toBe("idle");
    expect(state().drafts.map((draft) => [draft.start && new Date(draft.start).toISOString(), draft.minutes, draft.likely.length])).toEqual([
      [at("07:30"), 60, 0],
      [at("11:00"), 60, 3],
      [at("12:00"), 30, 3],
    ]);

    await drafting.save();
    const saved = service.requestsOf("savePlan")[0]!.body as { items: { source_log_id: string; carried_from: null }[] };
    expect(saved.items.map((item) => item.source_log_id)).toEqual([log.id, log.id, log.id]);
    expect(state().open).toBe(false);
    expect(core.timeline.getState().rows.plans.size).toBe(3);
    expect(lastToast()).toMatchObject({ text: "Added 3 things to your plan.", durationMs: 5_000 });

    lastToast().actions[0]!.onSelect();
    await vi.waitFor(() => expect([...core.timeline.getState().rows.plans.values()].every((item) => item.deleted_at !== null)).toBe(true));
  });

  it("opens once per log, only with plan parts, and from a small window asks the main window for the review route", () => {
    const { drafting, state, openMain } = start({ host: false });
    drafting.openFromLog(logWith([{ kind: "now" }], v7(602)));
    const log = logWith([{ activity: "Report" }]);
    drafting.openFromLog(log);
    drafting.openFromLog(log);
    expect(state().open).toBe(false);
    expect(openMain.mock.calls).toEqual([[`/today/plan/review/${log.id}`]]);
  });

  it("asks again for a row added while finding, ends failed when the answer leaves a row without time, and retries", async () => {
    const { drafting, service, state } = start();
    let release = () => {};
    let asked = 0;
    service.on("proposePlan", async (request) => {
      const body = request.body as { items: Record<string, unknown>[] };
      asked += 1;
      const mine = asked;
      if (mine === 1) await new Promise<void>((resolve) => (release = resolve));
      // The second answer forgets the last item.
      return proposal(body, mine === 2 ? body.items.length - 1 : body.items.length);
    });
    drafting.openNew();
    drafting.add("Report");
    await vi.waitFor(() => expect(asked).toBe(1));
    drafting.add("Call mum");
    drafting.add("Lunch");
    release();
    await settled(drafting);
    expect(service.requestsOf("proposePlan")).toHaveLength(2);
    expect(state().finding).toBe("failed");
    expect(state().drafts.map((draft) => draft.start !== null)).toEqual([true, true, false]);

    drafting.retry();
    await settled(drafting);
    expect(state().finding).toBe("idle");
  });

  it("drops an answer that arrives after the sheet closed or opened again", async () => {
    const { drafting, service, state } = start();
    let release: (() => void) | null = null;
    service.on("proposePlan", async (request) => {
      await new Promise<void>((resolve) => (release = resolve));
      return proposal(request.body as { items: Record<string, unknown>[] });
    });
    drafting.openFromLog(logWith([{ activity: "Report" }]));
    await vi.waitFor(() => expect(release).not.toBeNull());
    drafting.close();
    drafting.openNew();
    release!();
    await vi.waitFor(() => expect(service.requestsOf("proposePlan")).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(state()).toMatchObject({ open: true, drafts: [], finding: "idle", opening: 2 });
  });

  it("takes at most 30 rows", async () => {
    const { drafting, state } = start();
    drafting.openNew();
    for (let n = 0; n < 31; n += 1) drafting.add(`Item ${n}`);
    expect(state().drafts).toHaveLength(30);
    await settled(drafting);
  });

  it("picking a time and changing a length can be undone; typed times and nudges cannot", async () => {
    const { drafting, state } = start();
    drafting.openNew();
    drafting.add("Report");
    await settled(drafting);
    const [draft] = state().drafts;
    const likely = draft!.likely[1]!;
    drafting.pick(draft!.id, likely.start, (picked) => `${picked.title} at ${new Date(picked.start!).toISOString()}.`);
    expect(state().drafts[0]).toMatchObject({ start: likely.start, end: likely.start + 60 * 60_000, why: { time: "your usual" } });
    expect(state().lastChange?.text).toBe(`Report at ${new Date(likely.start).toISOString()}.`);
    drafting.resize(draft!.id, 1, (changed) => `${changed.title} is ${changed.minutes} now.`);
    expect(state().drafts[0]).toMatchObject({ minutes: 75, end: likely.start + 75 * 60_000, lengthByYou: true });
    drafting.undoLast();
    expect(state().drafts[0]).toMatchObject({ minutes: 60, start: likely.start, lengthByYou: false });
    drafting.move(draft!.id, likely.start + 5 * 60_000);
    expect(state().lastChange).toBeNull();
    expect(state().drafts[0]!.start).toBe(likely.start + 5 * 60_000);
    // The length stepper keeps to 15..720 minutes.
    drafting.resize(draft!.id, -10, () => "");
    expect(state().drafts[0]!.minutes).toBe(15);
  });

  it("offers leftovers, hides a dismissed one (undo brings it back), and deletes the dismissed ones when it closes", async () => {
    const older = planItem({ id: v7(210), day: "2026-02-27", title: "Tax forms" }) as PlanItem;
    const gone = planItem({ id: v7(211), day: "2026-02-28", title: "Old call" }) as PlanItem;
    const refused = planItem({ id: v7(212), day: "2026-02-28", title: "Fix the bike" }) as PlanItem;
    const { drafting, service, state, core } = start({ leftovers: [older, gone, refused] });
    service.account().planItems.set(older.id.toLowerCase(), older);
    service.answer("deletePlanItem", { status: 404, json: { error: "not_found", message: "No." } }, { status: 500, json: { error: "internal", message: "No." } });
    drafting.openNew();
    await vi.waitFor(() => expect(state().leftovers).toHaveLength(3));

    drafting.addLeftover(older);
    drafting.addLeftover(older);
    await settled(drafting);
    expect(state().drafts).toMatchObject([{ title: "Tax forms", carriedFrom: older.id, fromDay: "2026-02-27", minutes: 60 }]);

    drafting.dropLeftover(gone.id);
    drafting.dropLeftover(refused.id);
    drafting.dropLeftover(older.id);
    expect(lastToast().text).toBe("Tax forms won't be offered again.");
    lastToast().actions[0]!.onSelect();
    expect(state().dismissed.map((item) => item.title)).toEqual(["Old call", "Fix the bike"]);

    drafting.close();
    await vi.waitFor(() => expect(service.requestsOf("deletePlanItem")).toHaveLength(2));
    await vi.waitFor(() => expect(lastToast()).toMatchObject({ tone: "danger", text: "You're offline. Try again when you're back." }));
    expect(core.toasts.getState().toasts.filter((toast) => toast.tone === "danger")).toHaveLength(1);
  });

  it.each([
    [429, "Too many tries. Wait a moment."],
    [400, "Something went wrong. Try again."],
  ])("a save refused with %s keeps the sheet open and says so", async (status, text) => {
    const { drafting, service, state } = start();
    service.answer("savePlan", { status, json: { error: "nope", message: "No." } });
    drafting.openNew();
    drafting.add("Report");
    await settled(drafting);
    await drafting.save();
    expect(state()).toMatchObject({ open: true, saving: false });
    expect(lastToast()).toMatchObject({ tone: "danger", text });
  });

  it("after a log with timed plans, adds “Add from earlier” to the log's toast while it shows, once", async () => {
    const { drafting, core, service, state } = start({ leftovers: [planItem({ id: v7(210), day: "2026-02-27" }) as PlanItem] });
    const logId = v7(603);
    core.toasts.push({ logId, tone: "success", text: "Added to your plan.", actions: [{ label: "Undo", onSelect: () => {} }], durationMs: 5_000 });
    await drafting.offerLeftovers(logId);
    await drafting.offerLeftovers(logId);
    expect(lastToast().actions.map((action) => action.label)).toEqual(["Undo", "Add from earlier"]);
    expect(service.requestsOf("planLeftovers")).toHaveLength(1);
    lastToast().actions[1]!.onSelect();
    expect(state()).toMatchObject({ open: true, source: { kind: "new" } });

    core.toasts.push({ logId: v7(604), tone: "info", text: "Working", working: true, durationMs: null });
    await drafting.offerLeftovers(v7(604));
    expect(lastToast().actions).toEqual([]);
  });
});
