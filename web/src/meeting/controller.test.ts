import { describe, expect, it, vi } from "vitest";
import { captureHarness as harness, meetingStatus as status, T0, watchOn } from "../testing/capture-harness.ts";
import { CallCapture } from "./call-capture.ts";
import { CANT_REACH, type MeetingCaptureController } from "./controller.ts";

describe("following a call", () => {
  it("begins on an in-call status naming an app and says where captions come from for four seconds", async () => {
    const { controller, advance } = harness();
    controller.onStatus(status({ captions: true, origin: "app" }));
    expect(controller.view).toMatchObject({ stage: "circle", planner: "on", label: "Capturing captions from Teams", count: 0 });
    await advance(4_000);
    expect(controller.view.label).toBeNull();
  });

  it.each([
    { label: "not in a call", changes: { in_call: false }, stage: "hidden" },
    { label: "an ignored call", changes: { ignored: true }, stage: "hidden" },
    { label: "an offer already made", changes: { offer: true }, stage: "hidden" },
    { label: "a call without an app", changes: { app: null }, stage: "circle" },
  ])("follows no call for $label (stage $stage)", ({ changes, stage }) => {
    const { controller } = harness();
    controller.onStatus(status(changes));
    expect(controller.view.stage).toBe(stage);
    expect(controller.view.planner).toBeNull();
  });

  it("tells its watchers only when what the window shows changed, not on every tick", async () => {
    const { controller, advance } = harness();
    controller.onStatus(status({ captions: true, origin: "app" }));
    await advance(4_000);
    let told = 0;
    const stop = controller.subscribe(() => (told += 1));
    for (let tick = 0; tick < 6; tick += 1) controller.tick();
    expect(told).toBe(0);
    controller.pause();
    expect(told).toBe(1);
    stop();
  });

  it("offers capture once, and remembers the answer Not now", () => {
    const { controller, saved } = harness({ ...watchOn, on: false, offered: false });
    controller.onStatus(status({ offer: true }));
    expect(controller.view.stage).toBe("offer");
    controller.notNow();
    expect(controller.view.stage).toBe("hidden");
    expect(saved.at(-1)).toMatchObject({ offered: true, on: false });
    controller.onStatus(status({ offer: true, call: 2 }));
    expect(controller.view.stage).toBe("hidden");
  });

  it("lets the old call go and begins the new one in the same update when the call number changes", async () => {
    const { controller, ops, say } = harness();
    controller.onStatus(status({ captions: true }));
    say(T0 + 1_000, "Ilse", "Good morning all");
    controller.onStatus(status({ call: 2, captions: true, title: "Next" }));
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "lines", "meeting"]);
    const closing = JSON.parse((ops[2] as { body: string }).body) as { ended_at: string };
    expect(closing.ended_at).toBe(new Date(T0 + 1_000).toISOString());
    expect(controller.view).toMatchObject({ stage: "circle", lines: [], count: 0 });
    say(T0 + 2_000, "Ilse", "Old call's caption");
    say(T0 + 2_000, "Tomas", "New call's caption", 2);
    expect(controller.view.live).toEqual({ speaker: "Tomas", text: "New call's caption" });
  });

  it("ignores snapshots of another call and while paused, and shows committed lines and the open one", async () => {
    const { controller, advance, say, now } = harness();
    controller.onStatus(status({ captions: true }));
    say(now(), "Ilse", "Hello everyone", 9);
    expect(controller.view.live).toBeNull();
    say(now(), "Ilse (you)", "Hello everyone");
    expect(controller.view.live).toEqual({ speaker: "Ilse", text: "Hello everyone" });
    await advance(2_000);
    expect(controller.view).toMatchObject({ count: 1, live: null, lines: [{ speaker: "Ilse", text: "Hello everyone" }] });
    controller.pause();
    say(now(), "Ilse", "Private now");
    controller.resume();
    say(now(), "Ilse", "Private now");
    await advance(2_000);
    expect(controller.view.lines.map(({ text }) => text)).toEqual(["Hello everyone"]);
  });

  it("drops the followed call without its end when the service turned capture off, unless settings are open", () => {
    const { controller, ops, saved, say } = harness();
    controller.onStatus(status({ captions: true }));
    say(T0, "Ilse", "Hello");
    controller.mark("highlight");
    const meetingId = ops[0]!.meeting_id;
    controller.onUpload({ waiting: 3, offline: false, gone: { meeting_id: meetingId, why: "capture_off" } });
    expect(controller.view).toMatchObject({ stage: "hidden", waiting: 3, planner: null });
    expect(saved.at(-1)).toMatchObject({ on: false });
    controller.onStatus(status({ in_call: false }));
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "mark"]);

    controller.openSettings();
    controller.onUpload({ waiting: 0, offline: false, gone: { meeting_id: meetingId, why: "capture_off" } });
    expect(controller.view.stage).toBe("settings");
  });

  it("keeps the settings card open through status changes", () => {
    const { controller } = harness();
    controller.openSettings();
    controller.onStatus(status({ captions: true }));
    controller.onStatus(status({ in_call: false }));
    expect(controller.view.stage).toBe("settings");
    controller.onStatus(status({ call: 2 }));
    controller.close();
    expect(controller.view.stage).toBe("circle");
  });
});

