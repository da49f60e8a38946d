// The shape the page requires of every answer and event payload. Strict records refuse keys they do not name, so the
// native side must send exactly the listed keys; the others drop keys they do not name.
import { z } from "zod";

export const windowKindSchema = z.enum(["main", "quick_log", "tray", "meeting", "capture"]);
export type WindowKind = z.infer<typeof windowKindSchema>;

export const deviceInfoSchema = z.strictObject({
  platform: z.enum(["windows", "mac"]),
  name: z.string(),
  app_version: z.string(),
});

export const appInfoSchema = z.strictObject({
  version: z.string(),
  os: z.enum(["windows", "macos", "linux"]),
  base_url: z.string(),
  device: deviceInfoSchema,
  window: windowKindSchema,
  google_sign_in: z.boolean(),
});
export type AppInfo = z.infer<typeof appInfoSchema>;

export const windowShowArgsSchema = z.strictObject({
  window: windowKindSchema,
  path: z.string().nullable().optional(),
});

export const navigatePayloadSchema = z.strictObject({ path: z.string() });

export const signedOutReasonSchema = z.enum([
  "signed_out",
  "refresh_rejected",
  "refresh_lost",
  "unauthorized",
  "no_session",
  "keychain_unavailable",
]);

export const sessionStatusSchema = z.discriminatedUnion("state", [
  z.strictObject({ state: z.literal("signed_in"), user_id: z.string(), device_id: z.string() }),
  z.strictObject({ state: z.literal("signed_out"), reason: signedOutReasonSchema.nullable().optional() }),
]);
export type SessionStatus = z.infer<typeof sessionStatusSchema>;

export const liveStateSchema = z.strictObject({
  state: z.enum(["idle", "connecting", "live", "waiting", "offline"]),
  resync: z.boolean(),
});
export type LiveState = z.infer<typeof liveStateSchema>;

export const proxyPartSchema = z.strictObject({
  name: z.string(),
  filename: z.string().nullable().optional(),
  content_type: z.string().nullable().optional(),
  text: z.string().nullable().optional(),
  base64: z.string().nullable().optional(),
});
export type ProxyPart = z.infer<typeof proxyPartSchema>;

export const proxyBodySchema = z.discriminatedUnion("kind", [
  z.strictObject({ kind: z.literal("json"), text: z.string() }),
  z.strictObject({ kind: z.literal("multipart"), parts: z.array(proxyPartSchema) }),
]);
export type ProxyBody = z.infer<typeof proxyBodySchema>;

const headerListSchema = z.array(z.tuple([z.string(), z.string()]));

export const proxyRequestSchema = z.strictObject({
  method: z.enum(["GET", "POST", "PUT", "PATCH", "DELETE"]),
  url: z.string(),
  headers: headerListSchema,
  body: proxyBodySchema.nullable().optional(),
});
export type ProxyRequest = z.infer<typeof proxyRequestSchema>;

export const proxyResponseSchema = z.strictObject({
  status: z.int().min(100).max(599),
  headers: headerListSchema,
  body: z.string(),
});
export type ProxyResponse = z.infer<typeof proxyResponseSchema>;

export const ipcErrorKinds = [
  "refused",
  "bad_request",
  "too_large",
  "network",
  "timeout",
  "signed_out",
  "http",
  "unavailable",
] as const;

export const ipcErrorSchema = z.strictObject({
  kind: z.enum(ipcErrorKinds),
  message: z.string(),
  status: z.int().nullable().optional(),
  code: z.string().nullable().optional(),
});
export type IpcError = z.infer<typeof ipcErrorSchema>;

export const trackerStatusSchema = z.object({
  state: z.enum(["tracking", "paused", "disabled"]),
  paused_until_ms: z.number().nullable().optional(),
});
export type TrackerStatus = z.infer<typeof trackerStatusSchema>;

export const trackerStatusAnswerSchema = z.object({ tracker: trackerStatusSchema, upload: z.unknown() });

export const privacyListsSchema = z.object({ excluded: z.array(z.string()), private: z.array(z.string()) });
export type PrivacyLists = z.infer<typeof privacyListsSchema>;

export const voicePermissionSchema = z.enum(["granted", "prompt", "denied", "unavailable"]);
export type VoicePermission = z.infer<typeof voicePermissionSchema>;

export const voiceStartedSchema = z.object({ id: z.string(), recorded_at: z.string() });

export const voiceClipSchema = z.object({
  id: z.string(),
  recorded_at: z.string(),
  duration_ms: z.number(),
  mime: z.literal("audio/wav"),
  size: z.number(),
});
export type VoiceClip = z.infer<typeof voiceClipSchema>;

export const voiceStopAnswerSchema = z.object({ reason: z.string(), clip: voiceClipSchema.nullable().optional() });

export const voiceStoppedSchema = z.object({
  reason: z.enum(["silence", "max_duration", "no_speech", "microphone_failed"]),
  clip: voiceClipSchema.nullable().optional(),
});

export const shortcutSchema = z.object({ accelerator: z.string(), registered: z.boolean() });
export type Shortcut = z.infer<typeof shortcutSchema>;

