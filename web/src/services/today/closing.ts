// Closing the day: the closing flow's own card (quiet days away, the day's last word, today's page, the feature
// offers, and the draft plan for the morning or for tomorrow) and the draft as a section of Today. The choice of card
// is pure (closingCard); the hook loads what it reads, and what its answers send (./closing-actions.ts) once it shows.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect, useRef } from "react";
import type { Rhythm } from "../../client/schemas/account.ts";
import { useAppCore, useSession } from "../../core/context.tsx";
import { nameList, typeLabel } from "../../lib/labels.ts";
import { addDays, clockTime, hoursDuration, shortDayLabel } from "../../lib/time.ts";
import { codeOnDemand } from "../../lib/code-on-demand.ts";
import { TIMING } from "../../lib/timing.ts";
import { planSayExample } from "../blocks/sheet-text.ts";
import type { ClosingActions } from "./closing-actions.ts";
import { RHYTHM_KEY } from "./rhythm.ts";

const DAWN = { from: 300, to: 659 };
const NIGHT_FROM = 1_260;
const FAILED = "Something went wrong. Try again.";

/** The code of the closing's answers, loaded once; a load that failed is tried again with the next answer. */
const loadActions = codeOnDemand(() => import("./closing-actions.ts")).load;

export interface Away {
  from: string;
  to: string;
  days: number;
  kept: { work_ms: number; meetings: number; moves: number; stretches: number };
}

export interface DraftItem {
  key: string;
  source: string;
  title: string | null;
  type: string;
  project_id: string | null;
  start_at: string;
  end_at: string;
  plan_id: string | null;
  pencil: boolean;
  why: { time: string; length: string };
}

export interface Draft {
  day: string;
  items: DraftItem[];
  set: boolean;
}

export interface Offers {
  capture: boolean;
  meeting_capture: boolean;
  next_call_at: string | null;
  next_call_title: string | null;
}

export type ClosingCard =
  | { kind: "away"; away: Away }
  | { kind: "close" }
  | { kind: "page" }
  | { kind: "offer_page" }
  | { kind: "offer_capture"; title: string | null; at: number | null }
  | { kind: "draft"; draft: Draft; tomorrow: boolean };

export interface ClosingInputs {
  today: string;
  /** Minutes since the day's start. */
  minute: number;
  away: Away | null;
  queueHasCard: boolean;
  closing: boolean;
  closedToday: boolean;
  /** How many cards the closing showed. */
  closeSeen: number;
  rhythm: Rhythm | null;
  offers: Offers | null;
  draftToday: Draft | null;
  draftTomorrow: Draft | null;
}

/** An offer is due while the feature has no answer, or only today's "shown". */
export function offerDue(rhythm: Rhythm | null, feature: string, today: string): boolean {
  const answer = rhythm?.offers[feature];
  return !answer || answer.answer === null || (answer.answer === "shown" && answer.day === today);
}

const pencilled = (draft: Draft | null) => draft !== null && !draft.set && draft.items.some((item) => item.pencil);

/** The closing flow's card: the first that applies. */
export function closingCard(inputs: ClosingInputs): ClosingCard | null {
  const { rhythm, today } = inputs;
  if (inputs.away) return { kind: "away", away: inputs.away };
  if (inputs.queueHasCard) return null;
  if (inputs.closing && !inputs.closedToday && inputs.closeSeen > 0) return { kind: "close" };
  const written = rhythm?.page_later === today;
  if (inputs.closing && rhythm?.write_page && !written) return { kind: "page" };
  if (inputs.closing && rhythm && !rhythm.write_page && offerDue(rhythm, "write_page", today)) return { kind: "offer_page" };
  if (inputs.offers?.meeting_capture && offerDue(rhythm, "meeting_capture", today)) {
    return { kind: "offer_capture", title: inputs.offers.next_call_title, at: inputs.offers.next_call_at ? Date.parse(inputs.offers.next_call_at) : null };
  }
  if (inputs.minute >= DAWN.from && inputs.minute <= DAWN.to && pencilled(inputs.draftToday)) return { kind: "draft", draft: inputs.draftToday!, tomorrow: false };
  if (inputs.minute >= NIGHT_FROM && pencilled(inputs.draftTomorrow)) return { kind: "draft", draft: inputs.draftTomorrow!, tomorrow: true };
  return null;
}

const draftName = (item: DraftItem) => item.title ?? typeLabel(item.type);
/** The draft's items that have not ended by a minute ago. */
const itemsAhead = (draft: Draft, now: number) => draft.items.filter((item) => Date.parse(item.end_at) > now - 60_000);

/** "Nap 2:00 PM, Gym 6:00 PM and 2 more, in pencil, from your usual." */
export function draftContext(draft: Draft, now: number, zone: string): string {
  const ahead = itemsAhead(draft, now);
  const names = ahead.slice(0, 3).map((item) => `${draftName(item)} ${clockTime(Date.parse(item.start_at), zone)}`);
  const rest = ahead.length - names.length;
  const calendar = draft.items.some((item) => item.source === "calendar");
  return `${names.join(", ")}${rest > 0 ? ` and ${rest} more` : ""}, in pencil, ${calendar ? "from your calendar and your usual." : "from your usual."}`;
}

/** The example under the draft's "Say a change": moving its first item still ahead (else its first) half an hour. */
export function draftSayExample(draft: Draft, now: number, zone: string): string {
  const item = itemsAhead(draft, now)[0] ?? draft.items[0];
  return item ? planSayExample({ title: draftName(item), start_at: item.start_at }, zone) : "move the gym to 7:30";
}

