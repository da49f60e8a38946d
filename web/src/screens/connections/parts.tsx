// The small pieces the connections screens share: a connection's tile, its status mark, the failure card and the
// sync times.
import type { ConnectionId, ConnectionState } from "../../services/connections/model.ts";
import { Button } from "../../kit/button.tsx";
import { NavIcon } from "../../kit/nav-icon.tsx";
import type { NavIconName } from "../../lib/nav-icons.ts";
import { addDays, agoText, clockTime, dayOf, shortDayLabel } from "../../lib/time.ts";
import { LIST_COPY } from "./texts.ts";

const TILE_ICONS: Record<ConnectionId, NavIconName> = {
  calendar: "plan",
  outlook: "plan",
  health: "health",
  clickup: "work",
  github: "work",
  linear: "work",
  jira: "work",
  notion: "work",
  claude: "ask",
  chatgpt: "ask",
  assistants: "ask",
  activity: "focus",
  calls: "call",
  places: "pin",
};

export function ConnectionTile({ id, large = false }: { id: ConnectionId; large?: boolean }) {
  return (
    <span className="conn-tile" aria-hidden="true">
      <NavIcon name={TILE_ICONS[id]} size={large ? 24 : 20} />
    </span>
  );
}

const ring = <circle cx="8" cy="8" r="6.5" />;
const dashedRing = <circle cx="8" cy="8" r="6.5" strokeDasharray="2.4 2.1" />;
const MARKS: Partial<Record<ConnectionState, React.ReactNode>> = {
  on: (
    <>
      {ring}
      <path d="M5 8.2l2 2 4-4.4" />
    </>
  ),
  attention: (
    <>
      {ring}
      <path d="M8 4.6v4.2M8 11.2v.2" />
    </>
  ),
  off: dashedRing,
  unknown: dashedRing,
  soon: (
    <>
      {dashedRing}
      <path d="M8 5v3l2 1.3" />
    </>
  ),
  unavailable: (
    <>
      {dashedRing}
      <path d="M4.2 11.8l7.6-7.6" />
    </>
  ),
};

/** What a connection never reads: a circle with a slash through it. */
export function NeverGlyph({ size = 14 }: { size?: number }) {
  return (
    <svg className="conn-never" width={size} height={size} viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" aria-hidden="true">
      {ring}
      <path d="M3.4 12.6l9.2-9.2" />
    </svg>
  );
}

/** The status glyph and word; nothing while the connection is being checked. */
export function StatusMark({ state, word }: { state: ConnectionState; word: string }) {
  const mark = MARKS[state];
  if (!mark) return null;
  return (
    <span className={`conn-status conn-status--${state}`} aria-hidden="true">
      <svg width="16" height="16" viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round">
        {mark}
      </svg>
      {word}
    </span>
  );
}

export function ConnectionFailed({ retry }: { retry: () => void }) {
  return (
    <div className="conn-failed" role="alert">
      <p>{LIST_COPY.failed}</p>
      <Button size="sm" onClick={retry}>
        {LIST_COPY.retry}
      </Button>
    </div>
  );
}

const MINUTE_MS = 60_000;

/** "just now", "{n} min ago", "today, {time}", "yesterday", else the date. */
export function syncedAgo(instant: number, now: number, zone: string): string {
  return now - instant < 2 * MINUTE_MS ? "just now" : agoText(instant, now, zone);
}

/** "today, 9:05 AM", "yesterday, …" or the date, and the time of day. */
export function syncedOn(instant: number, now: number, zone: string): string {
  const day = dayOf(instant, zone);
  const today = dayOf(now, zone);
  const word = day === today ? "Today" : day === addDays(today, 1) ? "Tomorrow" : day === addDays(today, -1) ? "Yesterday" : shortDayLabel(day);
  return `${word.toLowerCase()}, ${clockTime(instant, zone)}`;
}
