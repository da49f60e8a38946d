// The journal's waits and toast lengths, apart from its controller: Today's notebook button shows a notice with them
// before the controller has loaded.
export const POLL_MS = 1_500;
export const FOLLOW_MS = 120_000;
export const UNDO_TOAST_MS = 8_000;
export const NOTICE_TOAST_MS = 6_000;
