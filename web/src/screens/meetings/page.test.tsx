// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { queryKeys } from "../../lib/query-keys.ts";
import { briefText } from "../../services/meetings/texts.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import { meetingAction, uuid, v7 } from "../../testing/fixtures/records.ts";
import { button, closeMeetings, section, showMeetings, text, waitFor } from "../../testing/meetings-screens.tsx";
import { typeInto } from "../../testing/mounted.tsx";
import { registerBuildScreens } from "../../testing/screens.ts";
import { pictureOf, readScreen, stripOf } from "./shared-screen.tsx";
import { cacheTold, untilFound } from "../../testing/until.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

const NOW = Date.parse("2026-03-03T06:30:00.000Z");
const ist = (clock: string) => new Date(Date.parse(`2026-03-03T${clock}:00.000+05:30`)).toISOString();
const ID = v7(1);

let stack: CoreStack;
afterEach(closeMeetings);

const line = (n: number, clock: string, speaker: string, words: string, extra: Record<string, unknown> = {}) => ({
  id: v7(800 + n),
  seq: n,
  speaker,
  text: words,
  text_latin: null,
  started_at: ist(clock),
  ended_at: ist(clock),
  track: "remote",
  own: speaker === "Ada",
  twin: null,
  ...extra,
});

const PRIYA = uuid(1301);
/** The start of a JPEG file in base64: its bytes begin FF D8 FF. */
const JPEG = "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP8=";
const RAVI = uuid(1302);

async function show(meeting: Record<string, unknown>, path = `/meetings/${ID}`, pictures: Record<string, string> = {}) {
  ({ stack } = await showMeetings(path, {
    now: NOW,
    setUp: (fake) => {
      fake.addPerson({ id: PRIYA, name: "Priya Shah" });
      fake.addPerson({ id: RAVI, name: "Ravi" });
      fake.add({ id: ID, started_at: ist("09:00"), ended_at: ist("09:45"), ...meeting });
      for (const [frame, body] of Object.entries(pictures)) fake.pictures.set(frame, body);
    },
  }));
}

const transcript = [line(2, "09:05", "Priya Shah", "Ship on the 12th."), line(1, "09:01", "Ada", "Shall we ship?"), line(3, "09:06", "Priya Shah", "I'll tell sales.")];
const readyBrief = {
  version: 1,
  summary: "Shipping on the 12th.",
  summary_line_ids: [v7(802), v7(801)],
  decisions: [{ text: "Ship on the 12th", line_ids: [v7(802)] }],
  written_at: ist("09:50"),
  unread_lines: 2,
};

