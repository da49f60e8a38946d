// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { CoreStack } from "../../testing/core-stack.ts";
import type { MeetingsFake } from "../../testing/fake-service/meetings.ts";
import { meetingAction, uuid, v7 } from "../../testing/fixtures/records.ts";
import { button, closeMeetings, section, showMeetings, text, waitFor } from "../../testing/meetings-screens.tsx";
import { registerBuildScreens } from "../../testing/screens.ts";
import { cacheTold } from "../../testing/until.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

// Noon in Kolkata, the fixture account's zone, on Tuesday 3 March.
const NOW = Date.parse("2026-03-03T06:30:00.000Z");
const ist = (day: string, clock: string) => new Date(Date.parse(`${day}T${clock}:00.000+05:30`)).toISOString();

let stack: CoreStack;
afterEach(closeMeetings);

async function show(path: string, setUp: (fake: MeetingsFake) => void, settings: Record<string, unknown> = {}) {
  ({ stack } = await showMeetings(path, { now: NOW, settings, setUp }));
}

const PRIYA = uuid(1301);
const RAVI = uuid(1302);

describe("the meetings list", { timeout: 30_000 }, () => {
  it("shows the live meeting, then the finished ones by day with their brief lines and counts", async () => {
    await show("/meetings", (fake) => {
      fake.add({ id: v7(1), title: "  ", started_at: ist("2026-03-03", "11:30"), ended_at: null, brief_status: "waiting", lines: 1 });
      fake.add({ id: v7(2), title: "Weekly sync", started_at: ist("2026-03-03", "09:00"), ended_at: ist("2026-03-03", "09:30"), lines: 12, decisions: 2, actions_open: 1 });
      fake.add({ id: v7(3), title: "Hiring", started_at: ist("2026-03-02", "16:00"), ended_at: ist("2026-03-02", "16:45"), brief_status: "no_lines", lines: 0, summary: null });
      fake.add({ id: v7(4), title: "Old one", started_at: ist("2026-02-20", "10:00"), ended_at: ist("2026-02-20", "10:15"), brief_status: "writing", lines: 3, decisions: 0, actions_open: 0 });
    });
    await waitFor(() => expect(section("Captured")?.textContent).toContain("Old one"));
    const now = section("Now")!.textContent!;
    expect(now).toContain("A meeting");
    expect(now).toContain("Today, since 11:30 AM · Teams");
    expect(now).toContain("Capturing captions · 1 line");
    const captured = section("Captured")!;
    expect([...captured.querySelectorAll("h3")].map((heading) => heading.textContent)).toEqual(["Today", "Yesterday", "Fri 20 Feb"]);
    expect(captured.textContent).not.toContain("A meeting");
    expect(captured.textContent).toContain("We agreed on the launch date.");
    expect(captured.textContent).toContain("12 lines · 2 decisions · 1 action item to check");
    expect(captured.textContent).toContain("No lines: captions stayed off.");
    expect(captured.textContent).toContain("Writing the brief.");
    expect(captured.textContent).toContain("3 lines");
  });

  it.each([
    ["the calendar can be connected", "off", "They come from your calendar. Connect it", "Connect Google Calendar"],
    ["the calendar is connected", "on", "Meetings from your calendar, and the ones you capture, show here as they come.", null],
    ["the calendar needs attention", "needs_attention", "Meetings from your calendar, and the ones you capture", null],
    ["no calendar is known", "needs_setup", "Meetings you capture show here as they come.", null],
  ])("with no meetings and %s, says where meetings come from", async (_case, state, body, action) => {
    await show("/meetings", (fake) => {
      fake.connections = [{ kind: "google_calendar", state, since: null, has_data: false }];
    });
    await waitFor(() => expect(text()).toContain(body));
    expect(text()).toContain("No meetings yet.");
    expect(text().includes("Connect Google Calendar")).toBe(action !== null);
  });

  it("says which of its lists did not load, each with Try again, and never that nothing is there", async () => {
    const down = { status: 503, json: { error: "unavailable", message: "Down for now." } };
    ({ stack } = await showMeetings("/meetings", {
      now: NOW,
      setUp: (_fake, service) => {
        service.answer("meetings", down, down).answer("meetingSettings", down, down);
        service.on("timeline", () => down);
      },
    }));
    await waitFor(() => expect(section("Captured")?.querySelector("[role=alert]")?.textContent).toBe("Couldn’t load your meetings.Try again"));
    await waitFor(() => expect(section("Coming up")?.querySelector("[role=alert]")).toBeTruthy());
    expect(text()).not.toContain("Nothing else on your calendar");
    expect(text()).not.toContain("No meetings yet.");
    await act(async () => button("Try again", section("Captured")!)!.click());
    await waitFor(() => expect(section("Captured")?.querySelector("[role=alert]") ?? null).toBeNull());
  });

  it("with capture off shows no action items and offers to set it up", async () => {
    await show(
      "/meetings",
      (fake) => {
        fake.add({ id: v7(2), started_at: ist("2026-03-02", "09:00"), ended_at: ist("2026-03-02", "09:30"), actions: [meetingAction()] });
      },
      { on: false },
    );
    await waitFor(() => expect(text()).toContain("Meeting capture is off"));
    // The list and the calendar answer apart from the capture settings; once the meeting with an action is in, its
    // action still has no section.
    await waitFor(() => expect(section("Captured")?.textContent).toContain("Weekly sync"));
    await waitFor(() => expect(text()).toContain("From your calendar."));
    expect(section("Action items to check")).toBeNull();
  });

  it("narrows to one person's meetings and their action items, folded to three", async () => {
    await show("/meetings", (fake) => {
      fake.addPerson({ id: PRIYA, name: "Priya" });
      fake.addPerson({ id: RAVI, name: "Ravi" });
      const items = (n: number, base: number) => Array.from({ length: n }, (_, i) => meetingAction({ id: uuid(base + i), text: `Item ${base + i}` }));
      fake.add({ id: v7(1), title: "With Priya", people_ids: [PRIYA], started_at: ist("2026-03-02", "09:00"), ended_at: ist("2026-03-02", "09:30"), actions: items(4, 900) });
      fake.add({ id: v7(2), title: "With Ravi", people_ids: [RAVI], started_at: ist("2026-03-02", "11:00"), ended_at: ist("2026-03-02", "11:30"), actions: items(2, 950) });
    });
    await waitFor(() => expect(section("Action items to check")?.textContent).toContain("6 left"));
    expect(button("Show all 6")).toBeDefined();
    await act(async () => button("Show all 6")!.click());
    expect(section("Action items to check")!.querySelectorAll("li")).toHaveLength(6);

    const chips = document.querySelector('[role="group"][aria-label="Meetings with"]')!;
    expect([...chips.querySelectorAll("button")].map((chip) => chip.textContent)).toEqual(["Everyone", "Ravi", "Priya"]);
    await act(async () => button("Priya", chips)!.click());
    await waitFor(() => expect(section("Captured")?.textContent).not.toContain("With Ravi"));
    expect(button("Priya", chips)!.getAttribute("aria-pressed")).toBe("true");
    expect(section("Captured")!.textContent).toContain("With Priya");
    expect(section("Coming up")!.textContent).toContain("from your calendar, everyone");
    const items = section("Action items to check")!;
    expect(items.textContent).toContain("4 left");
    expect(items.querySelectorAll("li")).toHaveLength(3);
    expect(items.textContent).not.toContain("Item 950");
    expect(stack.service.requestsOf("meetings").some((request) => (request.query as { person_id?: string }).person_id === PRIYA)).toBe(true);
  });

  it("narrows to a group's meetings, and offers an item to the people of its own meeting", async () => {
    const DESIGN = uuid(1501);
    await show("/meetings", (fake) => {
      fake.addPerson({ id: PRIYA, name: "Priya" });
      fake.addPerson({ id: RAVI, name: "Ravi" });
      fake.addGroup({ id: DESIGN, name: "Design", person_ids: [RAVI] });
      fake.addGroup({ id: uuid(1502), name: "Nobody met", person_ids: [uuid(1399)] });
      const item = meetingAction({ id: uuid(960), owner_name: "Priya" });
      fake.add({ id: v7(1), title: "With Priya", people_ids: [PRIYA], started_at: ist("2026-03-02", "09:00"), ended_at: ist("2026-03-02", "09:30") });
      fake.add({ id: v7(2), title: "With both", people_ids: [RAVI, PRIYA], started_at: ist("2026-03-02", "11:00"), ended_at: ist("2026-03-02", "11:30"), actions: [item] });
    });
    const chips = () => document.querySelector('[role="group"][aria-label="Meetings with"]')!;
    await waitFor(() => expect([...chips().querySelectorAll("button")].map((chip) => chip.textContent)).toEqual(["Everyone", "Design", "Ravi", "Priya"]));
    await act(async () => button("Design", chips())!.click());
    await waitFor(() => expect(section("Captured")?.textContent).not.toContain("With Priya"));
    expect(section("Captured")!.textContent).toContain("With both");
    expect(stack.service.requestsOf("meetings").some((request) => (request.query as { group_id?: string }).group_id === DESIGN)).toBe(true);

    // Priya owns the item, so only Ravi of that meeting is offered.
    await act(async () => button("Reassign", section("Action items to check")!)!.click());
    const picker = document.querySelector('[role="group"][aria-label="Who does it"]')!;
    expect([...picker.querySelectorAll("button")].map((choice) => choice.textContent?.trim())).toEqual([expect.stringContaining("Ravi"), "Reassign"]);
  });

  it("loads earlier pages with the last start as the bound", async () => {
    await show("/meetings", (fake) => {
      for (let n = 0; n < 23; n += 1) {
        const start = NOW - (n + 2) * 3_600_000;
        fake.add({ id: v7(100 + n), title: `Meeting ${n}`, started_at: new Date(start).toISOString(), ended_at: new Date(start + 1_800_000).toISOString() });
      }
    });
    await waitFor(() => expect(button("Show earlier meetings")).toBeDefined());
    expect(text()).not.toContain("Meeting 22");
    await act(async () => button("Show earlier meetings")!.click());
    await waitFor(() => expect(text()).toContain("Meeting 22"));
    const pages = stack.service.requestsOf("meetings").map((request) => request.query as { before?: string; limit?: number });
    expect(pages.at(-1)).toEqual({ before: new Date(NOW - 21 * 3_600_000).toISOString(), limit: 20 });
    await waitFor(() => expect(button("Show earlier meetings")).toBeUndefined());
  });

  it("accepting an item puts it in the plans with a notice whose undo sends it back to check", async () => {
    await show("/meetings", (fake) => {
      fake.add({ id: v7(1), started_at: ist("2026-03-02", "09:00"), ended_at: ist("2026-03-02", "09:30"), actions: [meetingAction({ mine: false, owner_name: "Priya " })] });
    });
    await waitFor(() => expect(button("Accept")).toBeDefined());
    await act(async () => button("Accept")!.click());
    await waitFor(() => expect(text()).toContain("A follow-up with Priya, in your plans."));
    await cacheTold();
    const sent = stack.service.requestsOf("answerMeetingAction")[0]!.body as { status: string; plan_id: string };
    expect(sent.status).toBe("accepted");
    expect(sent.plan_id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7/);
    expect(section("Action items to check")!.textContent).toContain("all checked");
    await act(async () => button("Undo")!.click());
    await waitFor(() => expect(text()).toContain("Back to check."));
    expect(stack.service.requestsOf("answerMeetingAction")[1]!.body).toMatchObject({ status: "proposed", plan_id: null });
    await waitFor(() => expect(section("Action items to check")!.textContent).toContain("1 left"));
  });
});
