// The meetings data every meeting screen shares: the cached settings, action items and meetings (the lists are in
// ./list.ts), and the changes to them with their notices and undo. Each change updates the cache the way the service
// will, so every screen showing the meeting agrees at once; a failure puts back what was there.
import { useQuery, useQueryClient, type InfiniteData, type QueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo } from "react";
import { ApiError, NetworkError } from "../../client/errors.ts";
import { uuidv7 } from "../../client/ids.ts";
import type { Meeting, MeetingAction } from "../../client/schemas/meetings.ts";
import type { CapturedMeeting } from "../../client/schemas/timeline.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useSession } from "../../core/context.tsx";
import { withReadsHeld } from "../../core/held-reads.ts";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import { dispositionFileName } from "../../lib/file-names.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { queryStatus, type QueryStatus } from "../../lib/query-status.ts";
import { TIMING } from "../../lib/timing.ts";
import { answeredLine, calendarState, meetingTitle, MEETING_TEXT, type CalendarState } from "./texts.ts";
import { backedOffPeriod } from "../../core/backoff.ts";
import { listStatus, MEETINGS_TIMING, type ListPage } from "./list.ts";

export { MEETINGS_TIMING, useLiveMeeting, useMeetingsList } from "./list.ts";

export type MeetingSettings = { on: boolean; language_alone: string; retention_days: number | null; agreed_at: string | null; screen_capture?: boolean; look?: string; ask_drink?: boolean };
export type SettingsChanges = Partial<Pick<MeetingSettings, "on" | "language_alone" | "retention_days" | "screen_capture" | "look" | "ask_drink">>;
type ActionRow = { meeting_id: string; meeting_title: string | null; meeting_started_at: string; item: MeetingAction };
type Toasts = Pick<AppCore, "toasts">;

// ---- notices ----

/** An info toast; with an undo it stays long enough to reach for it. */
export function notice(core: Toasts, text: string, undo?: () => void, durationMs?: number): string {
  return undoToast(core.toasts, { tone: "info", text, durationMs: durationMs ?? (undo ? MEETINGS_TIMING.UNDO_TOAST_MS : undefined) }, undo);
}

const isOffline = (error: unknown) => error instanceof NetworkError;

export function failure(core: Toasts, error: unknown, text: string = MEETING_TEXT.saveFailed): void {
  core.toasts.push({ tone: "danger", text: isOffline(error) ? MEETING_TEXT.offline : text, durationMs: TIMING.NOTICE_TOAST_MS });
}

const sameId = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

// ---- cache edits ----

function editListPages(queryClient: QueryClient, edit: (meeting: CapturedMeeting) => CapturedMeeting): void {
  queryClient.setQueriesData<InfiniteData<ListPage>>({ queryKey: ["meetings", "list"] }, (data) =>
    data ? { ...data, pages: data.pages.map((page) => ({ ...page, meetings: page.meetings.map(edit) })) } : data,
  );
  queryClient.setQueriesData<CapturedMeeting[]>({ queryKey: ["meetings", "with"] }, (list) => list?.map(edit));
}

function editMeeting(queryClient: QueryClient, id: string, edit: (meeting: Meeting) => Meeting): void {
  queryClient.setQueryData<Meeting | null>(queryKeys.meeting(id), (meeting) => (meeting ? edit(meeting) : meeting));
}

/** Sends a change of meetings, with their reads held until its answer is in the cache. */
const meetingsWrite = <T>(queryClient: QueryClient, write: () => Promise<T>): Promise<T> => withReadsHeld(queryClient, [queryKeys.meetings()], write);

// ---- live refresh ----

/**
 * While a meetings screen is mounted, a change of the timeline drops every cached meetings answer; not one that only
 * moved the end of what runs, which leaves every meeting as it was.
 */
export function useMeetingsLiveRefresh(): void {
  const core = useAppCore();
  const queryClient = useQueryClient();
  useEffect(
    () =>
      core.onTimelineChange((change) => {
        if (!change.runningEnd) void queryClient.invalidateQueries({ queryKey: queryKeys.meetings() });
      }),
    [core, queryClient],
  );
}

// ---- settings ----

export type LoadStatus = QueryStatus;

