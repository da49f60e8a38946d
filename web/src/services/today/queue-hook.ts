// The question queue as Today uses it: the cards of the day with the check-in holding, the head's count, and the
// answers, each one at a time (what each does, with its toast and its undo, is in ./answers.ts). Settled keys and
// logs that can't be retried live for the page's lifetime, one table per core.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Rhythm } from "../../client/schemas/account.ts";
import type { Block } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { usePendingLogs } from "../../core/consent.ts";
import { useAppCore, useKeyValue, writeKeyValue } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import type { DayView } from "../../core/day.ts";
import { createStore, useStore, type Store } from "../../lib/store.ts";
import { TIMING } from "../../lib/timing.ts";
import type { SendResult } from "../../core/services.ts";
import { eveningCheck, useCheckHistory } from "../moments/evening-check.ts";
import { suggestionNames, useVisibleSuggestions } from "../moments/group-suggestions.ts";
import { useSwitches } from "../settings/hooks.ts";
import { codeOnDemand } from "../../lib/code-on-demand.ts";
import { useNow } from "../now.ts";
import { useRhythm } from "./rhythm.ts";
import {
  buildQueue,
  checkinName,
  checkinOf,
  countOf,
  DEFAULT_CHECKINS,
  shownCards,
  readLikelyPeople,
  withSecondGuess,
  type Answer,
  type LikelyPerson,
  type Card,
  type CheckinSettings,
  type PermissionId,
} from "./queue.ts";

export const CHECKED_KEY = "quv.today.checked";
export const permissionKey = (id: PermissionId) => `quv.today.permission.${id}`;
export const FAILED = "That didn't save. Check your connection and try again.";
const LIKELY_FRESH_MS = 300_000;

/** The code of the answers, loaded once; a load that failed is tried again with the next answer. */
const answersCode = codeOnDemand(() => import("./answers.ts"));
const loadAnswers = () =>
  answersCode.load().catch(() => {
    throw new Error(FAILED);
  });

interface QueueTable {
  settled: ReadonlySet<string>;
  noRetry: ReadonlySet<string>;
}

const tables = new WeakMap<AppCore, Store<QueueTable>>();

export function queueTable(core: AppCore): Store<QueueTable> {
  let table = tables.get(core);
  if (!table) {
    table = createStore<QueueTable>({ settled: new Set(), noRetry: new Set() });
    tables.set(core, table);
  }
  return table;
}

export const addTo = (core: AppCore, field: keyof QueueTable, key: string) => {
  const table = queueTable(core);
  table.setState({ [field]: new Set(table.getState()[field]).add(key) } as Partial<QueueTable>);
};
export const removeFrom = (core: AppCore, field: keyof QueueTable, key: string) => {
  const table = queueTable(core);
  const next = new Set(table.getState()[field]);
  next.delete(key);
  table.setState({ [field]: next } as Partial<QueueTable>);
};

export function checkinSettings(rhythm: Rhythm | undefined): CheckinSettings {
  const checkins = rhythm?.checkins;
  if (!checkins) return DEFAULT_CHECKINS;
  return { mode: checkins.mode === "few" ? "few" : "live", times: checkins.times.length ? checkins.times : DEFAULT_CHECKINS.times };
}

/** The permission the desktop can still ask for: starting with the computer, when it is off and was never asked. */
function usePermission(): PermissionId | null {
  const core = useAppCore();
  const launch = (core.platform as { launchAtLogin?: { isEnabled(): Promise<boolean> } }).launchAtLogin;
  const asked = useKeyValue(permissionKey("launch_at_login"));
  const on = useQuery({ queryKey: ["today", "launch-at-login"], queryFn: () => launch!.isEnabled(), enabled: Boolean(launch) });
  if (!launch || asked.data !== null || on.data !== false) return null;
  return "launch_at_login";
}

export interface QueueOptions {
  view: DayView;
  /** Today's queue only: other days have no cards. */
  today: boolean;
  closedToday: boolean;
}

/** The people a call was likely with, asked once per call for the life of the page; undefined while loading. */
export function useLikelyPeople(eventId: string): LikelyPerson[] | undefined {
  const core = useAppCore();
  const query = useQuery({
    queryKey: ["today", "call-likely", eventId.toLowerCase()],
    queryFn: async () => readLikelyPeople(await core.api.likelyPeople(eventId)),
    enabled: eventId !== "",
    staleTime: Infinity,
    gcTime: Infinity,
    retry: false,
  });
  // A failed read leaves the chips empty without asking "who" as if QUV knew nobody.
  return query.isError ? undefined : query.data;
}

export type WhatChoice = { title: string; type: Block["type"]; projectId: string | null };

