import { describe, expect, it } from "vitest";
import { uuidv7 } from "../client/ids.ts";
import type { MeetingApp, MeetingOp } from "../host/contract/schemas.ts";
import { loadedChecks } from "../testing/capture-harness.ts";
import { bodyChecks } from "./body-checks.ts";
import { CallCapture, type ChecksOnDemand } from "./call-capture.ts";
import { cutText } from "./cut-text.ts";
import type { CommittedLine } from "./line-assembler.ts";

const start = Date.parse("2026-03-01T09:00:00.000Z");

/** Checks that load only when the test lets them arrive. */
function lateChecks() {
  let arrive = () => {};
  const arrived = new Promise<void>((resolve) => (arrive = resolve));
  let ready = false;
  let loads = 0;
  const checks: ChecksOnDemand = {
    loaded: () => (ready ? bodyChecks : null),
    load: async () => {
      loads += 1;
      await arrived;
      ready = true;
      return bodyChecks;
    },
  };
  const arrivals = async () => {
    arrive();
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  return { checks, loads: () => loads, arrive: arrivals };
}

function capture(options: { app?: MeetingApp; title?: string | null; checks?: ChecksOnDemand } = {}) {
  const ops: MeetingOp[] = [];
  const shown: CommittedLine[] = [];
  let clock = start;
  const made = new CallCapture(
    7,
    options.app ?? "teams",
    options.title === undefined ? "Weekly sync" : options.title,
    start,
    { newId: () => uuidv7({ now: () => (clock += 1) }), queue: (op) => ops.push(op), checks: options.checks ?? loadedChecks },
    (line) => shown.push(line),
  );
  const say = (at: number, speaker: string | null, text: string, slot = "s1") =>
    made.pipeline.snapshot({ at: start + at, region: "native", entries: [{ speaker, text, slot }] });
  const bodies = (): Record<string, unknown>[] => ops.map((op) => ({ kind: op.kind, ...bodyOf(op) }));
  return { made, ops, shown, say, bodies };
}

function bodyOf(op: MeetingOp): Record<string, unknown> {
  if (op.kind === "lines") return JSON.parse(op.lines[0]!.body) as Record<string, unknown>;
  return op.body === null ? {} : (JSON.parse(op.body) as Record<string, unknown>);
}

const at = (ms: number) => new Date(start + ms).toISOString();

describe("a followed call's ops", () => {
  it("queue nothing for a call with captions but no committed line, mark or note", () => {
    const { made, ops, say } = capture();
    say(1_000, null, "Turn on captions");
    say(2_000, null, "more_vert");
    made.queueNote("   ");
    made.close(start + 5_000);
    expect(ops).toEqual([]);
  });

  it("send the meeting before its first line, each line once, and the meeting again with its end when let go", () => {
    const { made, ops, shown, say, bodies } = capture();
    say(1_000, "Ilse (you)", "Hello every");
    say(2_000, "Ilse (you)", "Hello everyone");
    made.pipeline.tick(start + 4_000);
    say(5_000, "Tomas", "Morning all", "s2");
    made.close(start + 9_000);

    expect(ops.map((op) => op.kind)).toEqual(["meeting", "lines", "lines", "meeting"]);
    expect(new Set(ops.map((op) => op.meeting_id))).toEqual(new Set([made.id]));
    expect(bodies()).toEqual([
      {
        kind: "meeting",
        source: "desktop",
        platform: "teams",
        title: "Weekly sync",
        url: null,
        key: null,
        language: "en",
        started_at: at(0),
        ended_at: null,
        stats: { tries: 0, loud: false, rejected: {} },
      },
      { kind: "lines", id: shown[0]!.id, seq: 0, speaker: "Ilse", text: "Hello everyone", started_at: at(1_000), ended_at: at(2_000) },
      { kind: "lines", id: shown[1]!.id, seq: 1, speaker: "Tomas", text: "Morning all", started_at: at(5_000), ended_at: at(5_000) },
      expect.objectContaining({ kind: "meeting", ended_at: at(5_000) }),
    ]);
    expect(ops[1]).toMatchObject({ lines: [{ id: shown[0]!.id }] });
  });

  it("close with the later of the start and the end time when only a mark went out", () => {
    const { made, bodies } = capture();
    made.tries = 4;
    made.wentLoud = true;
    made.queueMark("decision", start + 1_000);
    made.close(start + 60_000);
    expect(bodies().at(-1)).toMatchObject({ kind: "meeting", ended_at: at(60_000), stats: { tries: 4, loud: true } });
  });

  it.each([
    { app: "zoom" as const, title: "  Planning  ", platform: "zoom", sent: "Planning" },
    { app: "live_captions" as const, title: "   ", platform: "other", sent: null },
    { app: "teams" as const, title: null, platform: "teams", sent: null },
    { app: "teams" as const, title: `${"x".repeat(299)}😀`, platform: "teams", sent: "x".repeat(299) },
  ])("describe a $app call titled $title as platform $platform, title $sent", ({ app, title, platform, sent }) => {
    const { made, bodies } = capture({ app, title });
    made.queueNote("a thought");
    expect(bodies()[0]).toMatchObject({ kind: "meeting", platform, title: sent });
  });

  it("count the furniture filtered out in the meeting's stats", () => {
    const { made, say, bodies } = capture();
    say(1_000, null, "(You)");
    say(2_000, "Ilse", "Right then.", "s2");
    made.close(start + 9_000);
    expect(bodies()[0]).toMatchObject({ stats: { rejected: { self_label: 1 } } });
  });

  it("cut long speakers and texts to the service's limits and keep every body within its schema", () => {
    const { made, say, bodies } = capture();
    say(1_000, "S".repeat(130), "word ".repeat(500));
    made.close(start + 9_000);
    const line = bodies()[1]!;
    expect((line.speaker as string).length).toBe(120);
    expect((line.text as string).length).toBe(2_000);
  });

  it("drop a line whose times no date holds, though the pipeline counts it", () => {
    const { made, ops, shown } = capture();
    made.pipeline.snapshot({ at: 9e15, region: "native", entries: [{ speaker: "Ilse", text: "Far future", slot: "s1" }] });
    made.close(start + 1_000);
    expect(made.pipeline.committedLines).toBe(1);
    expect(ops).toEqual([]);
    expect(shown).toEqual([]);
  });

  // The service keeps a meeting of at most 12 hours: one left without its end would stay live for ever.
  it.each([
    { label: "whose last line came after 12 hours", lineAt: 13 * 3_600_000, endsAfter: 12 * 3_600_000 },
    { label: "with nothing said after its first hour", lineAt: 3_600_000, endsAfter: 3_600_000 },
  ])("close a call followed for more than 12 hours $label, ending it at 12 hours at most", ({ lineAt, endsAfter }) => {
    const { made, say, bodies } = capture();
    made.queueNote("long day");
    say(lineAt, "Ilse", "Still here");
    made.pipeline.tick(start + lineAt + 1_500);
    made.close(start + 14 * 3_600_000);
    const closing = bodies().at(-1)!;
    expect(bodies().map((body) => body.kind)).toEqual(["meeting", "note", "lines", "meeting"]);
    expect(closing.ended_at).toBe(new Date(start + endsAfter).toISOString());
  });
});

describe("ops asked for before the checks have loaded", () => {
  it("wait, and go out in the order they were asked for once the checks arrive, each line shown only then", async () => {
    const late = lateChecks();
    const { made, ops, shown, say, bodies } = capture({ checks: late.checks });
    expect(late.loads()).toBe(1);
    const marked: string[] = [];
    made.queueMark("task", start + 500, (id) => marked.push(id));
    say(1_000, "Ilse", "Hello everyone");
    made.pipeline.tick(start + 4_000);
    made.queueNote("call Ada");
    made.close(start + 9_000);
    expect(ops).toEqual([]);
    expect(shown).toEqual([]);
    expect(marked).toEqual([]);

    await late.arrive();
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "mark", "lines", "note", "meeting"]);
    expect(shown.map(({ text }) => text)).toEqual(["Hello everyone"]);
    expect(marked).toEqual([(ops[1] as { mark_id: string }).mark_id]);
    expect(bodies()[4]).toMatchObject({ ended_at: at(1_000) });
    made.withdrawMark(marked[0]!);
    expect(ops.at(-1)).toMatchObject({ kind: "mark", body: null });
  });

  it.each([
    {
      label: "a line whose times no date holds is neither queued nor shown",
      act: (made: CallCapture) => made.pipeline.snapshot({ at: 9e15, region: "native", entries: [{ speaker: "Ilse", text: "Far future", slot: "s1" }] }),
      kinds: [],
    },
    { label: "a note the schema refuses is not queued, nor the meeting for it", act: (made: CallCapture) => made.queueNote("x".repeat(10_001)), kinds: [] },
    { label: "a blank note before anything else needs no op", act: (made: CallCapture) => made.queueNote("  "), kinds: [] },
    { label: "a mark goes out after its meeting", act: (made: CallCapture) => made.queueMark("decision", start), kinds: ["meeting", "mark"] },
  ])("check as the loaded checks do: $label", async ({ act, kinds }) => {
    for (const late of [null, lateChecks()]) {
      const { made, ops, shown } = capture(late ? { checks: late.checks } : {});
      act(made);
      made.close(start + 1_000);
      await late?.arrive();
      expect(ops.map((op) => op.kind)).toEqual(kinds.length > 0 ? [...kinds, "meeting"] : []);
      expect(shown).toEqual([]);
    }
  });
});

