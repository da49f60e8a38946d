// The meeting window's way out: the desktop's meeting commands and events, and the account's meeting-capture switch
// on the service. Every failure ends here, as the controller expects: an op tried again or reported lost, a null
// answer, a false.
import type { ApiClient } from "../client/api-client.ts";
import { uuidv7 } from "../client/ids.ts";
import { call, callPlain, listenTyped } from "../host/contract/call.ts";
import { events, meetingCommands, meetingEvents } from "../host/contract/names.ts";
import {
  meetingSnapshotSchema,
  meetingStateAnswerSchema,
  meetingStatusSchema,
  meetingUploadStatusSchema,
  sessionStatusSchema,
  switchOnResultSchema,
} from "../host/contract/schemas.ts";
import { shape } from "../host/contract/shape.ts";
import type { ChecksOnDemand } from "./call-capture.ts";
import { MeetingCaptureController, type CaptureHost } from "./controller.ts";
import { codeOnDemand, type OnDemand } from "../lib/code-on-demand.ts";
import { OpQueue } from "./op-queue.ts";

const ignore = () => {};
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** How long a load of the window's code that failed waits before it is tried again. */
export const LoadRetry = { FIRST_MS: 1_000, MAX_MS: 30_000 } as const;

/** Code on demand that can be told it is no longer wanted. */
export type StoppableOnDemand<T> = OnDemand<T> & { stop(): void };

/**
 * Code loaded when first asked for. A load that fails is tried again after a growing pause until it succeeds: what
 * waits for the code meanwhile (a call's ops, what the desktop told) waits on, and nothing of it is lost. Once
 * stopped (the window is going away) it tries no more and leaves no pause running; what waits for it waits for good.
 */
export function loadedUntilThere<T>(what: string, load: () => Promise<T>, wait?: (ms: number) => Promise<void>): StoppableOnDemand<T> {
  const code = codeOnDemand(load);
  let loading: Promise<T> | null = null;
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let wake: (() => void) | null = null;
  const pause = (ms: number) =>
    new Promise<void>((resolve) => {
      wake = resolve;
      if (wait) void wait(ms).then(resolve);
      else timer = setTimeout(resolve, ms);
    });
  const never = new Promise<never>(() => {});
  const attempt = async (): Promise<T> => {
    for (let delay: number = LoadRetry.FIRST_MS; !stopped; delay = Math.min(delay * 2, LoadRetry.MAX_MS)) {
      try {
        return await code.load();
      } catch (error) {
        if (stopped) break;
        console.warn(`The meeting window's ${what} could not load; trying again.`, error);
        await pause(delay);
      }
    }
    return never;
  };
  return {
    loaded: code.loaded,
    load: () => (loading ??= attempt()),
    stop: () => {
      stopped = true;
      if (timer !== null) clearTimeout(timer);
      wake?.();
    },
  };
}

export const checksOnDemand = (): ChecksOnDemand => loadedUntilThere("checks", async () => (await import("./body-checks.ts")).bodyChecks);
export const callCodeOnDemand = (): CaptureHost["callCode"] => loadedUntilThere("call capture", async () => (await import("./call-capture.ts")).CallCapture);

/**
 * The capture host and the queue behind its `queue`, which the window also tells of sign-outs; `stop` drops what waits
 * and ends the loads still trying, when the window goes away.
 */
export type DesktopCaptureHost = CaptureHost & { readonly ops: OpQueue; stop(): void };

/** The service calls the capture host makes: the account's meeting-capture switch. */
export type CaptureApi = Pick<ApiClient, "meetingSettings" | "updateMeetingSettings">;

/**
 * The capture host over the window's service client. The client checks each answer against the settings' shape and
 * sends nothing while the account is signed out; all of that, and any failure, reads as an unknown switch (null) or a
 * switch not set (false).
 */
export function createCaptureHost(
  api: CaptureApi,
  { liveCaptions = false, checks = checksOnDemand(), callCode = callCodeOnDemand() }: { liveCaptions?: boolean; checks?: ChecksOnDemand; callCode?: CaptureHost["callCode"] } = {},
): DesktopCaptureHost {
  // The store's answer (how many ops wait) is not used: an answer of any shape means the op was taken.
  const ops = new OpQueue({ send: (op) => callPlain(meetingCommands.queue, { op }), now: () => Date.now(), wait: sleep });
  const stopLoad = (code: OnDemand<unknown>) => void ("stop" in code && typeof code.stop === "function" && code.stop());
  return {
    liveCaptions,
    ops,
    stop: () => {
      ops.close();
      stopLoad(checks);
      stopLoad(callCode);
    },
    checks,
    callCode,
    now: () => Date.now(),
    newId: () => uuidv7(),
    queue: (op) => ops.push(op),
    onLost: (listener) => ops.onLost((reason) => listener(reason)),
    switchOn: (liveCaptions) =>
      call(meetingCommands.switchOn, { live_captions: liveCaptions }, switchOnResultSchema).catch(() => null),
    ignore: () => void callPlain(meetingCommands.ignore, {}).catch(ignore),
    saveWatch: (watch) => void callPlain(meetingCommands.watchSet, { watch }).catch(ignore),
    serverOn: async () => {
      try {
        return (await api.meetingSettings()).settings.on;
      } catch {
        return null;
      }
    },
    setServerOn: async (on) => {
      try {
        return (await api.updateMeetingSettings({ on })).settings.on === on;
      } catch {
        return false;
      }
    },
  };
}

/** The meeting window's capture: its controller, and `stop`, which ends what starting it began. */
export interface MeetingCapture {
  controller: MeetingCaptureController;
  stop(): void;
}

/**
 * Builds the meeting window's controller from the desktop's meeting state and follows the desktop's meeting events
 * until stopped. A failing state request is not caught: without it the window has nothing to show.
 */
export async function startMeetingCapture(api: CaptureApi, host: DesktopCaptureHost = createCaptureHost(api)): Promise<MeetingCapture> {
  const state = await call(meetingCommands.state, {}, meetingStateAnswerSchema);
  const controller = new MeetingCaptureController(host, state.watch);
  controller.onUpload(state.upload);
  if (state.status !== null) controller.onStatus(state.status);
  const unlisten = [
    listenTyped(meetingEvents.state, meetingStatusSchema, (status) => controller.onStatus(status)),
    listenTyped(meetingEvents.snapshot, meetingSnapshotSchema, (snapshot) => controller.onSnapshot(snapshot)),
    listenTyped(meetingEvents.upload, meetingUploadStatusSchema, (upload) => controller.onUpload(upload)),
    listenTyped(meetingEvents.settings, shape.unknown(), () => controller.openSettings()),
    listenTyped(events.host.sessionChanged, shape.unknown(), (status) => {
      if (sessionStatusSchema.safeParse(status).data?.state === "signed_out") host.ops.signedOut();
      void controller.syncWithAccount();
    }),
  ];
  void controller.syncWithAccount();
  return {
    controller,
    stop: () => {
      for (const stop of unlisten.splice(0)) stop();
      host.stop();
    },
  };
}
