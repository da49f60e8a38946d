import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../../client/api-client.ts";
import { ApiError, NetworkError } from "../../client/errors.ts";
import type { JournalEntry, JournalRange, JournalRecording } from "../../client/schemas/journal.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { createJournalController, FOLLOW_MS, POLL_MS, type JournalMessage } from "./controller.ts";

const day = "2026-03-05";
const NOW = Date.parse("2026-03-05T06:00:00.000Z");
const id = (n: number) => `0190f3a4-5b6c-7d8e-9f01-${String(n).padStart(12, "0")}`;

const page = (fields: Partial<JournalEntry> = {}): JournalEntry => ({
  id: id(1),
  day,
  text: "Walked to the lake.",
  word: null,
  how: "typed",
  written_at: "2026-03-05T05:00:00.000Z",
  version: 1,
  deleted_at: null,
  ...fields,
});

const recording = (fields: Partial<JournalRecording> = {}): JournalRecording => ({
  id: id(100),
  day,
  recorded_at: "2026-03-05T05:59:00.000Z",
  duration_ms: 4000,
  status: "queued",
  error: null,
  heard: null,
  outcome: null,
  changes: [],
  word_change: null,
  entry_id: null,
  can_retry: false,
  can_undo: false,
  ...fields,
});

const clip = { audio: { blob: new Blob(["x"]), mime: "audio/wav" }, startedAt: NOW - 4000, durationMs: 3999.6 };

