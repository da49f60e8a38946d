// The tester data hooks: a tester's own record, contact choice and feedback, and the administrator's testers with
// their actions. Every action keeps the list and the one tester's record in step.
import { useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useRef, useState } from "react";
import { TESTER_LIMITS } from "../../client/constants.ts";
import { ApiError, NetworkError } from "../../client/errors.ts";
import { uuidv7 } from "../../client/ids.ts";
import type { Feedback, FeedbackRecording, Tester, TesterNote, TesterPlatform } from "../../client/schemas/admin.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { backedOffPeriod } from "../../core/backoff.ts";

const alwaysFresh = { staleTime: 0, refetchOnMount: "always" } as const;
const statusOf = (error: unknown) => (error instanceof ApiError ? error.status : null);

// ---- the tester's own side ----

export function useMyTester() {
  const core = useAppCore();
  const query = useQuery({ queryKey: queryKeys.myTester(), queryFn: async () => (await core.api.myTester()).tester, ...alwaysFresh });
  return { tester: query.data ?? null, query, retry: () => void query.refetch() };
}

export const contactTexts = {
  offline: "You're offline. It's back as it was.",
  failed: "Couldn't save that. It's back as it was.",
} as const;

/** The contact choice: shown at once, sent until the service holds the latest value. */
export function useContact() {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const [saving, setSaving] = useState(false);
  const latest = useRef<boolean | null>(null);
  const running = useRef(false);

  const set = async (value: boolean) => {
    const current = queryClient.getQueryData<Tester | null>(queryKeys.myTester());
    if (!current) return;
    latest.current = value;
    queryClient.setQueryData<Tester | null>(queryKeys.myTester(), { ...current, ok_to_contact: value });
    if (running.current) return;
    running.current = true;
    setSaving(true);
    let confirmed: Tester = current;
    try {
      while (latest.current !== null && latest.current !== confirmed.ok_to_contact) {
        const sending: boolean = latest.current;
        try {
          const { tester } = await core.api.setTesterContact({ ok_to_contact: sending });
          if (!tester) {
            queryClient.setQueryData(queryKeys.myTester(), null);
            return;
          }
          confirmed = tester;
          // A value chosen meanwhile is still shown; the next round sends it.
          queryClient.setQueryData<Tester | null>(queryKeys.myTester(), { ...tester, ok_to_contact: latest.current ?? tester.ok_to_contact });
        } catch (error) {
          if (statusOf(error) === 404) queryClient.setQueryData(queryKeys.myTester(), null);
          else {
            queryClient.setQueryData(queryKeys.myTester(), confirmed);
            core.toasts.push({ tone: "danger", text: error instanceof NetworkError ? contactTexts.offline : contactTexts.failed, durationMs: TIMING.NOTICE_TOAST_MS });
          }
          return;
        }
      }
    } finally {
      latest.current = null;
      running.current = false;
      setSaving(false);
    }
  };
  return { set, saving };
}

const writing = (recordings: readonly FeedbackRecording[]) => recordings.some((recording) => recording.status === "queued" || recording.status === "transcribing");

export function useMyFeedback(enabled: boolean) {
  const core = useAppCore();
  return useQuery({
    queryKey: queryKeys.myFeedback(),
    queryFn: () => core.api.myTesterFeedback(),
    enabled,
    ...alwaysFresh,
    refetchInterval: (query) => backedOffPeriod(query, query.state.data && writing(query.state.data.recordings) ? TESTER_LIMITS.FEEDBACK_POLL_MS : false),
  });
}

export const feedbackTexts = {
  tooLong: "That's over 4,000 characters. Shorten it a little.",
  empty: "Write something first.",
  offline: "You're offline. Your words are kept here; send when you're back.",
  tooMany: "That's a lot of feedback this hour. Your words are kept here; try again later.",
  notTester: "This account isn't testing QUV.",
  failed: "Couldn't send. Your words are kept here; try again.",
} as const;

export type SendOutcome = { ok: true; feedback: Feedback } | { ok: false; message: string };

export function feedbackFailure(error: unknown): string {
  if (error instanceof NetworkError) return feedbackTexts.offline;
  if (statusOf(error) === 429) return feedbackTexts.tooMany;
  if (error instanceof ApiError && error.code === "not_tester") return feedbackTexts.notTester;
  return feedbackTexts.failed;
}

