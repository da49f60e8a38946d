// Changes to the account's settings and switches as the settings screens make them: shown at once in the cached
// copy, sent one at a time in order, and put back (with a toast) when the service refuses or cannot be reached.
import { NetworkError } from "../../client/errors.ts";
import type { Rhythm, RhythmPatch, Settings, SettingsUpdate, Switches, SwitchesUpdate } from "../../client/schemas/account.ts";
import { VOICE_LIMITS } from "../../client/constants.ts";
import type { AppCore } from "../../core/app-core.ts";
import { undoToast } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { planErrorText } from "../plans/plans-service.ts";
import { RHYTHM_KEY } from "../today/rhythm.ts";

export const SETTINGS_COPY = {
  title: "Settings",
  loadFailed: "Couldn’t load your settings.",
  offlineLoad: "You're offline. Try again when you're back.",
  retry: "Try again",
  notSaved: "Couldn't save that. It's back as it was.",
  offline: "You're offline. Nothing changed.",
} as const;

type Plain = Record<string, unknown>;
const isPlain = (value: unknown): value is Plain => typeof value === "object" && value !== null && !Array.isArray(value);

/** The change laid over the value: objects merge key by key, anything else replaces. */
export function applyChange<T>(value: T, change: unknown): T {
  if (!isPlain(value) || !isPlain(change)) return change as T;
  const merged: Plain = { ...value };
  for (const [key, part] of Object.entries(change)) merged[key] = applyChange(merged[key], part);
  return merged as T;
}

interface SettingsAnswer {
  settings: Settings;
}

interface Patcher {
  patch(change: SettingsUpdate): Promise<boolean>;
}

const patchers = new WeakMap<AppCore, Patcher>();

function failureToast(core: AppCore, error: unknown) {
  core.toasts.push({ tone: "danger", text: error instanceof NetworkError ? SETTINGS_COPY.offline : SETTINGS_COPY.notSaved, durationMs: TIMING.NOTICE_TOAST_MS });
}

function createPatcher(core: AppCore): Patcher {
  const key = queryKeys.settings();
  let confirmed: Settings | null = null;
  const pending: { change: SettingsUpdate }[] = [];
  let chain: Promise<unknown> = Promise.resolve();
  const show = () => {
    if (confirmed) core.queryClient.setQueryData<SettingsAnswer>(key, { settings: pending.reduce((value, entry) => applyChange(value, entry.change), confirmed) });
  };
  return {
    patch(change) {
      if (pending.length === 0) confirmed = core.queryClient.getQueryData<SettingsAnswer>(key)?.settings ?? confirmed;
      const entry = { change };
      pending.push(entry);
      show();
      const sent = chain.then(async () => {
        try {
          confirmed = (await core.api.updateSettings(change)).settings;
          return true;
        } catch (error) {
          failureToast(core, error);
          return false;
        } finally {
          pending.splice(pending.indexOf(entry), 1);
          show();
        }
      });
      chain = sent;
      return sent;
    },
  };
}

/** Applies a partial change to the account's settings; answers whether the service took it. */
export function patchSettings(core: AppCore, change: SettingsUpdate): Promise<boolean> {
  let patcher = patchers.get(core);
  if (!patcher) patchers.set(core, (patcher = createPatcher(core)));
  return patcher.patch(change);
}

/** Changes the account's switches at once; says so with an undo, or puts them back when it fails. */
export async function patchSwitches(core: AppCore, change: SwitchesUpdate, confirmation: string | null, undo?: SwitchesUpdate): Promise<boolean> {
  const key = queryKeys.switches();
  const before = core.queryClient.getQueryData<Switches>(key);
  if (before) core.queryClient.setQueryData<Switches>(key, applyChange(before, change));
  try {
    const { switches } = await core.api.updateSwitches(change);
    core.queryClient.setQueryData(key, switches);
  } catch {
    if (before) core.queryClient.setQueryData(key, before);
    core.toasts.push({ tone: "danger", text: SETTINGS_COPY.notSaved, durationMs: TIMING.NOTICE_TOAST_MS });
    return false;
  }
  if (confirmation !== null)
    undoToast(core.toasts, { tone: "info", text: confirmation, durationMs: VOICE_LIMITS.UNDO_TOAST_MS }, undo ? () => patchSwitches(core, undo, null) : undefined);
  return true;
}

/** Applies a settings change and, once the service took it, says so with an undo that sends the old values back. */
export async function patchSettingsWithUndo(core: AppCore, change: SettingsUpdate, confirmation: string, undo: SettingsUpdate): Promise<boolean> {
  if (!(await patchSettings(core, change))) return false;
  undoToast(core.toasts, { tone: "info", text: confirmation }, () => patchSettings(core, undo));
  return true;
}

/** The rhythm the screens show before the service's has loaded. */
export const DEFAULT_RHYTHM: Rhythm = {
  checkins: { mode: "live", times: ["09:00", "13:00", "19:00"], by: "service" },
  first_day: false,
  offers: {},
  write_page: false,
  closed: null,
  page_later: null,
};

/** The change as the cached rhythm shows it until the service answers. */
function rhythmWith(rhythm: Rhythm, patch: RhythmPatch): Rhythm {
  const { checkins, keep_on: keepOn, write_page: writePage, advice } = patch;
  let next = { ...rhythm };
  if (checkins) next.checkins = { mode: checkins.mode, times: [...checkins.times].sort(), by: "user" };
  if (writePage !== undefined) next.write_page = writePage;
  if (advice && next.advice) next.advice = applyChange(next.advice, advice);
  if (keepOn && next.advice) {
    const paused = (next.advice.paused ?? []).filter((kind) => kind !== keepOn.kind);
    const keptOn = next.advice.kept_on.filter((kind) => kind !== keepOn.kind);
    next = { ...next, advice: { ...next.advice, paused, kept_on: keepOn.on ? [...keptOn, keepOn.kind] : keptOn } };
  }
  return next;
}

/** Changes the account's rhythm at once and sends it; null when the service took it, else the failure's text, with the
 * rhythm put back as it was. */
export async function patchRhythm(core: AppCore, patch: RhythmPatch): Promise<string | null> {
  const before = core.queryClient.getQueryData<Rhythm>(RHYTHM_KEY);
  if (before) core.queryClient.setQueryData<Rhythm>(RHYTHM_KEY, rhythmWith(before, patch));
  try {
    const { rhythm } = await core.api.patchRhythm(patch);
    core.queryClient.setQueryData(RHYTHM_KEY, rhythm);
    return null;
  } catch (error) {
    if (before) core.queryClient.setQueryData(RHYTHM_KEY, before);
    return planErrorText(error);
  }
}
