// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { queryKeys } from "../../lib/query-keys.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import type { MeetingsFake } from "../../testing/fake-service/meetings.ts";
import { v7 } from "../../testing/fixtures/records.ts";
import { button, closeMeetings, section, showMeetings, text, waitFor } from "../../testing/meetings-screens.tsx";
import { registerBuildScreens } from "../../testing/screens.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { cacheTold } from "../../testing/until.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

const NOW = Date.parse("2026-03-03T06:30:00.000Z");
const ist = (day: string, clock: string) => new Date(Date.parse(`${day}T${clock}:00.000+05:30`)).toISOString();

let stack: CoreStack;
let fake: MeetingsFake;
let stepped = steppedTimers();
afterEach(closeMeetings);

const pressed = (within: ParentNode) => [...within.querySelectorAll('button[aria-pressed="true"]')].map((element) => element.textContent);
const sentSettings = () => stack.service.requestsOf("updateMeetingSettings").map((request) => request.body);

async function show(settings: Record<string, unknown>, setUp: (fake: MeetingsFake) => void = () => {}) {
  stepped = steppedTimers();
  ({ stack, fake } = await showMeetings("/connections/meeting-capture", { now: NOW, timers: stepped.timers, settings, setUp }));
}

describe("the meeting capture page", { timeout: 30_000 }, () => {
  it("with capture off explains it and turns it on with the user's agreement", async () => {
    await show({ on: false });
    await waitFor(() => expect(button("Agree and turn on")).toBeDefined());
    expect(section("What it never does")!.textContent).toContain("Join your meeting as a bot");
    await act(async () => button("Agree and turn on")!.click());
    await waitFor(() => expect(text()).toContain("Meeting capture is on."));
    await cacheTold();
    expect(sentSettings()).toEqual([{ on: true }]);
    expect(section("Where it captures")).not.toBeNull();
    await act(async () => button("Undo")!.click());
    await waitFor(() => expect(sentSettings()).toEqual([{ on: true }, { on: false }]));
  });

  it("shows where it captured from the loaded meetings, and no delete for a live one", async () => {
    await show({ on: true }, (fake) => {
      fake.add({ id: v7(1), title: "Standup", source: "desktop", started_at: ist("2026-03-02", "09:00"), ended_at: ist("2026-03-02", "09:15") });
      fake.add({ id: v7(2), title: "Earlier", source: "desktop", started_at: ist("2026-02-27", "09:00"), ended_at: ist("2026-02-27", "09:15") });
      fake.add({ id: v7(3), title: "Live now", source: "extension", started_at: ist("2026-03-03", "11:50"), ended_at: null });
    });
    await waitFor(() => expect(section("Captured meetings")?.textContent).toContain("Standup"));
    const where = section("Where it captures")!.textContent!;
    expect(where).toContain("Last captured Mon 2 Mar");
    expect(where).toContain("Last captured Tue 3 Mar");
    expect(where).toContain("Not used yet");
    expect(button("Delete this meeting: Standup")).toBeDefined();
    expect(button("Delete this meeting: Live now")).toBeUndefined();
    expect(document.querySelector('a[aria-label="Open its brief: Live now"]')).not.toBeNull();
    // The page stands beside the connections, as theirs do, its own row the current one.
    await waitFor(() => expect(document.querySelector('section[aria-label="Connections"] a[aria-current="page"]')?.getAttribute("href")).toBe("/connections/meeting-capture"));
  });

  it.each([
    ["a stored 180 days reads as until deleted; a longer choice is sent at once", 180, "1 year", 365, false],
    ["a longer retention is sent at once", 30, "1 year", 365, false],
    ["a shorter retention waits for its undo to pass", 365, "30 days", 30, true],
    ["until deleted after a number is sent at once", 90, "Until deleted", null, false],
  ])("%s", async (_case, stored, choice, days, held) => {
    await show({ on: true, retention_days: stored });
    await waitFor(() => expect(section("What’s kept")).not.toBeNull());
    if (stored === 180) expect(pressed(section("What’s kept")!)).toEqual(["Until deleted"]);
    await act(async () => button(choice, section("What’s kept")!)!.click());
    await waitFor(() => expect(pressed(section("What’s kept")!)).toEqual([choice]));
    if (held) {
      expect(sentSettings()).toEqual([]);
      stepped.fire();
    }
    await waitFor(() => expect(sentSettings()).toEqual([{ retention_days: days }]));
    expect(fake.settings.retention_days).toBe(days);
  });

  it("a shorter retention undone within its toast sends nothing and shows the old choice", async () => {
    await show({ on: true, retention_days: 90 });
    await waitFor(() => expect(section("What’s kept")).not.toBeNull());
    await act(async () => button("30 days", section("What’s kept")!)!.click());
    expect(text()).toContain("Meetings older than 30 days will be deleted for good.");
    await act(async () => button("Undo")!.click());
    stepped.fire();
    expect(pressed(section("What’s kept")!)).toEqual(["90 days"]);
    expect(sentSettings()).toEqual([]);
  });

  it("a failed change leaves the settings as they were and says so", async () => {
    await show({ on: true, language_alone: "en" });
    await waitFor(() => expect(section("Caption language when you’re alone")).not.toBeNull());
    stack.service.answer("updateMeetingSettings", { status: 500, json: { error: "internal", message: "boom" } });
    await act(async () => button("Hindi")!.click());
    await waitFor(() => expect(text()).toContain("That didn’t save. Check your connection and try again."));
    expect(pressed(section("Caption language when you’re alone")!)).toEqual(["English"]);
  });

  it("deleting a meeting hides it at once; undo brings it back once the restore succeeds", async () => {
    await show({ on: true }, (fake) => {
      fake.add({ id: v7(1), title: "Standup", started_at: ist("2026-03-02", "09:00"), ended_at: ist("2026-03-02", "09:15") });
    });
    await waitFor(() => expect(button("Delete this meeting: Standup")).toBeDefined());
    await act(async () => button("Delete this meeting: Standup")!.click());
    await waitFor(() => expect(text()).toContain("Standup deleted."));
    await cacheTold();
    expect(section("Captured meetings")!.textContent).toContain("No captured meetings yet.");
    stack.service.answer("restoreMeeting", { status: 404, json: { error: "not_found", message: "gone" } });
    await act(async () => button("Undo")!.click());
    await waitFor(() => expect(text()).toContain("It couldn’t be brought back: it’s gone for good."));
    expect(section("Captured meetings")!.textContent).not.toContain("Standup");
  });

  it("a read of the list sent before a delete and answered after it does not bring the meeting back", async () => {
    await show({ on: true }, (fake) => {
      fake.add({ id: v7(1), title: "Standup", started_at: ist("2026-03-02", "09:00"), ended_at: ist("2026-03-02", "09:15") });
    });
    await waitFor(() => expect(button("Delete this meeting: Standup")).toBeDefined());
    const read = stack.service.hold("meetings");
    await act(async () => void stack.core.queryClient.invalidateQueries({ queryKey: queryKeys.meetings() }));
    await waitFor(() => expect(read.waiting).toBe(1));
    await act(async () => button("Delete this meeting: Standup")!.click());
    await waitFor(() => expect(text()).toContain("Standup deleted."));
    await act(async () => read.release());
    await waitFor(() => {
      expect(stack.service.requestsOf("meetings").length).toBeGreaterThanOrEqual(2);
      expect(stack.core.queryClient.isFetching({ queryKey: queryKeys.meetings() })).toBe(0);
    });
    await cacheTold();
    expect(section("Captured meetings")!.textContent).toContain("No captured meetings yet.");
    expect(stack.service.requestsOf("meetings")).toHaveLength(3);
  });

  it("undoing a delete brings the meeting back", async () => {
    await show({ on: true }, (fake) => {
      fake.add({ id: v7(1), title: "Standup", started_at: ist("2026-03-02", "09:00"), ended_at: ist("2026-03-02", "09:15") });
    });
    await waitFor(() => expect(button("Delete this meeting: Standup")).toBeDefined());
    await act(async () => button("Delete this meeting: Standup")!.click());
    await waitFor(() => expect(text()).toContain("Standup deleted."));
    await act(async () => button("Undo")!.click());
    await waitFor(() => expect(text()).toContain("Standup is back."));
    await waitFor(() => expect(button("Delete this meeting: Standup")).toBeDefined());
  });

  it("captures shared screens from its switch, telling the change", async () => {
    await show({ on: true, screen_capture: false });
    await waitFor(() => expect(document.querySelector('[role="switch"][aria-labelledby="meeting-capture-screens"]')).not.toBeNull());
    const toggle = document.querySelector<HTMLButtonElement>('[role="switch"][aria-labelledby="meeting-capture-screens"]')!;
    expect(toggle.getAttribute("aria-checked")).toBe("false");
    await act(async () => toggle.click());
    await waitFor(() => expect(text()).toContain("Shared screens will be captured"));
    await cacheTold();
    expect(sentSettings()).toEqual([{ screen_capture: true }]);
    expect(toggle.getAttribute("aria-checked")).toBe("true");
  });
});