describe("marks and notes", () => {
  it("mark the line just said and withdraw the mark by its id", () => {
    const { made, ops, shown, say } = capture();
    say(1_000, "Ilse", "Hello everyone");
    made.pipeline.tick(start + 4_000);
    const lineId = shown[0]!.id;
    let marked: [string, string | null] = ["", null];
    made.queueMark("highlight", start + 5_000, (...queued) => (marked = queued));
    made.withdrawMark(marked[0]);
    expect(marked[1]).toBe(lineId);
    expect(ops.slice(2)).toEqual([
      { kind: "mark", meeting_id: made.id, mark_id: marked[0], body: JSON.stringify({ kind: "highlight", line_id: lineId, at: at(5_000) }) },
      { kind: "mark", meeting_id: made.id, mark_id: marked[0], body: null },
    ]);
  });

  it("mark the line said last even when it still waits for the checks", async () => {
    const late = lateChecks();
    const { made, ops, shown, say, bodies } = capture({ checks: late.checks });
    say(1_000, "Ilse", "Hello everyone");
    made.pipeline.tick(start + 4_000);
    const lines: (string | null)[] = [];
    made.queueMark("decision", start + 5_000, (_, lineId) => lines.push(lineId));
    await late.arrive();
    expect(lines).toEqual([shown[0]!.id]);
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "lines", "mark"]);
    expect(bodies().at(-1)).toMatchObject({ kind: "decision", line_id: shown[0]!.id });
  });

  it.each([
    { typed: "  call Ada back \n", note: "  call Ada back \n" },
    { typed: "x".repeat(10_000), note: "x".repeat(10_000) },
    { typed: " \n ", note: null },
  ])("send the note $typed as $note once the meeting went out", ({ typed, note }) => {
    const { made, ops } = capture();
    made.queueMark("task", start);
    made.queueNote(typed);
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "mark", "note"]);
    expect(JSON.parse((ops[2] as { body: string }).body)).toEqual({ note });
  });

  it("queue no note the schema refuses", () => {
    const { made, ops } = capture();
    made.queueNote("x".repeat(10_001));
    expect(ops).toEqual([]);
  });
});

describe("cutText", () => {
  it.each([
    { text: "abc", max: 5, cut: "abc" },
    { text: "abcdef", max: 3, cut: "abc" },
    { text: "ab😀", max: 3, cut: "ab" },
    { text: "ab😀", max: 4, cut: "ab😀" },
  ])("cuts $text to $max units: $cut", ({ text, max, cut }) => {
    expect(cutText(text, max)).toBe(cut);
  });
});
