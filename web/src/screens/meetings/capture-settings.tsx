// Meeting capture for the whole account: what it does and never does, turning it on with the user's agreement,
// where it captures, the caption language when alone, how long meetings are kept, shared screens, and the captured
// meetings with a delete each.
import { Link } from "@tanstack/react-router";
import { useTick, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { Icon } from "../../kit/icons.tsx";
import { NavIcon } from "../../kit/nav-icon.tsx";
import { MeetingIcon } from "../../kit/meeting-icon.tsx";
import { Page } from "../../kit/page.tsx";
import { Segmented } from "../../kit/segmented.tsx";
import { dayOf, shortDayLabel } from "../../lib/time.ts";
import type { CapturedMeeting } from "../../client/schemas/timeline.ts";
import { MEETINGS_TIMING, useDeleteMeeting, useMeetingSettings, useMeetingsList } from "../../services/meetings/data.ts";
import { isLive, meetingTitle, whenLine } from "../../services/meetings/texts.ts";
import { Skeleton } from "./list.tsx";
import { Switch } from "../../kit/controls/switch.tsx";

export const CAPTURE_TEXT = {
  title: "Meeting capture",
  lead: "QUV reads your meetings’ own captions and writes a brief. No bot joins and nothing is recorded.",
  failed: "Couldn’t check meeting capture.",
  retry: "Try again",
  off: "Off",
  on: "On",
  agree: "Agree and turn on",
  turnedOn: "Meeting capture is on.",
  turnOff: "Turn off meeting capture",
  turnedOff: "Meeting capture is off. What it captured stays.",
  where: "Where it captures",
  notUsed: "Not used yet",
  language: "Caption language when you’re alone",
  languageNote:
    "With someone else on QUV in the call, one of you captures in English and the other in Hindi, and QUV joins them into one transcript. Hindi shows in Latin letters.",
  kept: "What’s kept",
  keptNote: "The captions exactly as captured, the brief beside them, and your marks and notes, never sent to the AI. Older meetings are deleted for good.",
  keptForever: "Meetings are kept until you delete them.",
  screens: "Capture shared screens",
  screensNote: "When someone shares a screen in a call, the extension keeps a picture each time it changes. Kept 30 days. Only the shared screen, never cameras.",
  screensOn: "Shared screens will be captured",
  screensOff: "Shared screens won't be captured",
  captured: "Captured meetings",
  latestFirst: "latest first",
  noneCaptured: "No captured meetings yet.",
  open: "Open its brief",
  remove: "Delete this meeting",
  removeTip: "Its transcript, brief, marks and notes. The meeting stays on your day.",
  earlier: "Show earlier meetings",
  loading: "Checking meeting capture",
} as const;

const FACT_ICONS = {
  check: <Icon name="check" size={16} />,
  info: <Icon name="info" size={16} />,
  cross: <Icon name="close" size={16} />,
};

const FACTS: { title: string; icon: keyof typeof FACT_ICONS; items: string[] }[] = [
  {
    title: "What it adds to your day",
    icon: "check",
    items: [
      "Each meeting as a log on your day, with its transcript",
      "A brief in English: the decisions and action items, each linked to its lines",
      "Marks and private notes while you’re in the call",
      "Captions turned on for you when they’re off",
    ],
  },
  {
    title: "What QUV reads",
    icon: "info",
    items: [
      "The captions Meet, Teams or Zoom show you: in the browser, on your computer or on this phone",
      "Who spoke, and when",
      "To write the brief, the captions go to OpenAI",
    ],
  },
  {
    title: "What it never does",
    icon: "cross",
    items: ["Record audio or video", "Join your meeting as a bot", "Send your private notes to the AI", "Tell the others in the meeting, or post in its chat"],
  },
];

const SOURCES = [
  { source: "extension", title: "Chrome or Edge on your computer", line: "The QUV extension: Google Meet now" },
  { source: "desktop", title: "The desktop app", line: "Teams and Zoom on your laptop" },
  { source: "phone", title: "Your phone", line: "The capture button: Meet, Teams and Zoom there. The phone keeps a short view." },
] as const;

type Retention = "30" | "90" | "365" | "forever";
const RETENTIONS: { value: Retention; label: string; days: 30 | 90 | 365 | null }[] = [
  { value: "30", label: "30 days", days: 30 },
  { value: "90", label: "90 days", days: 90 },
  { value: "365", label: "1 year", days: 365 },
  { value: "forever", label: "Until deleted", days: null },
];
const retentionOf = (days: number | null): Retention => RETENTIONS.find((choice) => choice.days === days && days !== null)?.value ?? "forever";

const LANGUAGES = [
  { value: "en", label: "English" },
  { value: "hi", label: "Hindi" },
] as const;

/** The start of the newest loaded meeting of a source, or null. */
export function lastCaptured(meetings: readonly CapturedMeeting[], source: string): number | null {
  let latest: number | null = null;
  for (const meeting of meetings) {
    if (meeting.source !== source) continue;
    const start = Date.parse(meeting.started_at);
    if (latest === null || start > latest) latest = start;
  }
  return latest;
}

function Heading({ title, aside }: { title: string; aside?: string }) {
  return (
    <h2 className="meetings-section__title">
      {title}
      {aside && <span className="small muted"> {aside}</span>}
    </h2>
  );
}

export function MeetingCaptureSettings() {
  const zone = useTimeZone();
  const now = useTick(MEETINGS_TIMING.DAY_TICK_MS);
  const { settings, status, retry, update } = useMeetingSettings();
  const list = useMeetingsList("all", settings?.on ?? false);
  const { delete: remove } = useDeleteMeeting();
  const page = (children: React.ReactNode) => (
    <Page title={CAPTURE_TEXT.title} sub={CAPTURE_TEXT.lead} back={{ to: "/connections", label: "Connections" }} id="meeting-capture">
      {children}
    </Page>
  );

  if (!settings) {
    if (status === "loading") return page(<Skeleton rows={5} label={CAPTURE_TEXT.loading} />);
    return page(
      <p>
        {CAPTURE_TEXT.failed} <Button onClick={retry}>{CAPTURE_TEXT.retry}</Button>
      </p>,
    );
  }

  if (!settings.on) {
    return page(
      <div className="meetings-list">
        <p className="meeting-capture__state">
          <Icon name="plug" size={18} /> {CAPTURE_TEXT.off}
        </p>
        {FACTS.map((facts) => (
          <section key={facts.title} className="meetings-section" aria-label={facts.title}>
            <Heading title={facts.title} />
            <ul className="meeting-capture__facts">
              {facts.items.map((item) => (
                <li key={item}>
                  {FACT_ICONS[facts.icon]}
                  <span>{item}</span>
                </li>
              ))}
            </ul>
          </section>
        ))}
        <div>
          <Button variant="primary" onClick={() => void update({ on: true }, CAPTURE_TEXT.turnedOn)}>
            {CAPTURE_TEXT.agree}
          </Button>
        </div>
      </div>,
    );
  }

  const language = settings.language_alone === "hi" ? "hi" : "en";
  const screens = settings.screen_capture === true;
  return page(
    <div className="meetings-list">
      <p className="meeting-capture__state">
        <Icon name="check" size={18} /> {CAPTURE_TEXT.on}
      </p>

      <section className="meetings-section" aria-label={CAPTURE_TEXT.where}>
        <Heading title={CAPTURE_TEXT.where} />
        <ul className="meeting-capture__facts">
          {SOURCES.map((entry) => {
            const last = lastCaptured(list.meetings, entry.source);
            return (
              <li key={entry.source}>
                {entry.source === "extension" ? <Icon name="globe" size={16} /> : entry.source === "desktop" ? <Icon name="laptop" size={16} /> : <NavIcon name="phone" size={16} />}
                <span>
                  <strong>{entry.title}</strong>
                  <br />
                  <span className="small muted">{entry.line}</span>
                  <br />
                  <span className="small">{last === null ? CAPTURE_TEXT.notUsed : `Last captured ${shortDayLabel(dayOf(last, zone))}`}</span>
                </span>
              </li>
            );
          })}
        </ul>
      </section>

      <section className="meetings-section" aria-label={CAPTURE_TEXT.language}>
        <Heading title={CAPTURE_TEXT.language} />
        <Segmented
          label={CAPTURE_TEXT.language}
          value={language}
          options={LANGUAGES}
          onChange={(value) => {
            const name = LANGUAGES.find((entry) => entry.value === value)!.label;
            void update({ language_alone: value }, `Captions in ${name} when you’re alone.`);
          }}
        />
        <p className="small muted">{CAPTURE_TEXT.languageNote}</p>
      </section>

      <section className="meetings-section" aria-label={CAPTURE_TEXT.kept}>
        <Heading title={CAPTURE_TEXT.kept} />
        <Segmented
          label={CAPTURE_TEXT.kept}
          value={retentionOf(settings.retention_days)}
          options={RETENTIONS}
          onChange={(value) => {
            const choice = RETENTIONS.find((entry) => entry.value === value)!;
            const toast = choice.days === null ? CAPTURE_TEXT.keptForever : `Meetings older than ${choice.label.toLowerCase()} will be deleted for good.`;
            void update({ retention_days: choice.days }, toast);
          }}
        />
        <p className="small muted">{CAPTURE_TEXT.keptNote}</p>
      </section>

      <section className="meetings-section" aria-label={CAPTURE_TEXT.screens}>
        <div className="meeting-capture__switch">
          <span id="meeting-capture-screens">{CAPTURE_TEXT.screens}</span>
          <Switch
            aria-labelledby="meeting-capture-screens"
            checked={screens}
            onCheckedChange={(on) => void update({ screen_capture: on }, on ? CAPTURE_TEXT.screensOn : CAPTURE_TEXT.screensOff)}
          />
        </div>
        <p className="small muted">{CAPTURE_TEXT.screensNote}</p>
      </section>

      <section className="meetings-section" aria-label={CAPTURE_TEXT.captured}>
        <Heading title={CAPTURE_TEXT.captured} aside={CAPTURE_TEXT.latestFirst} />
        {list.status === "loading" ? (
          <Skeleton rows={3} />
        ) : list.meetings.length === 0 ? (
          <p className="small muted">{CAPTURE_TEXT.noneCaptured}</p>
        ) : (
          <ul className="meetings-rows">
            {list.meetings.map((meeting) => {
              const title = meetingTitle(meeting);
              return (
                <li key={meeting.id} className="meeting-capture__row">
                  <Link to="/meetings/$meetingId" params={{ meetingId: meeting.id }} className="meetings-row press" aria-label={`${CAPTURE_TEXT.open}: ${title}`}>
                    <MeetingIcon name="cc" size={18} />
                    <span className="meetings-row__title">{title}</span>
                    <span className="small muted">{whenLine(meeting, now, zone)}</span>
                  </Link>
                  {!isLive(meeting) && (
                    <Button size="sm" variant="ghost" icon aria-label={`${CAPTURE_TEXT.remove}: ${title}`} title={CAPTURE_TEXT.removeTip} onClick={() => void remove(meeting)}>
                      <Icon name="trash" size={16} />
                    </Button>
                  )}
                </li>
              );
            })}
          </ul>
        )}
        {list.hasMore && (
          <Button size="sm" variant="ghost" busy={list.loadingMore} onClick={list.more}>
            {CAPTURE_TEXT.earlier}
          </Button>
        )}
      </section>

      <div>
        <Button variant="quiet" flush onClick={() => void update({ on: false }, CAPTURE_TEXT.turnedOff)}>
          {CAPTURE_TEXT.turnOff}
        </Button>
      </div>
    </div>,
  );
}
