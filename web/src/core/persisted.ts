// Every value the interface keeps on this computer, by the name it is kept under; all other state is held in memory
// or by the service. The preferences' own keys are in prefs.ts. The screens that keep a value take its name here.

/** Keys of the key-value file, read and written through the query cache (`useKeyValue`, `writeKeyValue`). */
export const keyValueKeys = {
  /** The e-mail address a sign-in code was sent to. */
  pendingEmail: "quv.signin.email",
  /** "yes" once this computer showed the consent step. */
  consentAsked: "quv.onboarding.consent",
  /** A mark that Today's check-in was done. */
  todayChecked: "quv.today.checked",
  /** Note times of meetings. */
  meetingNoteTimes: "quv.meetings.note-times",
  /** Capture id → window title; window titles are kept only here, never sent. */
  captureTitles: "capture-titles",
} as const;

/** Keys of the webview's local storage (JSON), which only this window's layout needs. */
export const localKeys = {
  /** The side navigation's folded state and open groups. */
  sidebar: "quv.sidebar",
  /** The layout of a three-day view. */
  threeDays: (view: string) => `quv.three.${view}`,
} as const;
