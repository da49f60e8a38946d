// The meeting window's way out: the desktop's meeting commands and events, and the account's meeting-capture switch
// on the service. Every failure ends here, as the controller expects: a lost op, a null answer, a false.
import { uuidv7 } from "../client/ids.ts";
import { meetingSettingsSchema } from "../client/schemas/account.ts";
import { createProxyFetch, type ProxyFetch } from "../host/adapter/proxy.ts";
import { call, callPlain, listenTyped } from "../host/contract/call.ts";
import { events, meetingCommands, meetingEvents } from "../host/contract/names.ts";
import {
  meetingQueueAnswerSchema,
  meetingSnapshotSchema,
  meetingStateAnswerSchema,
  meetingStatusSchema,
  meetingUploadStatusSchema,
  switchOnResultSchema,
} from "../host/contract/schemas.ts";
import { z } from "zod";
import { MeetingCaptureController, type CaptureHost } from "./controller.ts";

const ignore = () => {};
const settingsPath = "/v1/meetings/settings";

/** The account's switch from a settings answer, or null when the answer is not one. */
async function settingsOn(response: Response): Promise<boolean | null> {
  if (!response.ok) return null;
  const parsed = meetingSettingsSchema.safeParse(await response.json());
  return parsed.success ? parsed.data.settings.on : null;
}

export function createCaptureHost(baseUrl: string, fetch: ProxyFetch = createProxyFetch()): CaptureHost {
  const settingsUrl = `${baseUrl.replace(/\/+$/, "")}${settingsPath}`;
  return {
    now: () => Date.now(),
    newId: () => uuidv7(),
    queue: (op) => void call(meetingCommands.queue, { op }, meetingQueueAnswerSchema).catch(ignore),
    switchOn: (liveCaptions) =>
      call(meetingCommands.switchOn, { live_captions: liveCaptions }, switchOnResultSchema).catch(() => null),
    ignore: () => void callPlain(meetingCommands.ignore, {}).catch(ignore),
    saveWatch: (watch) => void callPlain(meetingCommands.watchSet, { watch }).catch(ignore),
    serverOn: async () => {
      try {
        return await settingsOn(await fetch(settingsUrl, { method: "GET", headers: { accept: "application/json" } }));
      } catch {
        return null;
      }
    },
    setServerOn: async (on) => {
      try {
        const response = await fetch(settingsUrl, {
          method: "PATCH",
          headers: { "content-type": "application/json", accept: "application/json" },
          body: JSON.stringify({ on }),
        });
        return (await settingsOn(response)) === on;
      } catch {
        return false;
      }
    },
  };
}

/**
 * Builds the meeting window's controller from the desktop's meeting state and follows the desktop's meeting events.
 * A failing state request is not caught: without it the window has nothing to show.
 */
export async function startMeetingCapture(baseUrl: string, host: CaptureHost = createCaptureHost(baseUrl)): Promise<MeetingCaptureController> {
  const state = await call(meetingCommands.state, {}, meetingStateAnswerSchema);
  const controller = new MeetingCaptureController(host, state.watch);
  controller.onUpload(state.upload);
  if (state.status !== null) controller.onStatus(state.status);
  listenTyped(meetingEvents.state, meetingStatusSchema, (status) => controller.onStatus(status));
  listenTyped(meetingEvents.snapshot, meetingSnapshotSchema, (snapshot) => controller.onSnapshot(snapshot));
  listenTyped(meetingEvents.upload, meetingUploadStatusSchema, (upload) => controller.onUpload(upload));
  listenTyped(meetingEvents.settings, z.unknown(), () => controller.openSettings());
  listenTyped(events.host.sessionChanged, z.unknown(), () => void controller.syncWithAccount());
  void controller.syncWithAccount();
  return controller;
}