/** Sends one piece of feedback at a time; the id of a text is kept across its retries. */
export function useSendFeedback() {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const [sending, setSending] = useState(false);
  const busy = useRef(false);
  const pending = useRef<{ text: string; id: string } | null>(null);

  const send = async (text: string, screen?: string): Promise<SendOutcome | null> => {
    if (busy.current) return null;
    const body = text.trim();
    if ([...text].length > TESTER_LIMITS.FEEDBACK_MAX_CHARS) return { ok: false, message: feedbackTexts.tooLong };
    if (body === "") return { ok: false, message: feedbackTexts.empty };
    if (pending.current?.text !== body) pending.current = { text: body, id: uuidv7(core.clock) };
    const { id } = pending.current;
    busy.current = true;
    setSending(true);
    try {
      const { feedback } = await core.api.sendTesterFeedback({ id, body, ...(screen ? { screen } : {}) });
      pending.current = null;
      queryClient.setQueryData<{ feedback: Feedback[]; recordings: FeedbackRecording[] }>(queryKeys.myFeedback(), (list) =>
        list ? { ...list, feedback: [feedback, ...list.feedback.filter((other) => other.id !== feedback.id)] } : list,
      );
      return { ok: true, feedback };
    } catch (error) {
      if (statusOf(error) === 404) queryClient.setQueryData(queryKeys.myTester(), null);
      return { ok: false, message: feedbackFailure(error) };
    } finally {
      busy.current = false;
      setSending(false);
    }
  };
  return { send, sending };
}

// ---- the administrator's side ----

export function useTesters() {
  const core = useAppCore();
  const query = useQuery({
    queryKey: queryKeys.adminTesters(),
    queryFn: async () => (await core.api.testers()).testers,
    ...alwaysFresh,
    retry: (count, error) => statusOf(error) !== 403 && count < 1,
  });
  return { query, forbidden: statusOf(query.error) === 403 };
}

export function useTester(id: string) {
  const core = useAppCore();
  const query = useQuery({
    queryKey: queryKeys.adminTester(id),
    queryFn: async () => (await core.api.tester(id)).tester,
    ...alwaysFresh,
    retry: (count, error) => {
      const status = statusOf(error);
      return count < 1 && !(status !== null && status >= 400 && status < 500);
    },
  });
  return { query, gone: statusOf(query.error) === 404 };
}

export const adminTexts = {
  offline: "You're offline. Nothing changed.",
  noAccount: "No QUV account has that email. Ask them to sign in to QUV once, then add them.",
  already: "They're a tester already.",
  issuesFull: "That's the most issues one tester can have.",
  forbidden: "This needs an admin account.",
  gone: "This tester's record isn't there any more.",
  tooMany: "Too many tries. Wait a moment.",
  failed: "Couldn't save that. Nothing changed.",
} as const;

export function adminFailure(error: unknown): string {
  if (error instanceof NetworkError) return adminTexts.offline;
  if (error instanceof ApiError) {
    if (error.code === "no_account") return adminTexts.noAccount;
    if (error.code === "already_tester") return adminTexts.already;
    if (error.code === "issues_full") return adminTexts.issuesFull;
    if (error.status === 403) return adminTexts.forbidden;
    if (error.status === 404) return adminTexts.gone;
    if (error.status === 429) return adminTexts.tooMany;
  }
  return adminTexts.failed;
}

/** Notes newest first, then by id descending. */
export function sortNotes(notes: readonly TesterNote[]): TesterNote[] {
  return [...notes].sort((a, b) => Date.parse(b.at) - Date.parse(a.at) || (a.id < b.id ? 1 : a.id > b.id ? -1 : 0));
}

/** Puts a tester into both caches: the list keeps the record without notes, feedback and usage. */
export function putTester(queryClient: QueryClient, tester: Tester): void {
  const { notes, feedback, usage, ...listed } = tester;
  void feedback;
  void usage;
  queryClient.setQueryData<Tester[]>(queryKeys.adminTesters(), (list) => {
    if (!list) return list;
    return list.some((other) => other.id === tester.id) ? list.map((other) => (other.id === tester.id ? listed : other)) : [listed, ...list];
  });
  queryClient.setQueryData<Tester>(queryKeys.adminTester(tester.id), (current) => ({
    ...current,
    ...tester,
    ...(notes ? { notes: sortNotes(notes) } : {}),
  }));
}

