// Testers' words and checks: the screen a piece of feedback came from, the add form's checks, issue numbers, usage
// figures, platform names and the state of a spoken piece of feedback.
import { TESTER_LIMITS } from "../../client/constants.ts";
import { isUuid } from "../../client/schemas/common.ts";
import { testerPlatforms, type FeedbackRecording, type TesterPlatform, type TesterUsage } from "../../client/schemas/admin.ts";

/** The project's issue tracker, set for a build as VITE_ISSUE_TRACKER_URL: an issue's page is this address followed by
 * its number. A build without one shows the numbers without links. */
export const ISSUE_TRACKER_URL: string | null = import.meta.env.VITE_ISSUE_TRACKER_URL || null;

/** The page of an issue, or null without a tracker. */
export const issuePage = (number: number, tracker = ISSUE_TRACKER_URL) => (tracker ? `${tracker}${number}` : null);

export const platformNames: Record<string, string> = {
  windows: "Windows",
  mac: "Mac",
  android: "Android",
  ios: "iPhone",
  assistant: "AI assistant",
  web: "Web",
};
export const platformName = (platform: string) => platformNames[platform] ?? platform;

/** The route the user came from as a screen name: ids, dates and odd parts left out; none when nothing is left. */
export function feedbackScreen(from: string | undefined): string | undefined {
  if (!from) return undefined;
  const path = from.split(/[?#]/)[0] ?? "";
  const parts = path.split("/").filter((part) => part !== "" && !isUuid(part) && !/^\d{4}-\d{2}-\d{2}$/.test(part) && /^[A-Za-z0-9_-]+$/.test(part));
  if (parts.length === 0) return undefined;
  return `/${parts.join("/")}`.slice(0, TESTER_LIMITS.SCREEN_MAX_CHARS);
}

export interface AddForm {
  email: string;
  cohort: string;
  platforms: readonly string[];
  invitedOn: string;
  startedOn: string;
}

export type AddCheck =
  | { ok: true; body: { email: string; cohort: string; platforms: TesterPlatform[]; invited_on: string; started_on: string | null } }
  | { ok: false; field: "email" | "cohort"; message: string };


export function checkAddForm(form: AddForm): AddCheck {
  const email = form.email.trim().toLowerCase();
  if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) return { ok: false, field: "email", message: "That isn't an email address." };
  const cohort = form.cohort.trim();
  if (cohort.length < 1 || cohort.length > TESTER_LIMITS.COHORT_MAX_CHARS) return { ok: false, field: "cohort", message: "Give a cohort." };
  return {
    ok: true,
    body: {
      email,
      cohort,
      platforms: testerPlatforms.filter((platform) => form.platforms.includes(platform)),
      invited_on: form.invitedOn,
      started_on: form.startedOn === "" ? null : form.startedOn,
    },
  };
}

/** "#120", " 120" → 120; null for anything else or out of range. */
export function issueNumber(text: string): number | null {
  const match = /^\s*#?\s*(\d{1,7})\s*$/.exec(text);
  if (!match) return null;
  const number = Number(match[1]);
  return number >= 1 && number <= TESTER_LIMITS.ISSUE_NUMBER_MAX ? number : null;
}

export const ISSUE_NUMBER_TEXT = "An issue number, like 120.";

const thousands = new Intl.NumberFormat("en-US");
export const countText = (value: number) => thousands.format(value);

const knownMetrics: [string, string][] = [
  ["voice_edits_applied", "Corrections by voice"],
  ["journal_entries", "Journal entries"],
  ["insights_opened", "Insights opened"],
  ["review_items_answered", "Review items answered"],
  ["timesheets_exported", "Timesheets exported"],
];

export interface UsageFigure {
  label: string;
  value: string;
  sub?: string;
}

export function usageFigures(usage: TesterUsage): UsageFigure[] {
  const figures: UsageFigure[] = [
    { label: "Days active", value: countText(usage.days_active) },
    { label: "Logs", value: countText(usage.logs), sub: `${countText(usage.voice_logs)} spoken, ${countText(usage.typed_logs)} typed` },
    { label: "Logs a day active", value: usage.days_active > 0 ? (usage.logs / usage.days_active).toFixed(1) : "–" },
    { label: "Logs not read", value: countText(usage.voice_failures) },
  ];
  const metric = (key: string, label: string) => {
    const found = usage.metrics.find((entry) => entry.key === key);
    if (found) figures.push({ label, value: found.value === null ? "Not recorded yet" : countText(found.value) });
  };
  for (const [key, label] of knownMetrics) metric(key, label);
  for (const entry of usage.metrics) if (!knownMetrics.some(([key]) => key === entry.key)) metric(entry.key, entry.key);
  return figures;
}

const failureTexts: Record<string, string> = {
  no_speech: "QUV didn't hear anything in this one.",
  empty_transcript: "QUV didn't hear anything in this one.",
  too_long: "This one was too long to write down.",
  unreadable_audio: "QUV couldn't read this recording.",
  consent_missing: "Its recording was deleted while it waited for your OK to use AI.",
};

/** What a spoken piece of feedback is doing. */
export function recordingState(recording: Pick<FeedbackRecording, "status" | "error">): string {
  if (recording.status === "queued" || recording.status === "transcribing") return "Writing down what you said…";
  if (recording.status === "needs_consent") return "Waiting for your OK to use AI (You → Account). It's written down then.";
  return failureTexts[recording.error ?? ""] ?? "Couldn't write this one down.";
}

/** "0:07": minutes and two-digit seconds. */
export function clipLength(ms: number): string {
  const seconds = Math.max(0, Math.round(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}