export function useMeetingSettings() {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const signedIn = useSession() === "signed_in";
  const query = useQuery({
    queryKey: queryKeys.meetingSettings(),
    queryFn: async () => (await core.api.meetingSettings()).settings as MeetingSettings,
    enabled: signedIn,
  });
  const status: LoadStatus = queryStatus(query);
  const update = useCallback(
    (changes: SettingsChanges, toastText?: string) => updateMeetingSettings(core, queryClient, changes, toastText),
    [core, queryClient],
  );
  return { settings: query.data ?? null, status, retry: () => void query.refetch(), update };
}

const shortens = (next: number | null | undefined, old: number | null) => typeof next === "number" && (old === null || old > next);

/**
 * Changes the account's meeting settings. A shorter retention deletes meetings for good, so it is shown at once and
 * sent only once its undo has gone by; every other change is sent first and undone by sending the old value back.
 */
export async function updateMeetingSettings(core: AppCore, queryClient: QueryClient, changes: SettingsChanges, toastText?: string): Promise<boolean> {
  const key = queryKeys.meetingSettings();
  const old = queryClient.getQueryData<MeetingSettings>(key);
  const store = (settings: MeetingSettings) => queryClient.setQueryData(key, settings);
  // The service checks each field; a value the page should not have offered comes back as that call's failure.
  const send = (body: SettingsChanges) =>
    meetingsWrite(queryClient, async () => {
      const settings = (await core.api.updateMeetingSettings(body as never)).settings as MeetingSettings;
      store(settings);
      return settings;
    });

  if (toastText && old && "retention_days" in changes && shortens(changes.retention_days, old.retention_days)) {
    store({ ...old, retention_days: changes.retention_days! });
    void removeAfterUndo(core, { tone: "info", text: toastText, durationMs: MEETINGS_TIMING.UNDO_TOAST_MS }, {
      send: () =>
        send({ retention_days: changes.retention_days! }).catch((error: unknown) => {
          store(old);
          failure(core, error);
        }),
      undo: () => store(old),
      keys: [key],
    });
    return true;
  }

  try {
    await send(changes);
    if (toastText && old) {
      const field = (["retention_days", "language_alone", "on"] as const).find((name) => name in changes) ?? (Object.keys(changes)[0] as keyof SettingsChanges);
      notice(core, toastText, () => {
        send({ [field]: old[field] ?? (field === "screen_capture" ? false : null) }).catch((error: unknown) => failure(core, error));
      });
    }
    return true;
  } catch (error) {
    failure(core, error);
    return false;
  }
}

// ---- lists ----

export function useMeetingsWith(personId: string, limit = 5) {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  const query = useQuery({
    queryKey: queryKeys.meetingsWith(personId, limit),
    queryFn: async () => (await core.api.meetings({ person_id: personId, limit })).meetings,
    staleTime: MEETINGS_TIMING.PERSON_FRESH_MS,
    enabled: signedIn,
  });
  return useMemo(() => (query.data ?? []).filter((meeting) => meeting.deleted_at === null), [query.data]);
}

export function useActionItems(enabled = true) {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  const query = useQuery({
    queryKey: queryKeys.meetingActions(),
    queryFn: async () => (await core.api.meetingActions()).items as ActionRow[],
    enabled: signedIn && enabled,
  });
  const status = listStatus(query);
  return { rows: query.data ?? [], status, retry: () => void query.refetch() };
}

// ---- action items ----

export type ActionAnswer = { status: "accepted" | "dismissed" | "proposed" } | { status: "reassigned"; personId?: string; name?: string };

function putItem(queryClient: QueryClient, meetingId: string, item: MeetingAction): void {
  editMeeting(queryClient, meetingId, (meeting) => {
    const actions = meeting.actions.map((entry) => (sameId(entry.id, item.id) ? item : entry));
    return { ...meeting, actions, actions_open: actions.filter((entry) => entry.status === "proposed").length };
  });
  queryClient.setQueryData<ActionRow[]>(queryKeys.meetingActions(), (rows) => rows?.map((row) => (sameId(row.item.id, item.id) ? { ...row, item } : row)));
}

export function answerNotice(item: MeetingAction, answer: ActionAnswer, nameOf: (personId: string) => string | undefined): string {
  if (answer.status === "proposed") return "Back to check.";
  const answered: MeetingAction =
    answer.status === "reassigned"
      ? { ...item, status: answer.status, assignee_person_id: answer.personId ?? null, assignee_name: answer.name ?? null }
      : { ...item, status: answer.status };
  return `${answeredLine(answered, nameOf)}.`;
}

