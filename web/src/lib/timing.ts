// Timing constants the screens share.
import { DEVICE_TIMING } from "../client/constants.ts";

export const TIMING = {
  /** A block whose end is at most this far in the past still counts as running. */
  RUNNING_GRACE_MS: 180_000,
  /** Default period of the tick hook. */
  TICK_MS: 1_000,
  /** Step of time edits. */
  EDGE_STEP_MS: 300_000,
  TRAY_RECENT_BLOCKS: 3,
  NOTICE_TOAST_MS: 6_000,
  RULE_PREVIEW_DEBOUNCE_MS: 450,
  TIMESHEET_AI_MAX_CHARS: 4_000,
  MAX_TOASTS: 3,
  /** Interval and number of checks of a log that is being understood. */
  LOG_CHECK_MS: 20_000,
  LOG_CHECKS: 3,
  /** Life of the offer to continue after a pause. */
  CONTINUE_OFFER_MS: 600_000,
  /** Reading time of reply toasts: per character, the length below which a reply is short, and the cap. */
  REPLY_MS_PER_CHAR: 50,
  REPLY_SHORT_CHARS: 60,
  REPLY_TOAST_MAX_MS: 9_000,
  LOG_BLOCK_WAIT_MS: 120_000,
  /** The live feed counts as down after this long without a connection. */
  LIVE_DOWN_GRACE_MS: 8_000,
  /** Queued logs shown as a number; at the limit it reads 99+. */
  QUEUED_LOGS_MAX: 99,
  LOGGED_NOW_MAX_MS: 300_000,
  /** Shortest stretch shown as "No data". */
  NO_DATA_MIN_MS: 900_000,
  /** Recent time not yet counted as missing: the phone reports this seldom in the background. */
  NO_DATA_LAG_MS: DEVICE_TIMING.ANDROID_WORKMANAGER_INTERVAL_MS,
  CHANGE_HIGHLIGHT_MS: 2_400,
  /** Device-lane layout of the day timeline. */
  LANES: {
    STEP_MS: 30_000,
    FOLD_MS: 120_000,
    PAIR_RUN_MAX_MS: 720_000,
    PAIR_MIN_MS: 900_000,
    SHORT_MS: 360_000,
    JOIN_MS: 120_000,
    SWITCHING_NAMES: 3,
  },
} as const;