describe("the code that follows a call", () => {
  /** The code as a window has it before it arrived: it comes when the test lets it. */
  function lateCode() {
    let arrive = () => {};
    const arrived = new Promise<void>((resolve) => (arrive = resolve));
    let code: typeof CallCapture | null = null;
    const load = vi.fn(async () => {
      await arrived;
      code = CallCapture;
      return code;
    });
    return { callCode: { loaded: () => code, load }, load, arrive: async () => (arrive(), await new Promise((resolve) => setTimeout(resolve, 0))) };
  }

  it("is not loaded for the offer or for no call, which show at once", () => {
    const late = lateCode();
    const { controller } = harness({ ...watchOn, offered: false }, late.callCode);
    controller.onStatus(status({ in_call: false }));
    controller.onStatus(status({ offer: true }));
    expect(controller.view.stage).toBe("offer");
    controller.onUpload({ waiting: 2, offline: true, gone: null });
    expect(controller.view.waiting).toBe(2);
    expect(late.load).not.toHaveBeenCalled();
  });

  it("keeps the window as it was until it arrives, then takes what the desktop told meanwhile in order", async () => {
    const late = lateCode();
    const { controller, ops } = harness(watchOn, late.callCode);
    controller.onStatus(status({ captions: true, origin: "app" }));
    controller.onSnapshot({ call: 1, at: T0, origin: "app", entries: [{ speaker: "Ilse", text: "Hello everyone", slot: "s1" }] });
    controller.onUpload({ waiting: 4, offline: false, gone: null });
    controller.onStatus(status({ in_call: false }));
    controller.onStatus(status({ call: 2, captions: true, origin: "app" }));
    expect(late.load).toHaveBeenCalledTimes(1);
    expect(controller.view).toMatchObject({ stage: "hidden", planner: null, label: null, waiting: 0 });

    await late.arrive();
    // The first call began, heard its line and ended with it; the second is followed.
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "lines", "meeting"]);
    expect(controller.view).toMatchObject({ stage: "circle", planner: "on", label: "Capturing captions from Teams", waiting: 4, lines: [] });
  });
});