export function useAnswerAction(nameOf: (personId: string) => string | undefined) {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const answer = useCallback(
    async (meetingId: string, item: MeetingAction, choice: ActionAnswer): Promise<boolean> => {
      const body = {
        status: choice.status,
        plan_id: choice.status === "accepted" ? uuidv7(core.clock) : null,
        assignee_person_id: choice.status === "reassigned" ? (choice.personId ?? null) : null,
        assignee_name: choice.status === "reassigned" && !choice.personId ? (choice.name?.trim() ?? null) : null,
      };
      try {
        const answered = await meetingsWrite(queryClient, async () => {
          const answer = await core.api.answerMeetingAction(meetingId, item.id, body);
          putItem(queryClient, meetingId, answer.item);
          return answer;
        });
        void queryClient.invalidateQueries({ queryKey: ["meetings", "list"] });
        notice(core, answerNotice(item, choice, nameOf), () => {
          const before = answered.before;
          meetingsWrite(queryClient, async () => {
            const undone = await core.api.answerMeetingAction(meetingId, item.id, {
              status: before.status as "proposed",
              plan_id: before.plan_item_id,
              assignee_person_id: before.assignee_person_id,
              assignee_name: before.assignee_name,
            });
            putItem(queryClient, meetingId, undone.item);
          }).then(
            () => notice(core, "Back to check."),
            (error: unknown) => failure(core, error),
          );
        });
        return true;
      } catch (error) {
        failure(core, error);
        return false;
      }
    },
    [core, queryClient, nameOf],
  );
  return { answer };
}

// ---- one meeting ----

/** Whether a meeting may still change by itself: it runs, or its brief is on its way. */
export function stillChanging(meeting: Pick<CapturedMeeting, "ended_at" | "brief_status"> | null | undefined): boolean {
  return !!meeting && (meeting.ended_at === null || meeting.brief_status === "waiting" || meeting.brief_status === "writing");
}

const isMissing = (error: unknown) => error instanceof ApiError && error.status === 404;

export function useMeeting(id: string) {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  const query = useQuery({
    queryKey: queryKeys.meeting(id),
    queryFn: async () => (await core.api.meeting(id)).meeting as Meeting | null,
    enabled: signedIn,
    retry: (count, error) => !isMissing(error) && count < 2,
    refetchInterval: (current) => backedOffPeriod(current, stillChanging(current.state.data) ? MEETINGS_TIMING.POLL_MS : false),
  });
  const missing = isMissing(query.error);
  const status = listStatus(query);
  return { meeting: query.data ?? null, status, missing, retry: () => void query.refetch() };
}

// ---- marks, note, brief ----

export type MarkKind = "highlight" | "decision" | "task";
export const MARK_LABELS: Record<MarkKind, string> = { highlight: "Highlight", decision: "Decision", task: "Action" };
export const markLabel = (kind: string) => MARK_LABELS[kind as MarkKind] ?? kind;
type Mark = Meeting["marks"][number];

export function useMarks(meetingId: string) {
  const core = useAppCore();
  const queryClient = useQueryClient();
  return useMemo(() => {
    const setMarks = (edit: (marks: Mark[]) => Mark[]) => editMeeting(queryClient, meetingId, (meeting) => ({ ...meeting, marks: edit(meeting.marks) }));
    async function mark(lineId: string | null, at: string, kind: MarkKind): Promise<void> {
      const made: Mark = { id: uuidv7(core.clock), kind, line_id: lineId, at };
      try {
        const answer = await meetingsWrite(queryClient, async () => {
          setMarks((marks) => [...marks, made]);
          const answer = await core.api.putMeetingMark(meetingId, made.id, { kind, line_id: lineId, at });
          setMarks((marks) => marks.map((entry) => (entry.id === made.id ? answer.mark : entry)));
          return answer;
        });
        notice(core, `Marked as ${markLabel(kind).toLowerCase()}.`, () => void unmark(answer.mark));
      } catch (error) {
        setMarks((marks) => marks.filter((entry) => entry.id !== made.id));
        failure(core, error);
      }
    }
    async function unmark(taken: Mark): Promise<void> {
      try {
        await meetingsWrite(queryClient, async () => {
          setMarks((marks) => marks.filter((entry) => !sameId(entry.id, taken.id)));
          await core.api.removeMeetingMark(meetingId, taken.id);
        });
        notice(core, "Mark taken back.", () => void mark(taken.line_id, taken.at, taken.kind as MarkKind));
      } catch (error) {
        setMarks((marks) => [...marks, taken]);
        failure(core, error);
      }
    }
    return { mark, unmark };
  }, [core, queryClient, meetingId]);
}

