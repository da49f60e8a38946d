// @vitest-environment jsdom
import { act } from "react";
import { screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../client/errors.ts";
import type { JournalEntry } from "../../client/schemas/journal.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { JournalButton } from "./journal-button.tsx";
import { JournalSheet } from "./journal-sheet.tsx";
import { NothingHeardError } from "../../host/adapter/recorder.ts";
import { useJournalRecorder } from "../../services/journal/hooks.ts";
import { until as waitFor } from "../../testing/until.ts";
import { useAppCore } from "../../core/context.tsx";
import { ToastRegion } from "../toast-region.tsx";

afterEach(() => unmountWithCore());

// Noon UTC is the 5th of March in every zone the fake account may have.
const NOW = Date.parse("2026-03-05T12:00:00.000Z");
const day = "2026-03-05";

const page = (fields: Partial<JournalEntry> = {}): JournalEntry => ({
  id: "0190f3a4-5b6c-7d8e-9f01-000000000001",
  day,
  text: "Walked to the lake.",
  word: null,
  how: "typed",
  written_at: "2026-03-05T11:00:00.000Z",
  version: 1,
  deleted_at: null,
  ...fields,
});

const range = (entries: JournalEntry[]) => ({ json: { entries, recordings: [], time: [], links: [], promises: [] } });

function script(entries: JournalEntry[]) {
  return (stack: CoreStack) => {
    stack.service.on("journal", () => range(entries));
    stack.service.on("journalSettings", () => ({ json: { settings: { insights: false } } }));
  };
}

const options = { platform: { clock: { now: () => NOW } } };
const text = () => document.body.textContent ?? "";
const button = (label: string) =>
  [...document.querySelectorAll("button")].find((entry) => entry.textContent?.trim() === label || entry.getAttribute("aria-label") === label) as HTMLButtonElement;
const title = () => document.querySelector(".sheet__title")?.textContent;

async function typeInto(area: HTMLTextAreaElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  await act(async () => {
    setter.call(area, value);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("the journal sheet", { timeout: 30_000 }, () => {
  it("asks about a day with no page, takes typed words, and shows the page the service kept", async () => {
    const stack = await mountWithCore(<JournalSheet day={day} open onOpenChange={() => {}} />, options, script([]));
    // The question is the title from the start; the words' place shows only once the day has loaded.
    await waitFor(() => expect(text()).toContain("Your words appear here."));
    expect(title()).toMatch(/^How(’s|'s| was) today/);
    await act(async () => button("Type instead").click());
    const area = document.querySelector('textarea[aria-label="Your journal for today"]') as HTMLTextAreaElement;
    expect(area.placeholder).toBe("A few lines is plenty.");
    expect(button("Save").disabled).toBe(true);
    stack.service.on("createJournalEntry", (request) => ({ status: 201, json: { entry: page({ ...(request.body as object), how: "typed", version: 1, word: null, deleted_at: null } as Partial<JournalEntry>) } }));
    await typeInto(area, "  A slow morning.  ");
    await act(async () => button("Save").click());
    await waitFor(() => expect(title()).toBe("Today"));
    expect(stack.service.requestsOf("createJournalEntry").map((request) => (request.body as { text: string }).text)).toEqual(["A slow morning."]);
    expect(text()).toContain("A slow morning.");
    expect(text()).toContain("Saved");
  });

  it("reads a day with a page, and saving an unchanged edit sends nothing", async () => {
    const stack = await mountWithCore(<JournalSheet day={day} open onOpenChange={() => {}} />, options, script([page({ word: "Calm" })]));
    await waitFor(() => expect(title()).toBe("Today"));
    expect(text()).toContain("In one word");
    await act(async () => button("Edit").click());
    await act(async () => button("Save").click());
    expect(title()).toBe("Today");
    // The footer's Talk says what it does to whoever cannot see its microphone.
    expect(screen.getByRole("button", { name: "Add or change by talking" }).textContent).toBe("Talk");
    expect(stack.service.requestsOf("updateJournalEntry")).toEqual([]);
  });
});

describe("the notebook button", { timeout: 30_000 }, () => {
  it("says whether the day has a page, and only explains for a day still to come", async () => {
    const stack = await mountWithCore(
      <>
        <JournalButton day={day} />
        <JournalButton day="2026-03-06" />
      </>,
      options,
      script([page()]),
    );
    await waitFor(() => expect(button("Journal for this day, 1 entry")).toBeDefined());
    await act(async () => button("Journal, nothing to write yet").click());
    expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toEqual(["Nothing to write yet. Tomorrow's page opens tomorrow."]);
    expect(stack.service.requestsOf("journal").map((request) => request.query)).toEqual([{ from: day, to: day, time: "1" }]);
  });
});

type Recorder = ReturnType<typeof useJournalRecorder>;
let recorder: Recorder | null = null;
function RecorderProbe() {
  recorder = useJournalRecorder(day);
  return null;
}

function fakeRecorder(permission: string, stop: () => Promise<unknown>) {
  return { permission: async () => permission, start: vi.fn(async () => {}), stop: vi.fn(stop), cancel: async () => {}, active: false };
}

const clip = { audio: { kind: "blob", blob: new Blob(["RIFF"], { type: "audio/wav" }), mime: "audio/wav" }, startedAt: NOW - 3000, durationMs: 3000 };

describe("the journal recorder", { timeout: 30_000 }, () => {
  it.each([
    ["denied", "The microphone is off for QUV. Turn it on in your settings, or type instead."],
    ["unavailable", "There's no microphone here. Type instead."],
  ])("a %s microphone stays idle and says why", async (permission, said) => {
    const stack = await mountWithCore(<RecorderProbe />, { platform: { clock: { now: () => NOW }, recorder: fakeRecorder(permission, async () => clip) } });
    await act(async () => recorder!.start());
    expect(recorder!.phase).toBe("idle");
    expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toEqual([said]);
  });

  it("refuses while a voice log records, and hands what it heard to the journal for its day", async () => {
    const stack = await mountWithCore(<RecorderProbe />, { platform: { clock: { now: () => NOW }, recorder: fakeRecorder("granted", async () => clip) } });
    stack.core.view.set({ recorder: "listening" });
    await act(async () => recorder!.start());
    expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toEqual(["The microphone is in use. Finish that first."]);
    stack.core.view.set({ recorder: "idle" });
    await act(async () => recorder!.start());
    expect(recorder!.phase).toBe("listening");
    // jsdom's forms cannot carry audio; what reaches the journal's upload is what counts here.
    const upload = vi.spyOn(stack.core.api, "uploadJournalVoice").mockRejectedValue(new ApiError(503, "unavailable", "Down.", null));
    await act(async () => recorder!.stop());
    expect(recorder!.phase).toBe("idle");
    expect(upload).toHaveBeenCalledWith(expect.objectContaining({ day, duration_ms: 3000 }), clip.audio);
  });

  it("marks nothing heard when the clip holds no audio", async () => {
    await mountWithCore(<RecorderProbe />, { platform: { clock: { now: () => NOW }, recorder: fakeRecorder("granted", async () => Promise.reject(new NothingHeardError())) } });
    await act(async () => recorder!.start());
    await act(async () => recorder!.stop());
    expect(recorder!.nothingHeard).toBe(true);
  });
});

describe("the journal sheet with the journal used", { timeout: 30_000 }, () => {
  it("marks the names, confirms them together, and makes a promise a plan", async () => {
    const entry = page({ text: "Met Asha. I will send the report tomorrow." });
    const link = { moment: { id: "0190f3a4-5b6c-7d8e-9f01-000000000021", status: "suggested", text: "Asha", journal_entry_id: entry.id }, kind: "person", target_id: null, name: "Asha Rao" };
    const stack = await mountWithCore(<JournalSheet day={day} open onOpenChange={() => {}} />, options, (made) => {
      made.service.on("journal", () => ({ json: { entries: [entry], recordings: [], time: [], links: [link], promises: [] } }));
      made.service.on("journalSettings", () => ({ json: { settings: { insights: true } } }));
      made.service.on("answerJournalLinks", () => ({ json: { links: [{ ...link, moment: { ...link.moment, status: "confirmed" } }] } }));
      made.service.on("makeJournalPromise", (request) => ({
        status: 201,
        json: { promise: { moment: { id: (request.body as { id: string }).id, text: (request.body as { text: string }).text, deleted_at: null }, plan: null } },
      }));
    });
    await waitFor(() => expect(document.querySelector(".journal-name[data-suggested]")?.textContent).toBe("Asha"));
    await act(async () => button("Looks right").click());
    await waitFor(() => expect(document.querySelector(".journal-name[data-suggested]")).toBeNull());
    expect(stack.service.requestsOf("answerJournalLinks").map((request) => request.body)).toEqual([{ answers: [{ id: link.moment.id, answer: "yes" }] }]);
    expect(text()).toContain("Linked.");
    await act(async () => button("Make a plan of: I will send the report tomorrow.").click());
    await waitFor(() => expect(text()).toContain("Its plan was taken off."));
    expect(stack.service.requestsOf("makeJournalPromise").map((request) => (request.body as { text: string }).text)).toEqual(["I will send the report tomorrow."]);
  });
});

describe("the journal's terms link", () => {
  it("says so when the desktop refuses to open the terms", async () => {
    const recording = {
      id: "0190f3a4-5b6c-7d8e-9f01-000000000009",
      day,
      recorded_at: "2026-03-05T10:00:00.000Z",
      duration_ms: 9_000,
      status: "needs_consent",
      error: null,
      heard: null,
      outcome: null,
      changes: [],
      word_change: null,
      entry_id: null,
      can_retry: false,
      can_undo: false,
    };
    const stack = await mountWithCore(
      <>
        <JournalSheet day={day} open onOpenChange={() => {}} />
        <ToastRegionOfCore />
      </>,
      options,
      (made) => {
        script([])(made);
        made.service.on("journal", () => ({ json: { entries: [], recordings: [recording], time: [], links: [], promises: [] } }));
        made.host.fail("open_external", { kind: "unavailable", message: "The browser couldn't be opened.", status: null, code: null });
      },
    );
    const terms = await waitFor(() => {
      const link = [...document.querySelectorAll("a")].find((anchor) => anchor.textContent === "Terms");
      expect(link).toBeDefined();
      return link!;
    });
    await act(async () => terms.click());
    await waitFor(() => expect(document.querySelector(".toasts")?.textContent).toContain("Couldn't open that page. The browser couldn't be opened."));
    expect(stack.host.callsOf("open_external")).toHaveLength(1);
  });
});

function ToastRegionOfCore() {
  return <ToastRegion toasts={useAppCore().toasts} />;
}