function changeTester(queryClient: QueryClient, id: string, change: (tester: Tester) => Tester): void {
  const current = queryClient.getQueryData<Tester>(queryKeys.adminTester(id)) ?? queryClient.getQueryData<Tester[]>(queryKeys.adminTesters())?.find((tester) => tester.id === id);
  if (current) putTester(queryClient, change(current));
}

function dropTester(queryClient: QueryClient, id: string): void {
  queryClient.setQueryData<Tester[]>(queryKeys.adminTesters(), (list) => list?.filter((tester) => tester.id !== id));
  queryClient.removeQueries({ queryKey: queryKeys.adminTester(id) });
}

type Outcome<T = void> = { ok: true; value: T } | { ok: false; message: string };

export function testerActions(core: AppCore) {
  const { api, queryClient } = core;
  const notice = (text: string) => core.toasts.push({ tone: "success", text, durationMs: TIMING.NOTICE_TOAST_MS });
  const run = async <T,>(id: string | null, work: () => Promise<T>): Promise<Outcome<T>> => {
    try {
      return { ok: true, value: await work() };
    } catch (error) {
      if (id && statusOf(error) === 404) void queryClient.invalidateQueries({ queryKey: queryKeys.adminTester(id) });
      return { ok: false, message: adminFailure(error) };
    }
  };
  const gone = async (work: () => Promise<unknown>) => {
    try {
      await work();
    } catch (error) {
      if (statusOf(error) !== 404) throw error;
    }
  };
  return {
    add: (body: { email: string; cohort: string; platforms: TesterPlatform[]; invited_on: string; started_on: string | null }) =>
      run(null, async () => {
        const { tester } = await api.addTester(body);
        putTester(queryClient, tester);
        notice("Tester added");
        return tester;
      }),
    update: (id: string, body: { cohort?: string; platforms?: TesterPlatform[]; invited_on?: string; started_on?: string | null }) =>
      run(id, async () => putTester(queryClient, (await api.updateTester(id, body)).tester)),
    end: (tester: Tester) =>
      run(tester.id, async () => {
        await gone(() => api.removeTester(tester.id));
        dropTester(queryClient, tester.id);
        notice(`${tester.name ?? tester.email} is no longer a tester`);
      }),
    addNote: (id: string, body: { kind: "call" | "note"; at: string; body: string }) =>
      run(id, async () => {
        const { note } = await api.addTesterNote(id, body);
        changeTester(queryClient, id, (tester) => ({ ...tester, notes: sortNotes([note, ...(tester.notes ?? [])]) }));
      }),
    updateNote: (id: string, noteId: string, body: { kind: "call" | "note"; at: string; body: string }) =>
      run(id, async () => {
        const { note } = await api.updateTesterNote(id, noteId, body);
        changeTester(queryClient, id, (tester) => ({ ...tester, notes: sortNotes((tester.notes ?? []).map((other) => (other.id === note.id ? note : other))) }));
      }),
    removeNote: (id: string, noteId: string) =>
      run(id, async () => {
        await gone(() => api.removeTesterNote(id, noteId));
        changeTester(queryClient, id, (tester) => ({ ...tester, notes: (tester.notes ?? []).filter((note) => note.id !== noteId) }));
        notice("Note deleted");
      }),
    linkIssue: (id: string, number: number) =>
      run(id, async () => {
        const { issue_numbers } = await api.linkTesterIssue(id, { number });
        changeTester(queryClient, id, (tester) => ({ ...tester, issue_numbers }));
      }),
    unlinkIssue: (id: string, number: number) =>
      run(id, async () => {
        const { issue_numbers } = await api.unlinkTesterIssue(id, number);
        changeTester(queryClient, id, (tester) => ({ ...tester, issue_numbers }));
      }),
  };
}

export function useTesterActions() {
  return testerActions(useAppCore());
}

