// The answer schema of each command, by the name the fixtures give it.
import { shape, type Shape } from "./shape.ts";
import * as s from "./schemas.ts";

export const answerSchemas: Record<string, Shape<unknown>> = {
  SessionStatus: s.sessionStatusSchema,
  ProxyResponse: s.proxyResponseSchema,
  AppInfo: s.appInfoSchema,
  TrackerStatusAnswer: s.trackerStatusAnswerSchema,
  TrackerStatus: s.trackerStatusSchema,
  PrivacyLists: s.privacyListsSchema,
  VoicePermission: s.voicePermissionSchema,
  VoiceStarted: s.voiceStartedSchema,
  VoiceStopAnswer: s.voiceStopAnswerSchema,
  bytes: s.bytesSchema,
  Shortcut: s.shortcutSchema,
  "Capture?": s.captureSchema.nullable(),
  "NoteLink?": s.noteLinkSchema.nullable(),
  WifiAccess: s.wifiAccessSchema,
  null: s.nullSchema,
};

/** The payload schema of each event the page listens to ("live://message" is checked by the live feed). */
export const eventSchemas: Record<string, Shape<unknown>> = {
  "session://changed": s.sessionStatusSchema,
  "live://state": s.liveStateSchema,
  navigate: s.navigatePayloadSchema,
  "sign-in://refused": s.ipcErrorSchema,
  "tracker://status": s.trackerStatusSchema,
  "voice://stopped": s.voiceStoppedSchema,
  "quick-log://open": shape.unknown(),
  "wifi://changed": s.wifiAccessSchema,
  "countdown://answer": s.countdownAnswerSchema,
  "countdown://shown": s.countdownShownSchema,
};

/** The meeting companion's answers and payloads, by command and event name. */
export const meetingAnswerSchemas: Record<string, Shape<unknown>> = {
  meeting_state: s.meetingStateAnswerSchema,
  meeting_queue: s.meetingQueueAnswerSchema,
  meeting_switch_on: s.switchOnResultSchema,
  meeting_watch_set: s.nullSchema,
  meeting_ignore: s.nullSchema,
  meeting_window_fit: s.nullSchema,
};

export const meetingEventSchemas: Record<string, Shape<unknown>> = {
  "meeting://snapshot": s.meetingSnapshotSchema,
  "meeting://state": s.meetingStatusSchema,
  "meeting://upload": s.meetingUploadStatusSchema,
  "meeting://settings": shape.unknown(),
};
