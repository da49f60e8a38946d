// Shared groups and the user's status: the reads, the status words, the goal's "how often", and the actions with
// their toasts and undo. Leaving a group and taking a member out show at once and are sent only when their undo toast
// leaves unused; a failure puts the group back.
import { useQuery, type QueryClient } from "@tanstack/react-query";
import type { SharedGroup, SharedGoal, GoalBody } from "../../client/schemas/shared-groups.ts";
import { SHARED_GROUP_LIMITS } from "../../client/schemas/shared-groups.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { clockTime, firstName } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { backedOffPeriod } from "../../core/backoff.ts";

export const THEIR_STATUS_REFRESH_MS = 60_000;

const people = (n: number) => `${n} ${n === 1 ? "person" : "people"}`;

export const sharedTexts = {
  failed: "Nothing is lost. Check the connection, then try again.",
  asked: (n: number) => `Asked ${people(n)}. They choose.`,
  joined: (name: string) => `You’re in ${name}.`,
  declined: (name: string) => `Not joined. ${name} won’t show again unless you’re asked.`,
  left: (name: string) => `You left ${name}.`,
  momentsOn: "Your moments with them go to the group.",
  momentsOff: "Your moments stay yours.",
  goalSet: "Goal set. Everyone in it sees it.",
  goalOff: "Goal taken off.",
  removed: (name: string) => `${firstName(name)} is out of the group.`,
  letIn: (name: string) => `${firstName(name)} is in.`,
  notLetIn: (name: string) => `${firstName(name)} isn’t let in. They aren’t told why.`,
  audience: (n: number) => (n === 0 ? "Nobody sees your status." : `Saved. ${n} ${n === 1 ? "sees" : "see"} your status.`),
} as const;

/** "In a meeting until 3:00 PM", or the word alone without an end. */
export function statusWords(status: { word: string; until: string | null } | null, zone: string): string | null {
  if (!status) return null;
  return status.until ? `${status.word} until ${clockTime(Date.parse(status.until), zone)}` : status.word;
}

/** "How often" as typed: a whole number from 1 to the most a goal allows; anything that is not a number is 1. */
export function goalTimes(text: string): number {
  const value = Number.parseInt(text.trim(), 10);
  if (!Number.isFinite(value)) return 1;
  return Math.min(SHARED_GROUP_LIMITS.GOAL_TIMES_MAX, Math.max(1, value));
}

export function goalLine(goal: Pick<SharedGoal, "words" | "times" | "per">): string {
  return `${goal.words} · ${goal.times} ${goal.times === 1 ? "time" : "times"} a ${goal.per}`;
}

export function useSharedGroups(enabled = true) {
  const { api } = useAppCore();
  return useQuery({ queryKey: queryKeys.sharedGroups(), queryFn: async () => (await api.sharedGroups()).shared_groups, enabled });
}

export function useSharedMoments(id: string, enabled = true) {
  const { api } = useAppCore();
  return useQuery({ queryKey: queryKeys.sharedMoments(id.toLowerCase()), queryFn: async () => (await api.sharedMoments(id)).moments, enabled });
}

export function useMyStatus() {
  const { api } = useAppCore();
  return useQuery({ queryKey: queryKeys.myStatus(), queryFn: () => api.myStatus() });
}

/** Connections' statuses by connection id in lower case, refreshed every minute. */
export function useTheirStatuses(enabled = true) {
  const { api } = useAppCore();
  return useQuery({
    queryKey: queryKeys.theirStatuses(),
    queryFn: async () => new Map((await api.theirStatuses()).statuses.map((entry) => [entry.connection_id.toLowerCase(), entry.status])),
    refetchInterval: (query) => backedOffPeriod(query, THEIR_STATUS_REFRESH_MS),
    enabled,
  });
}

type SharedCore = Pick<AppCore, "api" | "queryClient" | "toasts" | "deferred">;

function cachedGroups(client: QueryClient): SharedGroup[] | undefined {
  return client.getQueryData<SharedGroup[]>(queryKeys.sharedGroups());
}

function putGroup(client: QueryClient, group: SharedGroup): void {
  const list = cachedGroups(client);
  if (!list) return;
  const at = list.findIndex((entry) => entry.id === group.id);
  client.setQueryData(queryKeys.sharedGroups(), at < 0 ? [...list, group] : list.map((entry, index) => (index === at ? group : entry)));
}

