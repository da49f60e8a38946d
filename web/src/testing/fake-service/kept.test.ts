// What the demo account keeps beside its day, read through the real client: what search browses, a project's notes
// and the calendar it connected.
import { afterEach, describe, expect, it } from "vitest";
import { ApiError } from "../../client/errors.ts";
import { v7 } from "../fixtures/records.ts";
import { healthCounts } from "../../services/areas/measures.ts";
import { seedDemo } from "./seed/index.ts";
import { createServiceStack, type ServiceStack } from "./stack.ts";
import { zonedInstant } from "./zones.ts";

let stack: ServiceStack;
afterEach(() => stack?.uninstall());

/** The demo account on a Tuesday afternoon in Kolkata. */
function demoAt(clock = "16:30", day = "2026-02-03") {
  const now = zonedInstant(day, clock, "Asia/Kolkata");
  stack = createServiceStack({ now: () => now });
  const account = stack.service.account();
  account.user.time_zone = "Asia/Kolkata";
  seedDemo(stack.service, account);
  return { api: stack.api, account, now };
}

describe("what the demo account keeps", () => {
  it("lets search browse its kept kinds, its names and the months that hold something", async () => {
    const { api } = demoAt();
    const browse = await api.searchBrowse();
    expect(browse.kept.map((entry) => entry.kind)).toEqual(expect.arrayContaining(["idea", "decision", "learning", "note", "promise", "journal"]));
    expect(browse.kept.every((entry) => entry.count >= 1)).toBe(true);
    expect(browse.people.length).toBeGreaterThan(0);
    expect(browse.projects.map((project) => project.name)).toContain("Spring launch");
    expect(browse.months).toContain("2026-02");
    expect([browse.today, browse.time_zone]).toEqual(["2026-02-03", "Asia/Kolkata"]);
    expect(browse.since! <= "2026-02-03").toBe(true);
  });

  it("keeps a note put on a project: changed in place, taken off and brought back", async () => {
    const { api } = demoAt();
    const project = (await api.projects()).projects[0]!;
    const note = v7(901);
    expect((await api.putProjectNote(project.id, note, { text: "Ship the checklist first" })).note.text).toBe("Ship the checklist first");
    await api.putProjectNote(project.id, note, { text: "Ship the checklist, then the copy" });
    expect((await api.projectNotes(project.id)).notes.map((entry) => entry.text)).toEqual(["Ship the checklist, then the copy"]);
    await api.deleteProjectNote(project.id, note);
    expect((await api.projectNotes(project.id)).notes).toEqual([]);
    await api.restoreProjectNote(project.id, note);
    expect((await api.projectNotes(project.id)).notes).toHaveLength(1);
    await expect(api.projectNotes(v7(902))).rejects.toBeInstanceOf(ApiError);
  });

  it("has one Google calendar connected, which brings its meetings in, until it is disconnected, and its phone's health", async () => {
    const { api, account } = demoAt();
    const [calendar, ...more] = (await api.integrations()).connections;
    expect(more).toEqual([]);
    expect(calendar).toMatchObject({ provider: "google", email: account.user.email, status: "active" });
    expect((await api.connections()).connections).toEqual([
      expect.objectContaining({ kind: "google_calendar", state: "on", has_data: true }),
      expect.objectContaining({ kind: "health_connect", state: "on", has_data: true }),
    ]);
    await api.disconnectGoogleCalendar(calendar!.id);
    expect((await api.integrations()).connections).toEqual([]);
  });

  it("drafts a day from the same weekday a week before, in pencil, until the day has a plan of its own", async () => {
    const { api } = demoAt("21:30");
    // Tomorrow is planned already; the day after has nothing yet.
    expect((await api.draft({ day: "2026-02-04" })).set).toBe(true);
    const draft = await api.draft({ day: "2026-02-05" });
    const lastWeek = (await api.plan({ day: "2026-01-29" })).items;
    expect(lastWeek.length).toBeGreaterThan(0);
    expect([draft.set, draft.items.map((item) => [item.title, item.pencil, item.source])]).toEqual([false, lastWeek.map((item) => [item.title, true, "usual"])]);
    expect(Date.parse(draft.items[0]!.start_at) - Date.parse(lastWeek[0]!.start_at)).toBe(7 * 86_400_000);

    const items = draft.items.map((item, index) => ({ id: v7(910 + index), title: item.title!, type: item.type, start_at: item.start_at, end_at: item.end_at, project_id: item.project_id }));
    await api.savePlan({ save_id: v7(909), items } as never);
    const saved = await api.draft({ day: "2026-02-05" });
    expect([saved.set, saved.items.length, saved.items.every((item) => !item.pencil && item.plan_id !== null)]).toEqual([true, items.length, true]);
  });

  it("has the steps and burned calories its phone counted today up to now", async () => {
    const { account, now } = demoAt("20:00");
    const counts = healthCounts(account.moments.values(), zonedInstant("2026-02-03", "00:00", "Asia/Kolkata"), now);
    expect(counts).toMatchObject({ steps: 160 + 1_980 + 2_140 + 1_860 + 1_320 + 5_480, burnedKcal: 410, guessed: false });
  });
});
