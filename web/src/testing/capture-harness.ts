// A meeting controller on a hand-driven clock, with a scripted desktop and service behind its CaptureHost.
import { uuidv7 } from "../client/ids.ts";
import type { MeetingOp, MeetingStatus, MeetingWatch, SwitchOnResult } from "../host/contract/schemas.ts";
import { bodyChecks } from "../meeting/body-checks.ts";
import { CallCapture, type ChecksOnDemand } from "../meeting/call-capture.ts";
import { MeetingCaptureController, type CaptureHost } from "../meeting/controller.ts";
import type { LostReason } from "../meeting/op-queue.ts";

export const T0 = Date.parse("2026-03-01T09:00:00.000Z");
export const watchOn: MeetingWatch = { on: true, teams: true, zoom: true, live_captions: false, offered: true };

export function meetingStatus(changes: Partial<MeetingStatus> = {}): MeetingStatus {
  return {
    call: 1,
    in_call: true,
    app: "teams",
    title: "Weekly sync",
    captions: false,
    origin: null,
    gone: null,
    ignored: false,
    offer: false,
    live_captions_open: false,
    ...changes,
  };
}

/** Code of the window's as the window has it once it has loaded. */
const loadedNow = <T,>(code: T) => ({ loaded: () => code, load: async () => code });

/** The body checks as a window has them once they have loaded. */
export const loadedChecks: ChecksOnDemand = loadedNow(bodyChecks);

/** A controller with the code that follows a call loaded, unless the test gives its own. */
/** A controller over a scripted host; `liveCaptions` says whether the computer has Windows Live Captions (Windows 11). */
export function captureHarness(watch: MeetingWatch = watchOn, callCode: CaptureHost["callCode"] = loadedNow(CallCapture), liveCaptions = true) {
  let clock = T0;
  const ops: MeetingOp[] = [];
  const switchOns: { at: number; liveCaptions: boolean }[] = [];
  const saved: MeetingWatch[] = [];
  const waits: { until: number; resolve: () => void }[] = [];
  const losers = new Set<(reason: LostReason) => void>();
  const script = {
    switchOn: null as SwitchOnResult | null,
    serverOn: null as boolean | null,
    setServerOn: true,
    ignored: 0,
  };
  const host: CaptureHost = {
    liveCaptions,
    now: () => clock,
    newId: () => uuidv7({ now: () => clock }),
    queue: (op) => ops.push(op),
    checks: loadedChecks,
    callCode,
    onLost: (listener) => {
      losers.add(listener);
      return () => losers.delete(listener);
    },
    switchOn: async (liveCaptions) => {
      switchOns.push({ at: clock, liveCaptions });
      return script.switchOn;
    },
    ignore: () => void (script.ignored += 1),
    saveWatch: (saving) => saved.push(saving),
    serverOn: async () => script.serverOn,
    setServerOn: async () => script.setServerOn,
  };
  const wait = (ms: number) => new Promise<void>((resolve) => waits.push({ until: clock + ms, resolve }));
  const controller = new MeetingCaptureController(host, watch, wait);
  const settle = async () => {
    for (let round = 0; round < 5; round += 1) await Promise.resolve();
  };
  /** Moves the clock on in 500 ms ticks, as the window does. */
  const advance = async (ms: number) => {
    for (let passed = 0; passed < ms; passed += 500) {
      clock += 500;
      for (const pending of waits.filter(({ until }) => until <= clock)) {
        waits.splice(waits.indexOf(pending), 1);
        pending.resolve();
      }
      await settle();
      controller.tick();
      await settle();
    }
  };
  const say = (at: number, speaker: string, text: string, call = 1) =>
    controller.onSnapshot({ call, at, origin: "app", entries: [{ speaker, text, slot: "s1" }] });
  const since = () => switchOns.map(({ at }) => at - T0);
  /** The store reports ops it could not keep. */
  const lose = (reason: LostReason) => losers.forEach((listener) => listener(reason));
  return { controller, host, ops, switchOns, saved, script, advance, settle, say, since, lose, now: () => clock };
}

