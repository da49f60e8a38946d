// The shape the page requires of every answer and event payload. Strict records refuse keys they do not name, so the
// native side must send exactly the listed keys; the others drop keys they do not name.
import { shape, type Infer } from "./shape.ts";

export const windowKindSchema = shape.enum(["main", "quick_log", "tray", "meeting", "capture"]);
export type WindowKind = Infer<typeof windowKindSchema>;

export const deviceInfoSchema = shape.strictObject({
  platform: shape.enum(["windows", "mac"]),
  name: shape.string(),
  app_version: shape.string(),
});

export const appInfoSchema = shape.strictObject({
  version: shape.string(),
  os: shape.enum(["windows", "macos", "linux"]),
  base_url: shape.string(),
  device: deviceInfoSchema,
  window: windowKindSchema,
  google_sign_in: shape.boolean(),
});
export type AppInfo = Infer<typeof appInfoSchema>;

export const windowShowArgsSchema = shape.strictObject({
  window: windowKindSchema,
  path: shape.string().nullable().optional(),
});

export const navigatePayloadSchema = shape.strictObject({ path: shape.string() });

export const signedOutReasonSchema = shape.enum([
  "signed_out",
  "refresh_rejected",
  "refresh_lost",
  "unauthorized",
  "no_session",
  "keychain_unavailable",
]);

export const sessionStatusSchema = shape.union([
  shape.strictObject({ state: shape.literal("signed_in"), user_id: shape.string(), device_id: shape.string() }),
  shape.strictObject({ state: shape.literal("signed_out"), reason: signedOutReasonSchema.nullable().optional() }),
]);
export type SessionStatus = Infer<typeof sessionStatusSchema>;

export const liveStateSchema = shape.strictObject({
  state: shape.enum(["idle", "connecting", "live", "waiting", "offline"]),
  resync: shape.boolean(),
});
export type LiveState = Infer<typeof liveStateSchema>;

export const proxyPartSchema = shape.strictObject({
  name: shape.string(),
  filename: shape.string().nullable().optional(),
  content_type: shape.string().nullable().optional(),
  text: shape.string().nullable().optional(),
  base64: shape.string().nullable().optional(),
});
export type ProxyPart = Infer<typeof proxyPartSchema>;

export const proxyBodySchema = shape.union([
  shape.strictObject({ kind: shape.literal("json"), text: shape.string() }),
  shape.strictObject({ kind: shape.literal("multipart"), parts: shape.array(proxyPartSchema) }),
]);
export type ProxyBody = Infer<typeof proxyBodySchema>;

const headerListSchema = shape.array(shape.tuple([shape.string(), shape.string()]));

export const proxyRequestSchema = shape.strictObject({
  method: shape.enum(["GET", "POST", "PUT", "PATCH", "DELETE"]),
  url: shape.string(),
  headers: headerListSchema,
  body: proxyBodySchema.nullable().optional(),
});
export type ProxyRequest = Infer<typeof proxyRequestSchema>;

export const proxyResponseSchema = shape.strictObject({
  status: shape.int().min(100).max(599),
  headers: headerListSchema,
  body: shape.string(),
});
export type ProxyResponse = Infer<typeof proxyResponseSchema>;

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

export const ipcErrorSchema = shape.strictObject({
  kind: shape.enum(ipcErrorKinds),
  message: shape.string(),
  status: shape.int().nullable().optional(),
  code: shape.string().nullable().optional(),
});
export type IpcError = Infer<typeof ipcErrorSchema>;

export const trackerStatusSchema = shape.object({
  state: shape.enum(["tracking", "paused", "disabled"]),
  paused_until_ms: shape.number().nullable().optional(),
});
export type TrackerStatus = Infer<typeof trackerStatusSchema>;

export const trackerStatusAnswerSchema = shape.object({ tracker: trackerStatusSchema, upload: shape.unknown() });

export const privacyListsSchema = shape.object({ excluded: shape.array(shape.string()), private: shape.array(shape.string()) });
export type PrivacyLists = Infer<typeof privacyListsSchema>;

export const voicePermissionSchema = shape.enum(["granted", "prompt", "denied", "unavailable"]);
export type VoicePermission = Infer<typeof voicePermissionSchema>;

export const voiceStartedSchema = shape.object({ id: shape.string(), recorded_at: shape.string() });

export const voiceClipSchema = shape.object({
  id: shape.string(),
  recorded_at: shape.string(),
  duration_ms: shape.number(),
  mime: shape.literal("audio/wav"),
  size: shape.number(),
});
export type VoiceClip = Infer<typeof voiceClipSchema>;

export const voiceStopAnswerSchema = shape.object({ reason: shape.string(), clip: voiceClipSchema.nullable().optional() });

export const voiceStoppedSchema = shape.object({
  reason: shape.enum(["silence", "max_duration", "no_speech", "microphone_failed"]),
  clip: voiceClipSchema.nullable().optional(),
});

export const shortcutSchema = shape.object({ accelerator: shape.string(), registered: shape.boolean() });
export type Shortcut = Infer<typeof shortcutSchema>;