describe("the meeting page", { timeout: 30_000 }, () => {
  it("shows the brief with its cited lines in order, the items with their choices, and the footnote", async () => {
    await show({
      title: "Launch",
      transcript,
      brief: readyBrief,
      people_ids: [PRIYA, RAVI, PRIYA.toUpperCase()],
      actions: [meetingAction({ owner_name: "Priya Shah", mine: false, line_ids: [v7(802)] }), meetingAction({ id: uuid(802), text: "Old", status: "dismissed" })],
    });
    await waitFor(() => expect(section("Summary")?.textContent).toContain("Shipping on the 12th."));
    const chips = [...section("Summary")!.querySelectorAll("button")].map((chip) => chip.getAttribute("aria-label"));
    expect(chips).toEqual(["Jump to 9:01, Ada", "Jump to 9:05, Priya Shah"]);
    expect(section("Decisions")!.textContent).toContain("Ship on the 12th");
    expect(section("Action items")!.textContent).toContain("1 to check");
    expect(section("Action items")!.textContent).toContain("Bring it back");
    // The owner and the item's cited line read as two words, not one run.
    expect(section("Action items")!.querySelector(".meeting-action__meta")!.textContent).toMatch(/Priya Shah 9:05/);
    await act(async () => button("Reassign")!.click());
    const picker = document.querySelector('[role="group"][aria-label="Who does it"]')!;
    expect([...picker.querySelectorAll("button")].map((choice) => choice.textContent)).toEqual(["RRavi", "Reassign"]);
    expect(text()).toContain("Your 1 answer stays if it’s written again. 2 lines couldn’t be read for the brief.");
    expect(text()).toContain("Tue 3 Mar · 9:00 – 9:45 AM · 45 m · Teams · 42 lines · captured by you");
  });

  it.each([
    ["gone", null, "This meeting is gone."],
    ["deleted", { deleted_at: ist("10:00"), transcript }, "This meeting’s transcript and brief are deleted"],
    ["without lines", { transcript: [], lines: 0 }, "No lines from this meeting"],
    ["live", { ended_at: null, transcript }, "Capturing now. The brief comes once the meeting ends"],
    ["writing", { brief_status: "writing", transcript }, "The transcript is ready now."],
    ["ready without a brief", { brief_status: "ready", brief: null, transcript }, "The transcript is ready now."],
    ["waiting for consent", { brief_status: "needs_consent", transcript }, "The brief waits for your OK"],
    ["failed", { brief_status: "failed", transcript }, "The brief couldn’t be written"],
  ])("a meeting %s says so", async (_case, meeting, words) => {
    await show(meeting ?? {}, meeting === null ? `/meetings/${v7(99)}` : undefined);
    await waitFor(() => expect(text()).toContain(words));
  });

  it("marks a line, takes the mark back, and puts it back when the service refuses", async () => {
    await show({ transcript });
    await waitFor(() => expect(section("The transcript")).not.toBeNull());
    const first = document.querySelector(`[data-line="${v7(801)}"]`)!;
    await act(async () => button("Mark this line", first)!.click());
    await act(async () => button("Decision", first)!.click());
    await waitFor(() => expect(text()).toContain("Marked as decision."));
    await cacheTold();
    expect(stack.service.requestsOf("putMeetingMark")[0]!.body).toEqual({ kind: "decision", line_id: v7(801), at: ist("09:01") });
    expect(section("Your marks")!.textContent).toContain("“Shall we ship?”");

    stack.service.answer("removeMeetingMark", { status: 500, json: { error: "internal", message: "boom" } });
    await act(async () => button("Take back the decision mark", first)!.click());
    await waitFor(() => expect(text()).toContain("That didn’t save."));
    await cacheTold();
    expect(button("Take back the decision mark", first)).toBeDefined();
    await act(async () => button("Take back the decision mark", first)!.click());
    await waitFor(() => expect(text()).toContain("Mark taken back."));
    await cacheTold();
    expect(section("Your marks")!.textContent).toContain("No marks yet.");
  });

  it("a line marked twice with one kind shows two take-backs, each for its own mark", async () => {
    const marks = [1, 2].map((n) => ({ id: uuid(700 + n), kind: "highlight", line_id: v7(801), at: ist("09:01") }));
    await show({ transcript, marks });
    await waitFor(() => expect(section("The transcript")).not.toBeNull());
    const first = document.querySelector(`[data-line="${v7(801)}"]`)!;
    const takeBacks = [...first.querySelectorAll('button[aria-label="Take back the highlight mark"]')] as HTMLButtonElement[];
    expect(takeBacks).toHaveLength(2);
    await act(async () => takeBacks[1]!.click());
    await waitFor(() => expect(stack.service.requestsOf("removeMeetingMark")).toHaveLength(1));
    expect(stack.service.requestsOf("removeMeetingMark")[0]!.params.markId).toBe(uuid(702));
    await cacheTold();
    expect(first.querySelectorAll('button[aria-label="Take back the highlight mark"]')).toHaveLength(1);
  });

  it.each([
    ["both", "Both", "4 of 4"],
    ["English", "English", "3 of 3"],
    ["as captured", "As captured", "2 of 2"],
  ])("searches a bilingual transcript in mode %s", async (_case, mode, count) => {
    const twin = (words: string) => ({ id: uuid(900), text: words, text_latin: null, track: "b" });
    await show({
      transcript: [
        line(1, "09:01", "Ravi", "kal ship karenge", { twin: twin("we ship tomorrow") }),
        line(2, "09:02", "Ravi", "theek hai", { twin: twin("fine, ship it") }),
        line(3, "09:03", "Ravi", "ship", { text_latin: "SHIP" }),
      ],
    });
    await waitFor(() => expect(section("The transcript")).not.toBeNull());
    if (mode !== "Both") await act(async () => button(mode)!.click());
    const field = document.querySelector('input[aria-label="Search this meeting"]') as HTMLInputElement;
    await typeInto(field, "ship");
    // Forward one, then back two: the second step back wraps round to the last hit.
    await act(async () => button("Next match")!.click());
    await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", shiftKey: true, bubbles: true })));
    await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", shiftKey: true, bubbles: true })));
    expect(section("The transcript")!.textContent).toContain(count);
  });

  it("keeps the note when it is left, and sends nothing when it did not change", async () => {
    await show({ transcript, note: "first" });
    const field = await untilFound(() => document.querySelector<HTMLTextAreaElement>('textarea[aria-label="Your note"]'), 10_000);
    await act(async () => {
      field.focus();
      field.blur();
    });
    expect(stack.service.requestsOf("putMeetingNote")).toHaveLength(0);
    await act(async () => {
      field.focus();
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
      setter.call(field, "   ");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => field.blur());
    await waitFor(() => expect(text()).toContain("Note cleared."));
    expect(stack.service.requestsOf("putMeetingNote")[0]!.body).toEqual({ note: null });
  });

  it("jumps to the line of the address once it arrives, and only once", async () => {
    await show({ transcript, ended_at: null }, `/meetings/${ID}?line=${v7(809)}`);
    await waitFor(() => expect(section("The transcript")).not.toBeNull());
    expect(document.querySelector(".meeting-line--flash")).toBeNull();
    const later = line(9, "09:20", "Ada", "One more thing.");
    await act(async () =>
      stack.core.queryClient.setQueryData(queryKeys.meeting(ID), (meeting: { transcript: unknown[] }) => ({ ...meeting, transcript: [...meeting.transcript, later] })),
    );
    // The cache tells its watchers on a later task, so the line may show only after the update above returned.
    await waitFor(() => expect(document.querySelector(`[data-line="${v7(809)}"]`)).not.toBeNull());
    const arrived = document.querySelector(`[data-line="${v7(809)}"]`);
    expect(document.activeElement).toBe(arrived);
    // The flash starts with the render after the jump.
    await waitFor(() => expect(arrived!.className).toContain("meeting-line--flash"));
    (document.querySelector(`[data-line="${v7(801)}"]`) as HTMLElement).focus();
    await act(async () =>
      stack.core.queryClient.setQueryData(queryKeys.meeting(ID), (meeting: { lines: number }) => ({ ...meeting, lines: meeting.lines + 1 })),
    );
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(document.activeElement).toBe(document.querySelector(`[data-line="${v7(801)}"]`));
  });

  it("writing the brief again is offered only once the meeting ended; the menu moves with the arrows", async () => {
    await show({ transcript, ended_at: null });
    await waitFor(() => expect(button("More")).toBeDefined());
    await act(async () => button("More")!.click());
    expect(button("Write the brief again")!.disabled).toBe(true);
    expect(button("Copy the brief")!.disabled).toBe(true);
    expect(text()).toContain("Wait until the meeting ends to write its brief.");
    expect(document.activeElement?.textContent).toBe("Export as Markdown");
    const menu = document.querySelector('[role="menu"]')!;
    await act(async () => menu.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true })));
    expect(document.activeElement?.textContent).toBe("Delete this meeting");
    await act(async () => menu.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true })));
    expect(document.activeElement?.textContent).toBe("Export as Markdown");
    await act(async () => menu.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(document.querySelector('[role="menu"]')).toBeNull();
    expect(document.activeElement).toBe(button("More"));
  });

  it("copies the brief through the kit's copy, and says when nothing could copy it", async () => {
    const copied: string[] = [];
    vi.stubGlobal("isSecureContext", true);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText: async (words: string) => void copied.push(words) } });
    try {
      await show({ transcript, brief: readyBrief });
      await waitFor(() => expect(button("More")).toBeDefined());
      await act(async () => button("More")!.click());
      await act(async () => button("Copy the brief")!.click());
      await waitFor(() => expect(text()).toContain("The brief is copied."));
      expect(copied[0]).toMatch(/^Weekly sync\nToday, 9:00 – 9:45 AM · .*\n\nSummary: Shipping on the 12th\./);
      // Refused by the clipboard, with no copy command to fall back on: the failure says so.
      vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText: () => Promise.reject(new Error("denied")) } });
      await act(async () => button("More")!.click());
      await act(async () => button("Copy the brief")!.click());
      await waitFor(() => expect(text()).toContain("That didn’t save. Check your connection and try again."));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("a brief asked again while the service still counts the meeting live says to wait", async () => {
    await show({ transcript, brief: readyBrief });
    await waitFor(() => expect(button("More")).toBeDefined());
    stack.service.answer("writeBriefAgain", { status: 409, json: { error: "live", message: "Still live." } });
    await act(async () => button("More")!.click());
    await act(async () => button("Write the brief again")!.click());
    await waitFor(() => expect(text()).toContain("Wait until the meeting ends to write its brief."));
  });

  it("deleting from the menu shows the deleted state", async () => {
    await show({ transcript, title: "Launch" });
    await waitFor(() => expect(button("More")).toBeDefined());
    await act(async () => button("More")!.click());
    await act(async () => button("Delete this meeting")!.click());
    await waitFor(() => expect(text()).toContain("This meeting’s transcript and brief are deleted"));
    expect(text()).toContain("Launch deleted.");
  });
});

