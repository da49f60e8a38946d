// Names of the native commands and events the interface uses, grouped as the interface groups them. The same names,
// with example payloads, are in fixtures/ for the native side's tests; a test keeps the two in step.

export const commands = {
  host: {
    sessionStatus: "session_status",
    signInCode: "sign_in_code",
    signInToken: "sign_in_token",
    signInGoogle: "sign_in_google",
    signOut: "sign_out",
    apiFetch: "api_fetch",
    openExternal: "open_external",
    windowShow: "window_show",
    appInfo: "app_info",
  },
  tracker: {
    trackerStatus: "tracker_status",
    trackingPause: "tracking_pause",
    trackingResume: "tracking_resume",
    privacyGet: "privacy_get",
    privacySet: "privacy_set",
    voicePermission: "voice_permission",
    voiceStart: "voice_start",
    voiceStop: "voice_stop",
    voiceCancel: "voice_cancel",
    voiceTake: "voice_take",
    quickLogShortcutGet: "quick_log_shortcut_get",
    quickLogShortcutSet: "quick_log_shortcut_set",
  },
  capture: {
    take: "capture_take",
    this: "capture_this",
    place: "capture_place",
    note: "capture_note",
    noteTake: "capture_note_take",
    shortcutGet: "capture_shortcut_get",
    shortcutSet: "capture_shortcut_set",
  },
  wifi: {
    status: "wifi_status",
    allow: "wifi_allow",
    openSettings: "wifi_open_settings",
    placesSet: "places_set",
  },
  countdown: {
    set: "countdown_set",
  },
} as const;

export const events = {
  host: {
    sessionChanged: "session://changed",
    liveMessage: "live://message",
    liveState: "live://state",
    navigate: "navigate",
    signInRefused: "sign-in://refused",
  },
  tracker: {
    trackerStatus: "tracker://status",
    voiceStopped: "voice://stopped",
    quickLogOpen: "quick-log://open",
  },
  wifi: {
    changed: "wifi://changed",
  },
  countdown: {
    answer: "countdown://answer",
    shown: "countdown://shown",
  },
} as const;

/** The meeting companion's commands and events (their examples are in fixtures/meeting.json). */
export const meetingCommands = {
  state: "meeting_state",
  queue: "meeting_queue",
  switchOn: "meeting_switch_on",
  watchSet: "meeting_watch_set",
  ignore: "meeting_ignore",
  windowFit: "meeting_window_fit",
} as const;

export const meetingEvents = {
  snapshot: "meeting://snapshot",
  state: "meeting://state",
  upload: "meeting://upload",
  settings: "meeting://settings",
} as const;

type Values<T> = T[keyof T];
export type CommandName = Values<{ [G in keyof typeof commands]: Values<(typeof commands)[G]> }>;
export type EventName = Values<{ [G in keyof typeof events]: Values<(typeof events)[G]> }>;

/** The host commands: their failures are IpcError objects; every other command fails with a code text. */
export const hostCommandNames: readonly string[] = Object.values(commands.host);