export const captureSchema = shape.union([
  shape.object({
    kind: shape.literal("window"),
    at_ms: shape.number(),
    app: shape.string(),
    site: shape.string().nullable().optional(),
    title: shape.string(),
  }),
  shape.object({ kind: shape.literal("private"), at_ms: shape.number() }),
  shape.object({ kind: shape.literal("nothing"), at_ms: shape.number() }),
]);
export type Capture = Infer<typeof captureSchema>;

export const noteLinkSchema = shape.object({ capture_id: shape.string(), item_id: shape.string().nullable().optional() });
export type NoteLink = Infer<typeof noteLinkSchema>;

export const wifiAccessSchema = shape.strictObject({
  name: shape.string().nullable().optional(),
  access: shape.enum(["granted", "prompt", "denied", "unavailable"]),
  os: shape.enum(["windows", "mac", "other"]),
});
export type WifiAccess = Infer<typeof wifiAccessSchema>;

export const wifiPlaceSchema = shape.strictObject({ id: shape.string(), wifi_names: shape.array(shape.string()) });
export type WifiPlace = Infer<typeof wifiPlaceSchema>;

export const countdownAnswerSchema = shape.strictObject({
  key: shape.string(),
  answer: shape.enum(["done", "more", "keep"]).nullable(),
  late: shape.boolean(),
  shown_at: shape.int(),
  at: shape.int(),
});

export const countdownShownSchema = shape.strictObject({ key: shape.string(), at: shape.int(), late: shape.boolean() });
export type CountdownShown = Infer<typeof countdownShownSchema>;

/** `voice_take` answers raw bytes. */
export const bytesSchema = shape.instanceof(ArrayBuffer);

/** Answers the page ignores ("null" on success). */
export const nullSchema = shape.null();

// ---- the meeting companion ----

export const meetingAppSchema = shape.enum(["teams", "zoom", "live_captions"]);
export type MeetingApp = Infer<typeof meetingAppSchema>;

export const meetingWatchSchema = shape.strictObject({
  on: shape.boolean(),
  teams: shape.boolean(),
  zoom: shape.boolean(),
  live_captions: shape.boolean(),
  offered: shape.boolean(),
});
export type MeetingWatch = Infer<typeof meetingWatchSchema>;

export const meetingStatusSchema = shape.strictObject({
  call: shape.int().min(0),
  in_call: shape.boolean(),
  app: meetingAppSchema.nullable(),
  title: shape.string().nullable(),
  captions: shape.boolean(),
  origin: shape.enum(["app", "live_captions"]).nullable(),
  gone: shape.enum(["by_you", "by_app"]).nullable(),
  ignored: shape.boolean(),
  offer: shape.boolean(),
  live_captions_open: shape.boolean(),
});
export type MeetingStatus = Infer<typeof meetingStatusSchema>;

export const meetingSnapshotSchema = shape.strictObject({
  call: shape.int().min(0),
  at: shape.int(),
  origin: shape.enum(["app", "live_captions"]),
  entries: shape.array(shape.strictObject({ speaker: shape.string().nullable(), text: shape.string(), slot: shape.string() })),
});
export type MeetingSnapshot = Infer<typeof meetingSnapshotSchema>;

export const meetingUploadStatusSchema = shape.strictObject({
  waiting: shape.int().min(0),
  offline: shape.boolean(),
  gone: shape.strictObject({ meeting_id: shape.string(), why: shape.enum(["capture_off", "deleted"]) }).nullable(),
  // Writes kept but no longer sent: the service refused each alone as too large for too long.
  set_aside: shape.strictObject({ count: shape.int().min(1), why: shape.string() }).nullable().optional(),
});
export type MeetingUploadStatus = Infer<typeof meetingUploadStatusSchema>;

export const meetingStateAnswerSchema = shape.strictObject({
  watch: meetingWatchSchema,
  status: meetingStatusSchema.nullable(),
  upload: meetingUploadStatusSchema,
});
export type MeetingStateAnswer = Infer<typeof meetingStateAnswerSchema>;

export const switchOnResultSchema = shape.strictObject({
  pressed: shape.array(shape.enum(["toggle", "language_menu", "more"])),
  live_captions_started: shape.boolean(),
});
export type SwitchOnResult = Infer<typeof switchOnResultSchema>;

export const meetingQueueAnswerSchema = shape.strictObject({ waiting: shape.int().min(0) });

/** What the page hands the meeting store; bodies are JSON texts of objects. */
export const meetingOpSchema = shape.union([
  shape.strictObject({ kind: shape.literal("meeting"), meeting_id: shape.string(), body: shape.string() }),
  shape.strictObject({
    kind: shape.literal("lines"),
    meeting_id: shape.string(),
    lines: shape.array(shape.strictObject({ id: shape.string(), body: shape.string() })),
  }),
  shape.strictObject({ kind: shape.literal("mark"), meeting_id: shape.string(), mark_id: shape.string(), body: shape.string().nullable() }),
  shape.strictObject({ kind: shape.literal("note"), meeting_id: shape.string(), body: shape.string() }),
]);
export type MeetingOp = Infer<typeof meetingOpSchema>;

export const meetingWindowFitSchema = shape.strictObject({ width: shape.number(), height: shape.number(), visible: shape.boolean() });
export type MeetingWindowFit = Infer<typeof meetingWindowFitSchema>;