const sameNote = (a: string | null, b: string | null) => (a ?? "") === (b ?? "");

export function useNoteSaver(meetingId: string) {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const save = useCallback(
    async function save(text: string | null, previous: string | null, savedText = "Note saved."): Promise<boolean> {
      const note = text?.trim() ? text : null;
      if (sameNote(note, previous)) return true;
      try {
        const answer = await meetingsWrite(queryClient, async () => {
          const answer = await core.api.putMeetingNote(meetingId, { note });
          editMeeting(queryClient, meetingId, (meeting) => ({ ...meeting, note: answer.note, note_times: answer.note_times ?? meeting.note_times }));
          return answer;
        });
        notice(core, answer.note === null ? "Note cleared." : savedText, () => void save(previous, answer.note, "Note saved."));
        return true;
      } catch (error) {
        failure(core, error);
        return false;
      }
    },
    [core, queryClient, meetingId],
  );
  return { save };
}

export function useWriteBriefAgain(meetingId: string) {
  const core = useAppCore();
  const queryClient = useQueryClient();
  return useCallback(async () => {
    try {
      await core.api.writeBriefAgain(meetingId);
      notice(core, "Writing the brief again.");
      void queryClient.invalidateQueries({ queryKey: queryKeys.meeting(meetingId) });
    } catch (error) {
      if (error instanceof ApiError && error.status === 409) failure(core, error, "Wait until the meeting ends to write its brief.");
      else failure(core, error);
    }
  }, [core, queryClient, meetingId]);
}

// ---- delete and restore ----

export function useDeleteMeeting() {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const remove = useCallback(
    async (meeting: Pick<CapturedMeeting, "id" | "title">, afterDelete?: () => void): Promise<boolean> => {
      const title = meetingTitle(meeting);
      const mark = (deletedAt: string | null) => {
        const edit = <T extends CapturedMeeting>(entry: T): T => (sameId(entry.id, meeting.id) ? { ...entry, deleted_at: deletedAt } : entry);
        editListPages(queryClient, edit);
        editMeeting(queryClient, meeting.id, edit);
      };
      try {
        await meetingsWrite(queryClient, async () => {
          await core.api.deleteMeeting(meeting.id);
          mark(new Date(core.now()).toISOString());
        });
      } catch (error) {
        failure(core, error);
        return false;
      }
      void queryClient.invalidateQueries({ queryKey: queryKeys.meetingActions() });
      afterDelete?.();
      notice(core, `${title} deleted.`, () => {
        meetingsWrite(queryClient, async () => {
          await core.api.restoreMeeting(meeting.id);
          mark(null);
        }).then(
          () => {
            void queryClient.invalidateQueries({ queryKey: queryKeys.meetings() });
            notice(core, `${title} is back.`);
          },
          (error: unknown) => failure(core, error, "It couldn’t be brought back: it’s gone for good."),
        );
      });
      return true;
    },
    [core, queryClient],
  );
  return { delete: remove };
}

// ---- export ----

export function exportFileName(disposition: string | null, id: string): string {
  return dispositionFileName(disposition) ?? `quv-meeting-${id}.md`;
}

export function useMeetingExport(meetingId: string) {
  const core = useAppCore();
  return useCallback(async (): Promise<{ name: string; data: string } | null> => {
    try {
      const response = await core.api.downloadMeetingExport(meetingId);
      if (!response.ok) throw new ApiError(response.status, "export_failed", "The export failed.", null);
      return { name: exportFileName(response.headers.get("content-disposition"), meetingId), data: await response.text() };
    } catch (error) {
      failure(core, error);
      return null;
    }
  }, [core, meetingId]);
}

// ---- calendar ----

export function useCalendarState(): CalendarState {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  const query = useQuery({ queryKey: queryKeys.connections(), queryFn: async () => (await core.api.connections()).connections, enabled: signedIn });
  return calendarState(query.status, query.data);
}