export interface SharedGroupActions {
  share(groupId: string, count: number): Promise<boolean>;
  join(group: SharedGroup): Promise<boolean>;
  no(group: SharedGroup): Promise<boolean>;
  leave(group: SharedGroup): void;
  setMoments(group: SharedGroup, on: boolean): Promise<boolean>;
  setGoal(group: SharedGroup, goal: GoalBody | null): Promise<boolean>;
  ask(group: SharedGroup, linkIds: string[]): Promise<boolean>;
  remove(group: SharedGroup, memberId: string, name: string): void;
  answer(group: SharedGroup, memberId: string, name: string, answer: "let_in" | "no"): Promise<boolean>;
  invite(group: SharedGroup): Promise<string | null>;
  setAudience(entries: { kind: "link" | "group" | "shared_group"; id: string }[]): Promise<boolean>;
}

const made = new WeakMap<object, SharedGroupActions>();

/** The one set of shared-group actions of a core. */
export function sharedGroupActions(core: SharedCore): SharedGroupActions {
  const existing = made.get(core);
  if (existing) return existing;

  const stale = () => {
    void core.queryClient.invalidateQueries({ queryKey: queryKeys.sharedGroups() });
    void core.queryClient.invalidateQueries({ queryKey: queryKeys.myStatus() });
  };
  const fail = () => core.toasts.push({ tone: "danger", text: sharedTexts.failed, durationMs: TIMING.NOTICE_TOAST_MS });
  const told = (text: string, undo?: () => void) => undoToast(core.toasts, { tone: "success", text }, undo);
  /** Runs a call; a group it answers replaces the cached one. */
  const plain = async (call: () => Promise<unknown>, message: string, undo?: () => void): Promise<boolean> => {
    try {
      const answer = await call();
      if (answer && typeof answer === "object" && "group" in answer) putGroup(core.queryClient, (answer as { group: SharedGroup }).group);
      stale();
      told(message, undo);
      return true;
    } catch {
      fail();
      return false;
    }
  };
  /** Shows a change at once and sends it when the undo time has passed; undo or failure puts the group back. */
  const later = (shown: SharedGroup[] | undefined, send: () => Promise<unknown>, message: string) => {
    const before = cachedGroups(core.queryClient);
    const restore = () => {
      if (before) core.queryClient.setQueryData(queryKeys.sharedGroups(), before);
    };
    if (shown) core.queryClient.setQueryData(queryKeys.sharedGroups(), shown);
    void removeAfterUndo(core, { tone: "success", text: message }, {
      undo: restore,
      keys: [queryKeys.sharedGroups()],
      send: () =>
        send().then(stale, () => {
          restore();
          fail();
          stale();
        }),
    });
  };

  const actions: SharedGroupActions = {
    share: (groupId, count) => plain(() => core.api.shareGroup({ group_id: groupId }), sharedTexts.asked(count)),
    join: (group) => plain(() => core.api.joinSharedGroup(group.id), sharedTexts.joined(group.name)),
    no: (group) => plain(() => core.api.leaveSharedGroup(group.id), sharedTexts.declined(group.name)),
    leave(group) {
      const list = cachedGroups(core.queryClient);
      later(list?.filter((entry) => entry.id !== group.id), () => core.api.leaveSharedGroup(group.id), sharedTexts.left(group.name));
    },
    setMoments: (group, on) =>
      plain(() => core.api.setSharedMoments(group.id, { on }), on ? sharedTexts.momentsOn : sharedTexts.momentsOff, () => void actions.setMoments(group, !on)),
    setGoal(group, goal) {
      const previous = group.goal ? { words: group.goal.words, times: group.goal.times, per: group.goal.per } : null;
      return plain(() => core.api.patchSharedGroup(group.id, { goal }), goal ? sharedTexts.goalSet : sharedTexts.goalOff, () => void actions.setGoal(group, previous));
    },
    ask: (group, linkIds) => plain(() => core.api.askToSharedGroup(group.id, { link_ids: linkIds }), sharedTexts.asked(linkIds.length)),
    remove(group, memberId, name) {
      const list = cachedGroups(core.queryClient);
      const shown = list?.map((entry) => (entry.id === group.id ? { ...entry, members: entry.members.filter((member) => member.id !== memberId) } : entry));
      later(shown, () => core.api.removeSharedMember(group.id, memberId), sharedTexts.removed(name));
    },
    answer: (group, memberId, name, answer) =>
      plain(() => core.api.answerSharedAsk(group.id, memberId, { answer }), answer === "let_in" ? sharedTexts.letIn(name) : sharedTexts.notLetIn(name)),
    async invite(group) {
      try {
        const answer = (await core.api.sharedGroupInvite(group.id)) as { url?: unknown };
        return typeof answer.url === "string" ? answer.url : null;
      } catch {
        fail();
        return null;
      }
    },
    setAudience: (entries) => plain(() => core.api.setStatusAudience({ audience: entries }), sharedTexts.audience(entries.length)),
  };
  made.set(core, actions);
  return actions;
}