export const captureSchema = z.discriminatedUnion("kind", [
  z.object({
    kind: z.literal("window"),
    at_ms: z.number(),
    app: z.string(),
    site: z.string().nullable().optional(),
    title: z.string(),
  }),
  z.object({ kind: z.literal("private"), at_ms: z.number() }),
  z.object({ kind: z.literal("nothing"), at_ms: z.number() }),
]);
export type Capture = z.infer<typeof captureSchema>;

export const noteLinkSchema = z.object({ capture_id: z.string(), item_id: z.string().nullable().optional() });
export type NoteLink = z.infer<typeof noteLinkSchema>;

export const wifiAccessSchema = z.strictObject({
  name: z.string().nullable().optional(),
  access: z.enum(["granted", "prompt", "denied", "unavailable"]),
  os: z.enum(["windows", "mac", "other"]),
});
export type WifiAccess = z.infer<typeof wifiAccessSchema>;

export const wifiPlaceSchema = z.strictObject({ id: z.string(), wifi_names: z.array(z.string()) });
export type WifiPlace = z.infer<typeof wifiPlaceSchema>;

export const countdownAnswerSchema = z.strictObject({
  key: z.string(),
  answer: z.enum(["done", "more", "keep"]).nullable(),
  late: z.boolean(),
  shown_at: z.int(),
  at: z.int(),
});

export const countdownShownSchema = z.strictObject({ key: z.string(), at: z.int(), late: z.boolean() });
export type CountdownShown = z.infer<typeof countdownShownSchema>;

/** `voice_take` answers raw bytes. */
export const bytesSchema = z.instanceof(ArrayBuffer);

/** Answers the page ignores ("null" on success). */
export const nullSchema = z.null();

// ---- the meeting companion ----

export const meetingAppSchema = z.enum(["teams", "zoom", "live_captions"]);
export type MeetingApp = z.infer<typeof meetingAppSchema>;

export const meetingWatchSchema = z.strictObject({
  on: z.boolean(),
  teams: z.boolean(),
  zoom: z.boolean(),
  live_captions: z.boolean(),
  offered: z.boolean(),
});
export type MeetingWatch = z.infer<typeof meetingWatchSchema>;

export const meetingStatusSchema = z.strictObject({
  call: z.int().min(0),
  in_call: z.boolean(),
  app: meetingAppSchema.nullable(),
  title: z.string().nullable(),
  captions: z.boolean(),
  origin: z.enum(["app", "live_captions"]).nullable(),
  gone: z.enum(["by_you", "by_app"]).nullable(),
  ignored: z.boolean(),
  offer: z.boolean(),
  live_captions_open: z.boolean(),
});
export type MeetingStatus = z.infer<typeof meetingStatusSchema>;

export const meetingSnapshotSchema = z.strictObject({
  call: z.int().min(0),
  at: z.int(),
  origin: z.enum(["app", "live_captions"]),
  entries: z.array(z.strictObject({ speaker: z.string().nullable(), text: z.string(), slot: z.string() })),
});
export type MeetingSnapshot = z.infer<typeof meetingSnapshotSchema>;

export const meetingUploadStatusSchema = z.strictObject({
  waiting: z.int().min(0),
  offline: z.boolean(),
  gone: z.strictObject({ meeting_id: z.string(), why: z.enum(["capture_off", "deleted"]) }).nullable(),
});
export type MeetingUploadStatus = z.infer<typeof meetingUploadStatusSchema>;

export const meetingStateAnswerSchema = z.strictObject({
  watch: meetingWatchSchema,
  status: meetingStatusSchema.nullable(),
  upload: meetingUploadStatusSchema,
});
export type MeetingStateAnswer = z.infer<typeof meetingStateAnswerSchema>;

export const switchOnResultSchema = z.strictObject({
  pressed: z.array(z.enum(["toggle", "language_menu", "more"])),
  live_captions_started: z.boolean(),
});
export type SwitchOnResult = z.infer<typeof switchOnResultSchema>;

export const meetingQueueAnswerSchema = z.strictObject({ waiting: z.int().min(0) });

/** What the page hands the meeting store; bodies are JSON texts of objects. */
export const meetingOpSchema = z.discriminatedUnion("kind", [
  z.strictObject({ kind: z.literal("meeting"), meeting_id: z.string(), body: z.string() }),
  z.strictObject({
    kind: z.literal("lines"),
    meeting_id: z.string(),
    lines: z.array(z.strictObject({ id: z.string(), body: z.string() })),
  }),
  z.strictObject({ kind: z.literal("mark"), meeting_id: z.string(), mark_id: z.string(), body: z.string().nullable() }),
  z.strictObject({ kind: z.literal("note"), meeting_id: z.string(), body: z.string() }),
]);
export type MeetingOp = z.infer<typeof meetingOpSchema>;

export const meetingWindowFitSchema = z.strictObject({ width: z.number(), height: z.number(), visible: z.boolean() });
export type MeetingWindowFit = z.infer<typeof meetingWindowFitSchema>;