describe("the brief as text", () => {
  it("leaves out dismissed items and names owners", () => {
    const meeting = {
      title: " Launch ",
      brief: { ...readyBrief, decisions: [{ text: "Ship", line_ids: [] }], summary: "We ship." },
      actions: [
        meetingAction({ text: "Mine", mine: true }),
        meetingAction({ text: "Theirs", mine: false, owner_name: "Priya" }),
        meetingAction({ text: "Nobody's", mine: false, owner_name: " " }),
        meetingAction({ text: "Dropped", status: "dismissed" }),
      ],
    } as Parameters<typeof briefText>[0];
    expect(briefText(meeting, "Today, 9:00 – 9:45 AM · Teams")).toBe(
      ["Launch", "Today, 9:00 – 9:45 AM · Teams", "", "Summary: We ship.", "", "Decisions:", "- Ship", "", "Action items:", "- Mine (You)", "- Theirs (Priya)", "- Nobody's"].join(
        "\n",
      ),
    );
    expect(briefText({ title: null, brief: null, actions: [] }, "when")).toBe("A meeting\nwhen");
  });
});

describe("the shared screen", { timeout: 30_000 }, () => {
  it("picks twelve frames evenly, shows the moments, and asks for the slides to be described", async () => {
    const frames = Array.from({ length: 23 }, (_, n) => ({ id: `f${n}`, captured_at: ist("09:10"), at: ist("09:10"), width: 1, height: 1, described: n > 0 }));
    await show(
      { transcript, screen: { frames, moments: [{ frame_id: "f0", at: ist("09:10"), offset_ms: 0, shown: "The roadmap", text: [] }], describe: null } },
      undefined,
      { f0: JSON.stringify({ mime: "image/jpeg", data: JPEG }), f2: `data:image/jpeg;base64,${JPEG}` },
    );
    await waitFor(() => expect(section("Shared screen")).not.toBeNull());
    const shared = section("Shared screen")!;
    expect(shared.textContent).toContain("Shared screen · 23 frames");
    expect(shared.querySelectorAll("figure")).toHaveLength(12);
    expect(shared.textContent).toContain("The roadmap TEXT: none");
    // The two frames whose picture crossed the proxy as text show it; the others, whose bytes the proxy mangled,
    // stay empty tiles: no picture is built from them.
    await waitFor(() => expect(shared.querySelectorAll("img")).toHaveLength(2));
    expect([...shared.querySelectorAll("img")].map((img) => img.getAttribute("src"))).toEqual([`data:image/jpeg;base64,${JPEG}`, `data:image/jpeg;base64,${JPEG}`]);
    expect(shared.querySelectorAll('[aria-label="No picture of the shared screen at 9:10 AM"]')).toHaveLength(10);
    await act(async () => button("Describe the slides", shared)!.click());
    await waitFor(() => expect(shared.textContent).toContain("Describing the slides…"));
    expect(button("Describe the slides", shared)).toBeUndefined();
  });

  it.each([
    { label: "base64 text", body: JPEG, picture: true },
    { label: "a JPEG data URL, with line breaks", body: `data:image/jpeg;base64,${JPEG.slice(0, 20)}\n${JPEG.slice(20)}`, picture: true },
    { label: "JSON with the picture in data", body: JSON.stringify({ data: JPEG }), picture: true },
    { label: "JSON naming another type", body: JSON.stringify({ mime: "image/png", data: JPEG }), picture: false },
    { label: "the JPEG's bytes as the proxy decodes them", body: "\uFFFD\uFFFD\uFFFD\uFFFD\u0000\u0010JFIF", picture: false },
    { label: "base64 of a PNG", body: "iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB", picture: false },
    { label: "cut base64", body: JPEG.slice(0, 9), picture: false },
    { label: "broken JSON", body: "{data:", picture: false },
    { label: "nothing", body: "", picture: false },
  ])("takes a picture from $label: $picture", ({ body, picture }) => {
    expect(pictureOf(body)).toBe(picture ? `data:image/jpeg;base64,${JPEG}` : null);
  });

  it.each([
    [5, [0, 1, 2, 3, 4]],
    [12, Array.from({ length: 12 }, (_, n) => n)],
    [23, [0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22]],
    [100, [0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99]],
  ])("of %i frames the strip shows %j", (count, picked) => {
    expect(stripOf(Array.from({ length: count }, (_, n) => n))).toEqual(picked);
  });

  it("reads an odd screen answer without failing", () => {
    expect(readScreen({ frames: [{ id: 3 }, { id: "a", captured_at: "t" }, null], moments: "no", describe: { status: "writing" } })).toEqual({
      frames: [{ id: "a", at: "t", described: false }],
      moments: [],
      describe: "writing",
    });
    expect(readScreen(null)).toEqual({ frames: [], moments: [], describe: null });
  });

  it("is left out when the meeting has no frames or the screen cannot be read", async () => {
    await show({ transcript });
    stack.service.answer("getMeetingScreen", { status: 500, json: { error: "internal", message: "boom" } });
    await waitFor(() => expect(section("The transcript")).not.toBeNull());
    expect(section("Shared screen")).toBeNull();
  });
});