describe("switching captions on", () => {
  it("tries at 0, 10 and 30 s, shows the loud card after three failures, and then tries every minute", async () => {
    const { controller, advance, since } = harness();
    controller.onStatus(status());
    expect(controller.view.label).toBe("Turning on Teams captions…");
    await advance(31_000);
    expect(since()).toEqual([500, 10_000, 30_000]);
    expect(controller.view).toMatchObject({ planner: "loud", card: "loud", label: null });
    await advance(60_000);
    expect(since()).toEqual([500, 10_000, 30_000, 90_000]);
  });

  it("does not start a try while the last one still waits for its answer to show", async () => {
    const { controller, advance, since, script } = harness();
    script.switchOn = { pressed: ["toggle"], live_captions_started: false };
    controller.onStatus(status());
    await advance(12_000);
    // The first try waits 3 s before it is judged; the second is due at 10 s.
    expect(since()).toEqual([500, 10_000]);
    controller.onStatus(status({ captions: true, origin: "app" }));
    await advance(60_000);
    expect(since()).toEqual([500, 10_000]);
    expect(controller.view.card).toBeNull();
  });

  it("tries again from the start when captions go away without the user", async () => {
    const { controller, advance, since } = harness();
    controller.onStatus(status());
    await advance(10_000);
    controller.onStatus(status({ captions: true }));
    await advance(50_000);
    controller.onStatus(status({ captions: false, gone: "by_app" }));
    await advance(31_000);
    expect(since()).toEqual([500, 10_000, 60_500, 70_000, 90_000]);
  });

  it("leaves captions the user turned off alone until they ask, then tries with Live Captions as the watch says", async () => {
    const { controller, advance, since, switchOns, settle } = harness({ ...watchOn, live_captions: true });
    controller.onStatus(status({ captions: true }));
    controller.onStatus(status({ captions: false, gone: "by_you" }));
    await advance(120_000);
    expect(since()).toEqual([]);
    expect(controller.view.card).toBe("off_by_you");
    const pressed = controller.turnOnCaptions();
    expect(controller.view.busy).toBe(true);
    await settle();
    await pressed;
    expect(switchOns).toEqual([{ at: T0 + 120_000, liveCaptions: true }]);
    expect(controller.view.busy).toBe(false);
  });

  it("asks for no Live Captions where the computer has none, whatever the watch says", async () => {
    const { controller, settle, switchOns } = harness({ ...watchOn, live_captions: true }, undefined, false);
    controller.onStatus(status({ captions: true }));
    controller.onStatus(status({ captions: false, gone: "by_you" }));
    await controller.turnOnCaptions();
    await settle();
    expect(switchOns.map(({ liveCaptions }) => liveCaptions)).toEqual([false]);
  });

  it("drops a try's result when the call was let go while it waited, and counts tries in the meeting's stats", async () => {
    const { controller, advance, ops, script, say } = harness();
    script.switchOn = { pressed: ["toggle"], live_captions_started: false };
    controller.onStatus(status());
    await advance(1_000);
    say(T0 + 1_000, "Ilse", "Are captions on");
    controller.onStatus(status({ in_call: false }));
    await advance(5_000);
    const closing = JSON.parse((ops.at(-1) as { body: string }).body) as { stats: { tries: number; loud: boolean } };
    expect(closing.stats).toEqual({ tries: 1, loud: false, rejected: {} });
    expect(controller.view.planner).toBeNull();
  });
});

describe("the view's words", () => {
  it.each([
    { label: "Paused", act: (c: MeetingCaptureController) => c.pause(), changes: {} },
    {
      label: "Offline · lines wait here",
      act: (c: MeetingCaptureController) => c.onUpload({ waiting: 2, offline: true, gone: null }),
      changes: {},
    },
    { label: null, act: (c: MeetingCaptureController) => c.onUpload({ waiting: 0, offline: true, gone: null }), changes: {} },
    { label: "Live Captions · Teams captions are off", act: () => {}, changes: { origin: "live_captions" as const, captions: true } },
  ])("label the dot $label", async ({ label, act, changes }) => {
    const { controller, advance } = harness();
    controller.onStatus(status({ captions: true, ...changes }));
    await advance(5_000);
    act(controller);
    expect(controller.view.label).toBe(label);
  });

  it("names Live Captions as the source when they are read", () => {
    const { controller } = harness();
    controller.onStatus(status({ app: "zoom", captions: true, origin: "live_captions" }));
    expect(controller.view.source).toBe("Windows Live Captions");
  });
});

describe("marks and notes", () => {
  it("mark the last line, undo the mark, and mark with no line yet", async () => {
    const { controller, advance, ops, say } = harness();
    controller.onStatus(status({ captions: true }));
    controller.mark("task");
    expect(controller.view.marked).toMatchObject({ kind: "task", lineId: null });
    say(T0, "Ilse", "Ship it on Friday");
    await advance(2_000);
    const lineId = controller.view.lines[0]!.id;
    controller.mark("decision");
    controller.mark("decision");
    expect(controller.view.marks).toEqual({ [lineId]: ["decision", "decision"] });
    controller.unmark();
    expect(controller.view).toMatchObject({ marks: { [lineId]: ["decision"] }, marked: null });
    controller.unmark();
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "mark", "lines", "mark", "mark", "mark"]);
    expect(ops.at(-1)).toMatchObject({ kind: "mark", body: null });
  });

  it("cut the note as it is typed and queue it when saved", () => {
    const { controller, ops } = harness();
    controller.onStatus(status({ captions: true }));
    controller.setNote("y".repeat(10_050));
    expect(controller.view.note).toHaveLength(10_000);
    controller.saveNote();
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "note"]);
  });

  it("say when the store lost some of the call, and name the meeting again with the next op", async () => {
    const { controller, advance, ops, say, lose } = harness();
    lose("unavailable");
    expect(controller.view.lost).toBeNull();
    controller.onStatus(status({ captions: true }));
    await advance(4_000);
    say(T0 + 4_000, "Ilse", "Ship it on Friday");
    await advance(2_000);
    lose("unavailable");
    expect(controller.view).toMatchObject({ lost: "unavailable", label: "Some lines weren’t kept" });
    controller.mark("decision");
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "lines", "meeting", "mark"]);
    lose("signed_out");
    expect(controller.view.label).toBe("Signed out · lines aren’t kept");
    controller.onStatus(status({ call: 2, captions: true }));
    expect(controller.view.lost).toBeNull();
  });
});

