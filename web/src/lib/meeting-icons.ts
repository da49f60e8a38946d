// The meeting window's icons, drawn like the other sets (see icons.ts): only the meeting screens load them.
import { actionIcons, circle, path, roundRect, type Drawing, type IconSet } from "./icons.ts";

/** 24-pixel icons of the meeting window, drawn lighter than the action icons. */
export const meetingSet: IconSet = { size: 24, stroke: 1.6 };

export const meetingIcons = {
  cc: path(roundRect(3, 5.5, 18, 13, 2), "M10.5 10.2a2.2 2.2 0 1 0 0 3.6", "M17 10.2a2.2 2.2 0 1 0 0 3.6"),
  highlight: path("M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8-5.2-2.7-5.2 2.7 1-5.8-4.3-4.1 5.9-.9z"),
  decision: path("M4.5 12.5l4.5 4.5 10.5-10.5"),
  task: path(roundRect(4.5, 4.5, 15, 15, 2), "M8.5 12l2.5 2.5 4.5-5"),
  note: path("M5 4.5h10l4 4v11H5z", "M15 4.5v4h4", "M8.5 12.5h7M8.5 16h5"),
  pause: actionIcons.pause,
  play: path("M8 5.5v13l10.5-6.5z"),
  transcript: path("M5 6h14M5 10h14M5 14h9M5 18h6"),
  close: actionIcons.close,
  alert: path("M12 4L2.8 19.5h18.4z", "M12 10v4.5", "M12 17.25v.25"),
  lock: actionIcons.lock,
  search: path(circle(10.5, 10.5, 6), "M15 15l5 5"),
} satisfies Record<string, Drawing>;
export type MeetingIconName = keyof typeof meetingIcons;