function setup(api: Partial<Record<keyof ApiClient, (...args: never[]) => unknown>>, range: Partial<JournalRange> = {}) {
  const queryClient = new QueryClient();
  queryClient.setQueryData<JournalRange>(queryKeys.journalRange(day, day), { entries: [], recordings: [], time: [], links: [], promises: [], ...range });
  queryClient.setQueryData(queryKeys.journalSettings(), { insights: false });
  let now = NOW;
  let due: { at: number; run: () => void }[] = [];
  const said: JournalMessage[] = [];
  let ids = 100;
  const controller = createJournalController({
    api: api as unknown as ApiClient,
    queryClient,
    clock: { now: () => now },
    timers: {
      setTimeout: (run, ms) => due.push({ at: now + ms, run }),
      clearTimeout: () => {},
    },
    zone: () => "Asia/Kolkata",
    newId: () => id(ids++),
    notify: (message) => said.push(message),
  });
  /** Moves the clock on by one poll and lets every answer that follows settle. */
  const poll = async () => {
    now += POLL_MS;
    const ready = due.filter((timer) => timer.at <= now);
    due = due.filter((timer) => timer.at > now);
    for (const timer of ready) timer.run();
    await vi.waitFor(() => {});
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  const cached = () => queryClient.getQueryData<JournalRange>(queryKeys.journalRange(day, day))!;
  const shown = () => said.map((message) => [message.tone, message.text, message.actions.map((action) => action.label)]);
  return { controller, queryClient, poll, cached, said, shown, tracked: () => controller.state.getState().tracked };
}

describe("sending and following a recording", () => {
  it("keeps what was said, follows it until written, and says where it went with an undo", async () => {
    const answers = [
      { recording: recording({ status: "transcribing", heard: "and then a swim" }), entry: null },
      { recording: recording({ status: "done", outcome: "created", entry_id: id(1), can_undo: true }), entry: page({ how: "said" }) },
    ];
    const uploadJournalVoice = vi.fn(async () => ({ recording: recording(), entry: null }));
    const { controller, poll, cached, shown, tracked } = setup({ uploadJournalVoice, journalRecording: async () => answers.shift()! });
    await controller.send(day, clip);
    expect(uploadJournalVoice).toHaveBeenCalledWith(
      { id: id(100), day, recorded_at: "2026-03-05T05:59:56.000Z", tz: "Asia/Kolkata", duration_ms: 4000 },
      clip.audio,
    );
    expect(tracked()[id(100)]).toMatchObject({ phase: "writing", audio: null });
    expect(cached().recordings.map((entry) => entry.status)).toEqual(["queued"]);
    await poll();
    expect(tracked()[id(100)]?.recording?.heard).toBe("and then a swim");
    await poll();
    expect(tracked()[id(100)]?.phase).toBe("settled");
    expect(cached().entries.map((entry) => entry.id)).toEqual([id(1)]);
    expect(cached().recordings).toEqual([]);
    expect(shown()).toEqual([
      ["info", "Kept what you said for today's journal. It goes on the page in a moment.", []],
      ["success", "Saved to today's journal.", ["Undo"]],
    ]);
  });

  it("with the day's sheet open says nothing of a new page, and puts other words in the sheet's note", async () => {
    const answers = [
      { recording: recording({ status: "done", outcome: "created" }), entry: page() },
      { recording: recording({ id: id(101), status: "done", outcome: "corrected", changes: [{ from: "lake", to: "river" }] }), entry: page() },
    ];
    const { controller, poll, said } = setup({
      uploadJournalVoice: async (meta: { id: string }) => ({ recording: recording({ id: meta.id }), entry: null }),
      journalRecording: async () => answers.shift()!,
    });
    const hide = controller.show(day);
    await controller.send(day, clip);
    await poll();
    await controller.send(day, clip);
    await poll();
    expect(said).toEqual([]);
    expect(controller.state.getState().notes[day]?.text).toBe("Changed “lake” to “river”.");
    hide();
    expect(controller.state.getState().showing[day]).toBeUndefined();
  });

  it.each([
    ["a network failure keeps the clip", new NetworkError("failed"), "send_failed", ["warning", "Couldn't send your recording. It's kept here until you try again.", ["Try again"]]],
    ["a 503 keeps the clip", new ApiError(503, "unavailable", "Down.", null), "send_failed", ["warning", "Couldn't send your recording. It's kept here until you try again.", ["Try again"]]],
    ["the daily limit drops it", new ApiError(429, "daily_limit", "Limit.", null), undefined, ["warning", "That's today's limit of journal recordings. Type instead.", []]],
    ["a refusal drops it", new ApiError(400, "bad_request", "No.", null), undefined, ["warning", "Something went wrong. Try again.", []]],
  ])("%s", async (_name, error, phase, message) => {
    const { controller, tracked, shown } = setup({ uploadJournalVoice: async () => Promise.reject(error) });
    await controller.send(day, clip);
    expect(tracked()[id(100)]?.phase).toBe(phase);
    if (phase) expect(tracked()[id(100)]?.audio).toBe(clip);
    expect(shown()).toEqual([message]);
  });

  it("sends a kept clip again, and throws one away without asking the service", async () => {
    const uploadJournalVoice = vi.fn().mockRejectedValueOnce(new NetworkError("timeout")).mockResolvedValue({ recording: recording({ status: "needs_consent" }), entry: null });
    const dismissJournalRecording = vi.fn();
    const { controller, tracked, shown } = setup({ uploadJournalVoice, dismissJournalRecording });
    await controller.send(day, clip);
    await controller.resend(id(100));
    expect(uploadJournalVoice).toHaveBeenCalledTimes(2);
    expect(tracked()[id(100)]?.phase).toBe("settled");
    expect(shown().at(-1)).toEqual(["info", "Your recording waits for your OK to turn it into text, as your logs do. Nothing is sent until then.", []]);

    const second = setup({ uploadJournalVoice: async () => Promise.reject(new NetworkError("failed")), dismissJournalRecording });
    await second.controller.send(day, clip);
    await second.controller.dismiss(id(100));
    expect(second.tracked()).toEqual({});
    expect(dismissJournalRecording).not.toHaveBeenCalled();
    expect(second.shown().at(-1)).toEqual(["info", "Recording thrown away.", []]);
  });

  it("forgets a recording that is gone, and marks one slow when the service takes too long", async () => {
    const gone = setup({
      uploadJournalVoice: async () => ({ recording: recording(), entry: null }),
      journalRecording: async () => Promise.reject(new ApiError(404, "not_found", "Gone.", null)),
    });
    await gone.controller.send(day, clip);
    await gone.poll();
    expect(gone.tracked()).toEqual({});
    expect(gone.cached().recordings).toEqual([]);
    expect(gone.said).toHaveLength(1);

    const slow = setup({
      uploadJournalVoice: async () => ({ recording: recording(), entry: null }),
      journalRecording: async () => Promise.reject(new NetworkError("failed")),
    });
    await slow.controller.send(day, clip);
    for (let waited = 0; waited < FOLLOW_MS; waited += POLL_MS) await slow.poll();
    expect(slow.tracked()[id(100)]?.phase).toBe("slow");
  });

  it("offers to add the words heard when nothing changed and the day has a page", async () => {
    const updateJournalEntry = vi.fn(async (_id: string, body: { text: string }) => ({ entry: page({ text: body.text, version: 2 }) }));
    const { controller, poll, said } = setup(
      {
        uploadJournalVoice: async () => ({ recording: recording(), entry: null }),
        journalRecording: async () => ({ recording: recording({ status: "done", outcome: "nothing", heard: "a swim after" }), entry: page() }),
        updateJournalEntry,
      },
      { entries: [page()] },
    );
    await controller.send(day, clip);
    await poll();
    const nothing = said.at(-1)!;
    expect([nothing.text, nothing.actions.map((action) => action.label)]).toEqual(["QUV couldn't tell what to change, so nothing changed.", ["Add as said"]]);
    nothing.actions[0]!.run();
    await vi.waitFor(() => expect(updateJournalEntry).toHaveBeenCalledWith(id(1), { base_version: 1, text: "Walked to the lake.\n\na swim after" }));
  });
});

describe("page operations", () => {
  it("shows the other device's page on a conflict, and refuses an undo once the page moved on", async () => {
    const theirs = page({ text: "From the phone.", version: 3 });
    const updateJournalEntry = vi
      .fn()
      .mockResolvedValueOnce({ error: "version_conflict", message: "Changed.", entry: theirs })
      .mockResolvedValueOnce({ entry: page({ text: "Mine.", version: 2 }) })
      .mockResolvedValueOnce({ error: "version_conflict", message: "Changed.", entry: theirs });
    const { controller, cached, said, shown } = setup({ updateJournalEntry }, { entries: [page()] });
    expect(await controller.saveText(page(), "Mine.")).toBeNull();
    expect(cached().entries).toEqual([theirs]);
    expect(await controller.saveText(page(), "Mine.")).toMatchObject({ version: 2 });
    said.at(-1)!.actions[0]!.run();
    await vi.waitFor(() => expect(said).toHaveLength(3));
    expect(updateJournalEntry).toHaveBeenLastCalledWith(id(1), { base_version: 2, text: "Walked to the lake.", word: null });
    expect(shown()).toEqual([
      ["warning", "This page changed on another device. Here it is now.", []],
      ["success", "Saved your changes.", ["Undo"]],
      ["warning", "The page changed since, so that can't be undone.", []],
    ]);
  });

  it("creates a page, or shows the one another device wrote first", async () => {
    const createJournalEntry = vi
      .fn()
      .mockResolvedValueOnce({ error: "day_taken", message: "Taken.", entry: page({ text: "Theirs." }) })
      .mockResolvedValueOnce({ error: "locked", message: "No." });
    const { controller, cached, shown } = setup({ createJournalEntry });
    expect(await controller.create(day, "Mine.")).toBeNull();
    expect(createJournalEntry.mock.calls[0]![0]).toMatchObject({ day, text: "Mine.", written_at: "2026-03-05T06:00:00.000Z", tz: "Asia/Kolkata" });
    expect(cached().entries.map((entry) => entry.text)).toEqual(["Theirs."]);
    expect(await controller.create(day, "Mine.")).toBeNull();
    expect(shown()).toEqual([
      ["info", "This day already has a page. Here it is.", []],
      ["danger", "Something went wrong. Try again.", []],
    ]);
  });

  it("deletes with an undo that restores the page", async () => {
    const restoreJournalEntry = vi.fn(async () => ({ entry: page({ version: 3 }) }));
    const { controller, cached, said } = setup(
      { deleteJournalEntry: async () => ({ entry: page({ version: 2, deleted_at: "2026-03-05T06:00:00.000Z" }) }), restoreJournalEntry },
      { entries: [page()] },
    );
    expect(await controller.remove(page())).toBe(true);
    expect(cached().entries).toEqual([]);
    expect(said[0]?.text).toBe("Deleted today's journal.");
    expect(said[0]?.durationMs).toBe(8_000);
    said[0]!.actions[0]!.run();
    await vi.waitFor(() => expect(cached().entries.map((entry) => entry.version)).toEqual([3]));
    expect(said.at(-1)?.text).toBe("Undone.");
  });
});