/** "Mon 5 Jan to Wed 7 Jan are quiet." or "… and … are quiet." for two days. */
export function awayTitle(away: Away): string {
  const from = shortDayLabel(away.from);
  const to = shortDayLabel(away.to);
  return away.days === 2 ? `${from} and ${to} are quiet.` : `${from} to ${to} are quiet.`;
}

const some = (count: number, one: string, many: string) => (count > 0 ? [`${count} ${count === 1 ? one : many}`] : []);

/** What the devices held on to while the days were quiet, or null when they kept nothing. */
export function awayKept(away: Away): string | null {
  const { work_ms, meetings, moves, stretches } = away.kept;
  const parts = [
    ...(work_ms >= 60_000 ? [`${hoursDuration(work_ms)} of work`] : []),
    ...some(meetings, "meeting", "meetings"),
    ...some(moves, "move", "moves"),
    ...some(stretches, "stretch", "stretches"),
  ];
  return parts.length > 0 ? `Your phone and laptop kept some of it: ${nameList(parts)}.` : null;
}

export interface ClosingHookInputs {
  today: string;
  minute: number;
  zone: string;
  queueHasCard: boolean;
  closing: boolean;
  closedToday: boolean;
  closeSeen: number;
  rhythm: Rhythm | null;
  /** Opens the first of the days just filled in. */
  seeDay(day: string): void;
}

export function useClosing(inputs: ClosingHookInputs) {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  const away = useQuery({ queryKey: ["today", "away"], queryFn: async () => (await core.api.away()).away as Away | null, enabled: signedIn });
  const offers = useQuery({ queryKey: ["today", "offers"], queryFn: async () => (await core.api.offersDue()) as Offers, enabled: signedIn });
  const tomorrow = addDays(inputs.today, 1);
  const wantsDraft = inputs.minute >= DAWN.from && inputs.minute <= DAWN.to;
  const wantsTomorrow = inputs.minute >= NIGHT_FROM;
  const draftToday = useQuery({ queryKey: ["plans", "draft", inputs.today], queryFn: async () => (await core.api.draft({ day: inputs.today })) as Draft, enabled: signedIn && wantsDraft });
  const draftTomorrow = useQuery({ queryKey: ["plans", "draft", tomorrow], queryFn: async () => (await core.api.draft({ day: tomorrow })) as Draft, enabled: signedIn && wantsTomorrow });
  const insight = useQuery({
    queryKey: ["insights", "day", inputs.today],
    queryFn: async () => {
      const answer = (await core.api.insightsDay({ date: inputs.today })) as { sentence?: unknown };
      return typeof answer.sentence === "string" ? answer.sentence : "";
    },
    enabled: signedIn && inputs.closing,
  });

  const card = closingCard({
    ...inputs,
    away: away.data ?? null,
    offers: offers.data ?? null,
    draftToday: wantsDraft ? (draftToday.data ?? null) : null,
    draftTomorrow: wantsTomorrow ? (draftTomorrow.data ?? null) : null,
  });

  const patchRhythm = useCallback(
    async (patch: Record<string, unknown>) => {
      const answer = await core.api.patchRhythm(patch as never);
      core.queryClient.setQueryData(RHYTHM_KEY, answer.rhythm);
    },
    [core],
  );
  // A shown offer is reported once as offered, and only while its feature has no answer yet.
  const reported = useRef(new Set<string>());
  const offerFeature = card?.kind === "offer_page" ? "write_page" : card?.kind === "offer_capture" ? "meeting_capture" : null;
  useEffect(() => {
    if (!offerFeature || reported.current.has(offerFeature) || inputs.rhythm?.offers[offerFeature]) return;
    reported.current.add(offerFeature);
    void patchRhythm({ offer: { feature: offerFeature, answer: "shown" } }).catch(() => {});
  }, [offerFeature, inputs.rhythm, patchRhythm]);

  // What the answers do loads once the closing shows a card or runs, so a tap seldom waits on it.
  const shows = card !== null || inputs.closing;
  useEffect(() => {
    if (shows) void loadActions().catch(() => {});
  }, [shows]);
  const act = (work: (actions: ClosingActions) => Promise<void>) =>
    loadActions().then(
      (module) => work(module.closingActions({ core, today: inputs.today, away: away.data ?? null, refetchAway: () => void away.refetch(), seeDay: inputs.seeDay, patchRhythm })),
      () => void core.toasts.push({ tone: "danger", text: FAILED, durationMs: TIMING.NOTICE_TOAST_MS }),
    );

  return {
    card,
    sentence: insight.data ?? "",
    skipRest: () => act((actions) => actions.close("skipped")),
    done: () => act((actions) => actions.close("done")),
    closedToday: inputs.closedToday,
    draftSet: (wantsDraft && draftToday.data?.set) || (wantsTomorrow && draftTomorrow.data?.set) || false,
    draft: card?.kind === "draft" ? card : null,
    answerAway: (fill: boolean) => act((actions) => actions.answerAway(fill)),
    answerOffer: (feature: "write_page" | "meeting_capture", on: boolean) => act((actions) => actions.answerOffer(feature, on)),
    notTonight: () => act((actions) => actions.notTonight()),
    saveDraft: (draft: Draft, tomorrowDraft: boolean) => act((actions) => actions.saveDraft(draft, tomorrowDraft)),
  };
}

export type Closing = ReturnType<typeof useClosing>;
