// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { MeetingsFake } from "../../testing/fake-service/meetings.ts";
import { meetingAction, uuid, v7 } from "../../testing/fixtures/records.ts";
import { button, closeMeetings, section, showMeetings, waitFor } from "../../testing/meetings-screens.tsx";
import { registerBuildScreens } from "../../testing/screens.ts";
import { typeInto } from "../../testing/mounted.tsx";
import { windowOf } from "../../testing/window-width.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

// Noon in Kolkata, the fixture account's zone, on Tuesday 3 March.
const NOW = Date.parse("2026-03-03T06:30:00.000Z");
const ist = (day: string, clock: string) => new Date(Date.parse(`${day}T${clock}:00.000+05:30`)).toISOString();

// A desk-wide window: the media queries answer as a browser 1,280 pixels wide would.
beforeEach(() => windowOf(1280));
afterEach(() => {
  closeMeetings();
  vi.unstubAllGlobals();
});

const three = (fake: MeetingsFake) => {
  fake.add({ id: v7(1), title: "Weekly sync", started_at: ist("2026-03-03", "09:00"), ended_at: ist("2026-03-03", "09:30") });
  fake.add({ id: v7(2), title: "Hiring", started_at: ist("2026-03-02", "16:00"), ended_at: ist("2026-03-02", "16:45"), brief_status: "writing" });
  fake.add({ id: v7(3), title: "Old one", started_at: ist("2026-02-20", "10:00"), ended_at: ist("2026-02-20", "10:15") });
};
const list = () => document.querySelector('nav[aria-label="Meetings"]') as HTMLElement;
const rows = () => [...list().querySelectorAll<HTMLElement>("[data-desk-row]")];
const press = (key: string, target: EventTarget = document.body) =>
  act(async () => void target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true })));

