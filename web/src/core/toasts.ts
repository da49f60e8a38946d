// The toast store: short messages at the foot of the window. A toast about a log takes the place (and the id) of an
// older toast about the same log; at most three are shown; a held toast (pointer over it, focus inside) waits.
import type { QueryClient } from "@tanstack/react-query";
import { VOICE_LIMITS } from "../client/constants.ts";
import type { QueryKey } from "../lib/query-keys.ts";
import { TIMING } from "../lib/timing.ts";
import { createStore, type ReadableStore } from "../lib/store.ts";
import type { DeferredSends } from "./deferred.ts";
import { holdReads } from "./held-reads.ts";
import type { Timers } from "./timers.ts";

export type ToastTone = "info" | "success" | "warning" | "danger" | "neutral";

export interface ToastAction {
  label: string;
  onSelect: () => void;
}

export interface Toast {
  id: string;
  tone: ToastTone;
  text: string;
  actions: ToastAction[];
  /** Time until it dismisses itself; null stays until dismissed. */
  durationMs: number | null;
  /** The log the toast is about: a newer toast about the same log takes its place. */
  logId?: string;
  /** A log id whose toast this one takes the place of. */
  replaces?: string;
  /** Shows a working indicator instead of an icon, and no close button. */
  working?: boolean;
  /** Words heard from a voice log. */
  heard?: string;
}

export type ToastInput = Omit<Toast, "id" | "actions"> & { id?: string; actions?: ToastAction[] };

export interface ToastState {
  toasts: Toast[];
}

export interface ToastStore extends ReadableStore<ToastState> {
  /** Shows a toast; answers its id. */
  push(toast: ToastInput): string;
  dismiss(id: string): void;
  hold(id: string): void;
  release(id: string): void;
}

export function createToastStore(timers: Timers): ToastStore {
  const store = createStore<ToastState>({ toasts: [] });
  const armed = new Map<string, unknown>();
  const held = new Set<string>();
  let pushes = 0;

  const disarm = (id: string) => {
    if (!armed.has(id)) return;
    timers.clearTimeout(armed.get(id));
    armed.delete(id);
  };
  const forget = (id: string) => {
    disarm(id);
    held.delete(id);
  };
  const arm = (toast: Toast) => {
    disarm(toast.id);
    if (toast.durationMs === null || held.has(toast.id)) return;
    armed.set(
      toast.id,
      timers.setTimeout(() => {
        armed.delete(toast.id);
        dismiss(toast.id);
      }, toast.durationMs),
    );
  };
  const dismiss = (id: string) => {
    forget(id);
    const toasts = store.getState().toasts;
    if (toasts.some((toast) => toast.id === id)) store.setState({ toasts: toasts.filter((toast) => toast.id !== id) });
  };

  return {
    getState: store.getState,
    getInitialState: store.getInitialState,
    subscribe: store.subscribe,
    push(input) {
      pushes += 1;
      const current = store.getState().toasts;
      const replacing = (toast: Toast) =>
        toast.logId !== undefined && (toast.logId === input.logId || toast.logId === input.replaces);
      const firstReplaced = current.findIndex(replacing);
      const id = input.id ?? (firstReplaced >= 0 ? current[firstReplaced]!.id : `toast-${pushes}`);
      const toast: Toast = { ...input, id, actions: input.actions ?? [] };
      const leaving = current.filter((entry) => replacing(entry) || entry.id === id);
      for (const entry of leaving) forget(entry.id);
      const kept = current.filter((entry) => !leaving.includes(entry));
      const at = firstReplaced >= 0 ? current.slice(0, firstReplaced).filter((entry) => kept.includes(entry)).length : kept.length;
      const next = [...kept.slice(0, at), toast, ...kept.slice(at)];
      const shown = next.slice(-TIMING.MAX_TOASTS);
      for (const dropped of next.slice(0, next.length - shown.length)) forget(dropped.id);
      store.setState({ toasts: shown });
      if (shown.includes(toast)) arm(toast);
      return id;
    },
    dismiss,
    hold(id) {
      held.add(id);
      disarm(id);
    },
    release(id) {
      held.delete(id);
      const toast = store.getState().toasts.find((entry) => entry.id === id);
      if (toast) arm(toast);
    },
  };
}

export type UndoToastInput = Pick<ToastInput, "tone" | "text"> & {
  durationMs?: number | undefined;
  /** What else the toast offers, after its Undo. */
  more?: ToastAction[] | undefined;
};

/**
 * Tells what an action did. With an undo the toast carries "Undo" for the undo time (the toast region and the
 * shell's undo key dismiss it once chosen); without one it is a plain notice. A screen whose undo waits longer gives
 * its own time.
 */
export function undoToast(toasts: ToastStore, toast: UndoToastInput, undo?: () => unknown): string {
  const { more = [], ...shown } = toast;
  return toasts.push({
    ...shown,
    durationMs: toast.durationMs ?? (undo ? VOICE_LIMITS.UNDO_TOAST_MS : TIMING.NOTICE_TOAST_MS),
    actions: [...(undo ? [{ label: "Undo", onSelect: () => void undo() }] : []), ...more],
  });
}

/** Settles once the toast has left the store (by its time, its close button or an action). */
export function toastGone(toasts: ToastStore, id: string): Promise<void> {
  return new Promise((resolve) => {
    if (!toasts.getState().toasts.some((toast) => toast.id === id)) return resolve();
    const stop = toasts.subscribe((state) => {
      if (state.toasts.some((toast) => toast.id === id)) return;
      stop();
      resolve();
    });
  });
}

export interface UndoableRemoval {
  /** Sends the removal and reports its own failures; called at most once. */
  send(): unknown;
  /** Puts back what the removal took off; called only while the removal still waits (not sent, not dropped). */
  undo(): void;
  /**
   * The queries the removal already took its record off: their reads are held until it was answered, undone or
   * dropped, so one answered in the meantime cannot show the record again.
   */
  keys?: readonly QueryKey[];
}

/**
 * Shows the undo toast of a removal that already shows, and sends the removal once the toast leaves unused. The send
 * waits in the core's deferred registry, so a window closing inside the undo time still sends it and a sign-out drops
 * it. Settles once the removal was answered, undone or dropped.
 */
export function removeAfterUndo(
  core: { toasts: ToastStore; deferred: DeferredSends; queryClient?: QueryClient },
  toast: UndoToastInput,
  removal: UndoableRemoval,
): Promise<void> {
  const release = removal.keys && core.queryClient ? holdReads(core.queryClient, removal.keys) : () => {};
  return new Promise<void>((settle) => {
    const resolve = () => {
      release();
      settle();
    };
    let sent = false;
    const pending = core.deferred.defer(() => {
      sent = true;
      try {
        const answer = removal.send();
        void Promise.resolve(answer).then(() => resolve(), () => resolve());
        return answer;
      } catch (error) {
        resolve();
        throw error;
      }
    });
    const undo = () => {
      // After a sign-out dropped it, what it would put back belongs to an account that is gone.
      if (!pending.waiting) return;
      pending.cancel();
      removal.undo();
    };
    const id = undoToast(core.toasts, toast, undo);
    void toastGone(core.toasts, id).then(() => {
      pending.flush();
      if (!sent) resolve();
    });
  });
}