export function useTodayQueue({ view, today, closedToday }: QueueOptions) {
  const core = useAppCore();
  const model = useNow();
  const zone = model.timeZone;
  const catalog = useCatalog();
  const pending = usePendingLogs();
  const rhythm = useRhythm();
  const checked = useKeyValue(CHECKED_KEY);
  const table = useStore(queueTable(core), (state) => state);
  // The offer waits until the user has answered a first card.
  const offer = usePermission();
  const permission = checked.data === "1" ? offer : null;
  const [busy, setBusy] = useState<string | null>(null);
  const busyRef = useRef(false);
  const now = model.now;
  const minute = Math.floor(now / 60_000);

  const settings = checkinSettings(rhythm.data);
  const checkin = useMemo(() => checkinOf(settings, minute * 60_000, zone), [settings.mode, settings.times.join(), minute, zone]);
  const projectName = useCallback((id: string) => catalog.project(id)?.name, [catalog]);

  const timeUp = model.timeUp && model.shown?.block ? { question: model.timeUp, block: model.shown.block, title: model.shown.title } : null;
  const suggestions = useVisibleSuggestions();
  const suggestion = useMemo(() => {
    for (const entry of suggestions) {
      const names = suggestionNames(entry, (id) => catalog.person(id)?.name);
      if (names) return { suggestion: entry, names };
    }
    return null;
  }, [suggestions, catalog]);
  const { switches } = useSwitches();
  const history = useCheckHistory(switches ?? undefined, minute * 60_000, zone);
  const check = useMemo(
    () => (today && history.data ? eveningCheck({ today: view.moments, history: history.data, switches: switches ?? undefined, now: minute * 60_000, zone }) : null),
    [today, history.data, view.moments, switches, minute, zone],
  );
  const queue = useMemo(() => {
    if (!today) return [];
    return buildQueue({
      blocks: view.blocks,
      layers: view.layers,
      logs: pending.data ?? [],
      now: minute * 60_000,
      zone,
      projectName,
      timeUp,
      noRetry: table.noRetry,
      permission,
      suggestion,
      check,
    }).filter((card) => !table.settled.has(card.key));
  }, [today, view, pending.data, minute, zone, projectName, timeUp?.question.key, timeUp?.question.late, table, permission, suggestion, check]);

  const shown = shownCards(queue, settings, checkin, { firstDay: rhythm.data?.first_day ?? false, closed: closedToday });
  // The head card of a gap or mismatch offers QUV's second guess for the stretch's start.
  const head = shown.cards[0] ?? null;
  const guessAt = head && (head.kind === "gap" || head.kind === "mismatch") && head.span ? head.span.from : null;
  const likelyTypes = useQuery({
    queryKey: ["today", "likely-type", guessAt],
    queryFn: async () => (await core.api.likely({ part: "type", at: new Date(guessAt!).toISOString() })).items.map((item) => item.id),
    enabled: guessAt !== null,
    staleTime: LIKELY_FRESH_MS,
    retry: false,
  });
  const cards = head ? [withSecondGuess(head, guessAt !== null ? likelyTypes.data : undefined), ...shown.cards.slice(1)] : shown.cards;
  const card = cards[0] ?? null;
  const waiting = cards.slice(1);

  // Keys seen while a check-in or the closing runs, for the head's count; a new check-in starts it again.
  const running = settings.mode === "few" && checkin.latest ? `checkin:${checkin.latest.time}` : checkin.closing ? "closing" : null;
  const [seen, setSeen] = useState<{ run: string | null; keys: Set<string> }>({ run: null, keys: new Set() });
  useEffect(() => {
    setSeen((current) => {
      const base = current.run === running ? current : { run: running, keys: new Set<string>() };
      if (!running || !card || base.keys.has(card.key)) return base === current ? current : base;
      return { run: running, keys: new Set(base.keys).add(card.key) };
    });
  }, [running, card?.key]);
  const count = running ? countOf(seen.keys, cards.map((entry) => entry.key)) : null;

  // After an answer, the block it made or changed is watched for two minutes; when it arrives in ink it is marked.
  const [ink, setInk] = useState<{ blockId: string; at: number } | null>(null);
  const watch = useCallback(
    (match: (block: Block) => boolean) => {
      const started = core.now();
      let timer: unknown = null;
      const check = () => {
        for (const block of core.timeline.getState().rows.blocks.values()) {
          if (block.deleted_at !== null || block.status !== "confirmed" || !match(block)) continue;
          const mark = { blockId: block.id, at: core.now() };
          setInk(mark);
          core.view.set({ highlight: { ids: [block.id], until: mark.at + TIMING.CHANGE_HIGHLIGHT_MS } });
          stop();
          return;
        }
        if (core.now() - started >= TIMING.LOG_BLOCK_WAIT_MS) stop();
      };
      const unsubscribe = core.timeline.subscribe(check);
      const stop = () => {
        unsubscribe();
        core.timers.clearTimeout(timer);
      };
      timer = core.timers.setTimeout(stop, TIMING.LOG_BLOCK_WAIT_MS);
      check();
    },
    [core],
  );

  // The answers' code: loaded in the background once a card shows, so a tap seldom waits on it.
  useEffect(() => {
    if (card) void loadAnswers().catch(() => {});
  }, [card !== null]);
  const answers = async () => (await loadAnswers()).queueAnswers({ core, zone, catalog, runningTitle: model.shown?.title ?? null, watch });

  /** Runs one answer at a time: a success settles the card and marks that the user answered one. */
  const run = async (entry: Card, work: (last: boolean) => Promise<boolean>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(entry.key);
    // Not the last when this first answer lets the permission offer in behind it.
    const last = waiting.length === 0 && (checked.data === "1" || offer === null || entry.kind === "permission");
    try {
      const done = await work(last);
      if (done) {
        addTo(core, "settled", entry.key);
        void writeKeyValue(core, CHECKED_KEY, "1").catch(() => {});
      }
    } catch (error) {
      core.toasts.push({ tone: "danger", text: error instanceof Error && error.message ? error.message : FAILED, durationMs: TIMING.NOTICE_TOAST_MS });
    } finally {
      busyRef.current = false;
      setBusy(null);
    }
  };

  const answer = (entry: Card, chosen: Answer) => run(entry, async (last) => (await answers()).answer(entry, chosen, last));

  /** "Something else": the answer picked or typed in the what sheet. */
  const answerWhat = (entry: Card, choice: WhatChoice) => run(entry, async (last) => (await answers()).answerWhat(entry, choice, last));

  // ---- calls ----

  const sameId = (a: string | null, b: string | null) => a !== null && b !== null && a.toLowerCase() === b.toLowerCase();

  /** Answers who a call was with, or skips it; the undo puts back the person picked before. */
  const answerCall = (entry: Card, choice: { personId: string; name: string } | "skip") => {
    const call = entry.call;
    if (!call || !entry.span || (choice !== "skip" && sameId(call.picked, choice.personId))) return Promise.resolve();
    return run(entry, async (last) => (await answers()).answerCall(entry, choice, last));
  };

  /** A name typed in the who sheet: that person (not archived, any case), or a new one made first. */
  const answerCallNamed = async (entry: Card, typed: string) => {
    const name = typed.replace(/\s+/g, " ").trim();
    if (!name) return;
    const known = catalog.people.find((person) => !person.archived && person.name.trim().toLowerCase() === name.toLowerCase());
    if (known) return answerCall(entry, { personId: known.id, name: known.name });
    let made: { id: string; name: string } | null;
    try {
      made = await (await answers()).makePerson(name);
    } catch (error) {
      core.toasts.push({ tone: "danger", text: error instanceof Error && error.message ? error.message : FAILED, durationMs: TIMING.NOTICE_TOAST_MS });
      return;
    }
    if (made) return answerCall(entry, { personId: made.id, name: made.name });
  };

  /** A log said or typed about a card (a call, or the answer to a question) settles it once it is on its way. */
  const answered = (entry: Card, result: SendResult | null) => {
    if (!result || result.kind === "failed") return;
    addTo(core, "settled", entry.key);
    void writeKeyValue(core, CHECKED_KEY, "1").catch(() => {});
  };

  /** "Say or type it" on a question, "Type it" on an unplaced log, or what a call was about. */
  const answerText = (entry: Card, text: string) =>
    run(entry, async () => {
      if (entry.call) return (await core.logs.sendTyped(text, { aboutCall: entry.call.eventId })).kind !== "failed";
      if (!entry.log) return false;
      if (entry.kind === "unplaced") return (await core.logs.editText(entry.log.id, text)) === "sent";
      const result = await core.logs.sendTyped(text, { answers: entry.log.id });
      return result.kind !== "failed";
    });

  const answerSleep = (entry: Card, span: { from: number; to: number }) => run(entry, async (last) => (await answers()).answerSleep(entry, span, last));

  const answerTime = (entry: Card, at: number) =>
    run(entry, async () => (entry.log ? (await core.logs.answerTime(entry.log.id, at)) === "sent" : false));

  return {
    card,
    waiting,
    more: waiting.length,
    slips: waiting.slice(0, 2),
    held: shown.held,
    checkin: checkin.latest && settings.mode === "few" ? checkinName(checkin.latest.time) : null,
    count,
    closing: checkin.closing && !closedToday,
    closeSeen: checkin.closing ? seen.keys.size : 0,
    busy,
    ink,
    answer,
    answerWhat,
    answerText,
    answerSleep,
    answerTime,
    answerCall,
    answerCallNamed,
    answered,
    settle: (key: string) => addTo(core, "settled", key),
  };
}

export type TodayQueue = ReturnType<typeof useTodayQueue>;