describe("the meetings desk", { timeout: 30_000 }, () => {
  it("shows the list beside the newest meeting, or beside the meeting of the address", async () => {
    await showMeetings("/meetings", { now: NOW, setUp: three });
    await waitFor(() => expect(section("Weekly sync")?.textContent).toContain("audio never kept"));
    expect([...list().querySelectorAll("h3")].map((heading) => heading.textContent)).toEqual(["Today", "Earlier this week", "Earlier"]);
    expect(rows().map((row) => row.getAttribute("aria-current"))).toEqual(["page", null, null]);
    expect(rows()[0]!.textContent).toContain("Brief");
    closeMeetings();

    await showMeetings(`/meetings/${v7(2)}`, { now: NOW, setUp: three });
    await waitFor(() => expect(section("Hiring")).not.toBeNull());
    expect(rows().map((row) => row.getAttribute("aria-current"))).toEqual([null, "page", null]);
  });

  it("says nothing about the meetings until the list has answered", async () => {
    let answer = () => {};
    await showMeetings("/meetings", {
      now: NOW,
      setUp: (fake, service) => {
        three(fake);
        service.on("meetings", () => new Promise((resolve) => (answer = () => resolve({ json: { meetings: [], next_before: null } }))));
      },
    });
    await waitFor(() => expect(document.querySelector('.meetings-desk__card[aria-busy="true"]')).not.toBeNull());
    expect(document.body.textContent).not.toContain("No meetings yet.");
    await act(async () => answer());
    await waitFor(() => expect(document.body.textContent).toContain("No meetings yet."));
  });

  it("narrows the list as the query is typed, clears it with Escape, and walks the rows with the arrows", async () => {
    await showMeetings("/meetings", { now: NOW, setUp: three });
    await waitFor(() => expect(rows()).toHaveLength(3));
    const field = list().querySelector("input")!;
    expect(field.getAttribute("aria-label")).toBe("Search meetings by title or person");
    await typeInto(field, "TEAMS");
    expect(rows()).toHaveLength(3);
    await typeInto(field, "hir");
    expect(rows().map((row) => row.textContent)).toEqual([expect.stringContaining("Hiring")]);
    await typeInto(field, "nothing like it");
    expect(list().textContent).toContain("No meeting matches.");
    await press("Escape", field);
    expect(field.value).toBe("");
    await press("ArrowDown", field);
    expect(document.activeElement).toBe(rows()[0]);
    await press("ArrowDown", document.activeElement!);
    await press("ArrowDown", document.activeElement!);
    await press("ArrowDown", document.activeElement!);
    expect(document.activeElement).toBe(rows()[2]);
    await press("ArrowUp", document.activeElement!);
    expect(document.activeElement).toBe(rows()[1]);
  });

  it("shows a finished meeting with its desk line and its transcript beside it, all lines or only the marked ones", async () => {
    const line = (n: number, clock: string, words: string) => ({
      id: v7(800 + n),
      seq: n,
      speaker: "Ada",
      text: words,
      text_latin: null,
      started_at: ist("2026-03-03", clock),
      ended_at: ist("2026-03-03", clock),
      track: "remote",
      own: false,
      twin: null,
    });
    const ANA = uuid(1301);
    const screen = await showMeetings(`/meetings/${v7(1)}`, {
      now: NOW,
      setUp: (fake) => {
        fake.addPerson({ id: ANA, name: "Ana" });
        fake.add({
          id: v7(1),
          title: "Launch",
          platform: "meet",
          people_ids: [ANA],
          started_at: ist("2026-03-03", "09:00"),
          ended_at: ist("2026-03-03", "09:30"),
          transcript: [line(1, "09:01", "Shall we ship?"), line(2, "09:05", "Ship on the 12th.")],
          marks: [{ id: v7(901), kind: "decision", line_id: v7(802), at: ist("2026-03-03", "09:05") }],
          actions: [meetingAction({ id: uuid(960), status: "proposed" }), meetingAction({ id: uuid(961), status: "dismissed" })],
          brief: {
            version: 1,
            summary: "Shipping.",
            summary_line_ids: [],
            decisions: [
              { text: "Ship on the 12th", line_ids: [v7(802)] },
              { text: "Ask sales", line_ids: [v7(801)] },
            ],
            important: [{ text: "Price stays", line_ids: [v7(801)], from_note: true }],
            notes_changed: true,
            written_at: ist("2026-03-03", "09:40"),
            unread_lines: 0,
          },
        });
      },
    });
    await waitFor(() => expect(section("Launch")?.textContent).toContain("9:00 – 9:30 AM"));
    expect(section("Launch")!.textContent).toContain("9:00 – 9:30 AM\u00a0· Ana\u00a0· from Meet’s captions\u00a0· audio never kept");
    expect(button("Copy brief")).toBeDefined();
    expect(button("More")?.textContent).toBe("");
    expect(section("Action items")!.querySelector("h2")?.textContent).toBe("Action items one to check");
    // On the desk a dismissed item only says so; bringing it back is the page's.
    expect(section("Action items")!.textContent).toContain("Dismissed");
    expect(button("Bring it back", section("Action items")!)).toBeUndefined();
    expect(section("Launch")!.querySelector("[role=status]")?.textContent).toBe("Your notes changed: updating");
    expect(section("What was important")!.textContent).toContain("Price stays");
    expect(section("What was important")!.textContent).toContain("from your note");
    // Only the decision whose line carries a decision mark says the user marked it.
    expect([...section("Decisions")!.querySelectorAll("li")].map((item) => item.textContent?.includes("You marked this"))).toEqual([true, false]);
    const side = document.querySelector('aside[aria-label="Transcript"]') as HTMLElement;
    const shown = () => [...side.querySelectorAll("[data-line]")].map((element) => element.querySelector(".meeting-line__text")?.textContent);
    expect(shown()).toEqual(["Shall we ship?", "Ship on the 12th."]);
    expect(side.querySelector("[data-line] .meeting-line__who")?.textContent).toBe("Ada:");
    expect(button("All 2", side)?.getAttribute("aria-pressed")).toBe("true");
    const kinds = (n: number) => side.querySelectorAll('[role="group"][aria-label="Mark this line"]')[n]!;
    const pressed = (n: number) => [...kinds(n).querySelectorAll("button")].map((kind) => `${kind.textContent} ${kind.getAttribute("aria-pressed")}`);
    expect(pressed(1)).toEqual(["Highlight false", "Decision true", "Action false"]);
    await act(async () => button("Highlight", kinds(0))!.click());
    await waitFor(() => expect(screen.stack.service.requestsOf("putMeetingMark").map((request) => request.body)).toMatchObject([{ kind: "highlight", line_id: v7(801) }]));
    await act(async () => button("Decision", kinds(1))!.click());
    await waitFor(() => expect(screen.stack.service.requestsOf("removeMeetingMark")).toHaveLength(1));

    await act(async () => button("Marked", side)!.click());
    expect(shown()).toEqual(["Shall we ship?"]);
  });

  it("keeps each line of the quick note of a live meeting at the end of its note", async () => {
    const screen = await showMeetings(`/meetings/${v7(1)}`, {
      now: NOW,
      setUp: (fake) => fake.add({ id: v7(1), title: "Standup", started_at: ist("2026-03-03", "11:30"), ended_at: null, note: "Agenda first  " }),
    });
    await waitFor(() => expect(section("Standup")?.textContent).toContain("Live · capturing"));
    const field = document.querySelector<HTMLInputElement>('input[aria-label="A note for this meeting"]')!;
    await press("Enter", field);
    expect(screen.stack.service.requestsOf("putMeetingNote")).toHaveLength(0);
    await typeInto(field, "Call Ana");
    await press("Enter", field);
    await waitFor(() => expect(field.value).toBe(""));
    expect(screen.stack.service.requestsOf("putMeetingNote").map((request) => request.body)).toEqual([{ note: "Agenda first\nCall Ana" }]);
    expect(screen.stack.core.toasts.getState().toasts.map((toast) => toast.text)).toContain("Note kept. It goes into the brief.");

    // The line typed here carries its time, kept on this computer; the line from before has none and comes last.
    const side = () => document.querySelector('aside[aria-label="Your notes and marks"]') as HTMLElement;
    await waitFor(() => expect(side().querySelectorAll("li")).toHaveLength(2));
    expect([...side().querySelectorAll("li")].map((item) => item.textContent)).toEqual(["NoteCall Ana12:00 PM You, typed", "NoteAgenda firstYou, typed"]);
    expect(side().querySelector("h2")?.textContent).toBe("Your notes and marks 2");
    const stored = JSON.parse((await screen.stack.adapter.kv.get("quv.meetings.note-times"))!) as Record<string, Record<string, number>>;
    expect(Object.values(stored[v7(1).toLowerCase()]!)).toEqual([NOW]);
  });

  it("asks for notes and marks on a live meeting with neither, and lists a mark by its line's English", async () => {
    const line = { id: v7(801), seq: 1, speaker: "Ravi", text: "Kal ship karenge", text_latin: null, started_at: ist("2026-03-03", "11:40"), ended_at: ist("2026-03-03", "11:41"), track: "remote", own: false };
    const twin = { id: v7(802), text: "We ship tomorrow", text_latin: null, track: "own" };
    await showMeetings(`/meetings/${v7(1)}`, {
      now: NOW,
      setUp: (fake) => fake.add({ id: v7(1), title: "Standup", started_at: ist("2026-03-03", "11:30"), ended_at: null, transcript: [{ ...line, twin: null }] }),
    });
    await waitFor(() => expect(section("Your notes and marks")).not.toBeNull());
    expect(section("Your notes and marks")!.textContent).toContain("Hover a line to mark it a highlight, a decision or an action, or write a note below. Both go into the brief.");
    expect(section("Your notes and marks")!.textContent).toContain("When the call ends QUV writes the brief");
    closeMeetings();

    await showMeetings(`/meetings/${v7(2)}`, {
      now: NOW,
      setUp: (fake) =>
        fake.add({
          id: v7(2),
          title: "Planning",
          started_at: ist("2026-03-03", "11:35"),
          ended_at: null,
          transcript: [{ ...line, twin }],
          marks: [{ id: v7(901), kind: "decision", line_id: v7(801), at: ist("2026-03-03", "11:50") }],
        }),
    });
    await waitFor(() => expect(section("Your notes and marks")?.querySelector("li")).toBeTruthy());
    const item = section("Your notes and marks")!.querySelector("li")!;
    expect(item.textContent).toContain("Decision");
    expect(item.textContent).toContain("We ship tomorrow");
    expect(item.textContent).not.toContain("Kal ship karenge");
    expect(button("Jump to 11:40, Ravi", item)).toBeDefined();
  });

  it("follows a live transcript's newest line while the reader is near its end, and brings each new line in", async () => {
    const line = (n: number) => ({ id: v7(800 + n), seq: n, speaker: "Ravi", text: `Line ${n}`, text_latin: null, started_at: ist("2026-03-03", `11:${30 + n}`), ended_at: ist("2026-03-03", `11:${30 + n}`), track: "remote", own: false, twin: null });
    const screen = await showMeetings(`/meetings/${v7(1)}`, {
      now: NOW,
      setUp: (fake) => fake.add({ id: v7(1), title: "Standup", started_at: ist("2026-03-03", "11:30"), ended_at: null, transcript: [line(1), line(2)] }),
    });
    await waitFor(() => expect(document.querySelectorAll(".meeting-lines--live [data-line]")).toHaveLength(2));
    const box = document.querySelector<HTMLElement>(".meeting-lines--live")!;
    // The box's layout, as a browser would give it: 1,000 pixels of lines in a 200-pixel window.
    let top = 0;
    Object.defineProperty(box, "scrollHeight", { configurable: true, get: () => 1_000 });
    Object.defineProperty(box, "clientHeight", { configurable: true, get: () => 200 });
    Object.defineProperty(box, "scrollTop", { configurable: true, get: () => top, set: (value: number) => void (top = value) });
    expect(document.querySelector(".meeting-line--arriving")).toBeNull();

    const arrive = async (n: number) => {
      const row = screen.fake.meetings.get(v7(1).toLowerCase())!;
      row.transcript = [...(row.transcript as object[]), line(n)];
      await act(async () => void (await screen.stack.core.queryClient.invalidateQueries({ queryKey: ["meetings"] })));
      await waitFor(() => expect(box.querySelectorAll("[data-line]")).toHaveLength(n));
    };
    const scrollTo = (value: number) => act(async () => void ((top = value), box.dispatchEvent(new Event("scroll"))));

    // 48 pixels from the end still follows.
    await scrollTo(752);
    await arrive(3);
    expect(top).toBe(1_000);
    expect(box.querySelector(".meeting-line--arriving")?.getAttribute("data-line")).toBe(v7(803).toLowerCase());
    // Further up, the reader keeps their place.
    await scrollTo(751);
    await arrive(4);
    expect(top).toBe(751);
    expect(box.querySelector(".meeting-line--arriving")?.getAttribute("data-line")).toBe(v7(804).toLowerCase());
  });
});