describe("the account's switch", () => {
  it("turn capture on from the offer, or show a problem when the service can't be reached", async () => {
    const { controller, script, saved } = harness({ ...watchOn, on: false, offered: false });
    controller.onStatus(status({ offer: true }));
    script.setServerOn = false;
    await controller.agreeAndTurnOn();
    expect(controller.view).toMatchObject({ stage: "offer", busy: false, problem: CANT_REACH });
    script.setServerOn = true;
    await controller.agreeAndTurnOn();
    expect(controller.view).toMatchObject({ stage: "circle", busy: false, problem: null, watch: { on: true, offered: true } });
    expect(saved.at(-1)).toMatchObject({ on: true, offered: true });
  });

  it("turn capture off: the call is let go with its end, and the stage stays", async () => {
    const { controller, ops } = harness();
    controller.onStatus(status({ captions: true }));
    controller.saveNote();
    controller.setNote("keep");
    controller.saveNote();
    controller.openSettings();
    await controller.turnOff();
    expect(controller.view).toMatchObject({ stage: "settings", watch: { on: false }, planner: null });
    expect(ops.map((op) => op.kind)).toEqual(["meeting", "note", "meeting"]);
  });

  it.each([
    { server: true, watch: { on: false, offered: false }, expected: { on: true, offered: true }, saves: 1 },
    { server: false, watch: { on: true, offered: true }, expected: { on: false, offered: true }, saves: 1 },
    { server: null, watch: { on: true, offered: true }, expected: { on: true, offered: true }, saves: 0 },
    { server: true, watch: { on: true, offered: false }, expected: { on: true, offered: false }, saves: 0 },
  ])("follow the service's switch $server from $watch", async ({ server, watch, expected, saves }) => {
    const { controller, script, saved } = harness({ ...watchOn, ...watch });
    script.serverOn = server;
    await controller.syncWithAccount();
    expect(controller.view.watch).toMatchObject(expected);
    expect(saved).toHaveLength(saves);
  });
});

describe("stages", () => {
  it.each([
    { from: "circle", action: "toggleTray", to: "tray" },
    { from: "tray", action: "toggleTray", to: "circle" },
    { from: "panel", action: "toggleTray", to: "circle" },
    { from: "tray", action: "openPanel", to: "panel" },
    { from: "panel", action: "close", to: "circle" },
    { from: "settings", action: "close", to: "circle" },
    { from: "settings", action: "toggleTray", to: "settings" },
    { from: "circle", action: "notThisMeeting", to: "hidden" },
  ] as const)("go from $from to $to on $action with a followed call", ({ from, action, to }) => {
    const { controller } = harness();
    controller.onStatus(status({ captions: true }));
    if (from === "tray" || from === "panel") controller.toggleTray();
    if (from === "panel") controller.openPanel();
    if (from === "settings") controller.openSettings();
    expect(controller.view.stage).toBe(from);
    controller[action]();
    expect(controller.view.stage).toBe(to);
  });

  it("close the offer and settings without a followed call to hidden; not this meeting tells the desktop", () => {
    const { controller, script } = harness({ ...watchOn, offered: false });
    controller.onStatus(status({ offer: true }));
    controller.close();
    expect(controller.view.stage).toBe("hidden");
    controller.openSettings();
    controller.close();
    expect(controller.view.stage).toBe("hidden");
    controller.openPanel();
    expect(controller.view.stage).toBe("hidden");
    controller.notThisMeeting();
    expect(script.ignored).toBe(1);
  });

  it("keep the alert card in place of the tray, and go back to the dot with the card still due", async () => {
    const { controller, advance } = harness();
    controller.onStatus(status());
    await advance(31_000);
    controller.toggleTray();
    expect(controller.view).toMatchObject({ stage: "tray", card: "loud" });
    controller.toggleTray();
    expect(controller.view).toMatchObject({ stage: "circle", card: "loud" });
  });
});
