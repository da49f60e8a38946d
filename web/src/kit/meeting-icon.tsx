// The meeting window's icons: a module of their own, so only the windows that draw them load their drawings.
import { meetingIcons, meetingSet, type MeetingIconName } from "../lib/meeting-icons.ts";
import { cx } from "./class-join.ts";
import { LineDrawing } from "./line-drawing.tsx";

/** An icon of the meeting window. */
export function MeetingIcon({ name, size = 20, className }: { name: MeetingIconName; size?: number; className?: string }) {
  return <LineDrawing drawing={meetingIcons[name]} viewBox={meetingSet.size} stroke={meetingSet.stroke} size={size} className={cx("icon", className)} />;
}
