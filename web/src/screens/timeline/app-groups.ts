// A device lane's apps as groups a person can read: the lane is cut into 30-second slots that the longer of two
// overlapping apps wins, neighbouring slots become runs, short interruptions fold into the app around them, two apps
// taking turns become a pair, and a string of short runs becomes "switching".
import type { Layer } from "../../client/schemas/timeline.ts";
import { appDisplayName, isSystemShell } from "../../lib/app-names.ts";
import { TIMING } from "../../lib/timing.ts";
import type { Relation } from "../../lib/vocabulary.ts";

const { STEP_MS, FOLD_MS, PAIR_RUN_MAX_MS, PAIR_MIN_MS, SHORT_MS, JOIN_MS, SWITCHING_NAMES } = TIMING.LANES;

export type GroupKind = "single" | "pair" | "switching";

export interface AppGroup {
  id: string;
  kind: GroupKind;
  from: number;
  to: number;
  /** Display names, the most time first. */
  apps: string[];
  fit: Relation;
  label: string;
  layers: Layer[];
}

/** The words a group's fit adds to its meta line. */
export const groupFitWords: Record<Relation, string | null> = { supporting: "helped", distracting: "pulled away", neutral: null };

interface Run {
  app: string | null;
  from: number;
  to: number;
}

interface Draft {
  kind: GroupKind;
  from: number;
  to: number;
  apps: string[];
}

/** A layer with its times read and its name made once: a busy day asks for them thousands of times. */
interface Timed {
  layer: Layer;
  start: number;
  end: number;
  name: string;
}

const length = (span: { from: number; to: number }) => span.to - span.from;

function timed(layer: Layer): Timed | null {
  const raw = layer.app ?? layer.domain;
  if (layer.deleted_at !== null || !raw?.trim() || (layer.app && isSystemShell(layer.app))) return null;
  const start = Date.parse(layer.start_at);
  const end = Date.parse(layer.end_at);
  return end > start ? { layer, start, end, name: appDisplayName(raw) } : null;
}

/** Slots painted shortest layer first, so where layers overlap the longer one wins. */
function paintSlots(layers: Timed[], first: number, count: number): (string | null)[] {
  const slots: (string | null)[] = new Array(count).fill(null);
  const painted = new Set<Timed>();
  const byLength = [...layers].sort((a, b) => a.end - a.start - (b.end - b.start));
  for (const layer of byLength) {
    for (let index = Math.max(0, Math.ceil((layer.start - first) / STEP_MS - 0.5)); index < count; index += 1) {
      const centre = first + (index + 0.5) * STEP_MS;
      if (centre >= layer.end) break;
      if (centre >= layer.start) {
        slots[index] = layer.name;
        painted.add(layer);
      }
    }
  }
  // A layer too short to own any slot's centre claims its midpoint's slot when nothing else did.
  for (const layer of byLength) {
    if (painted.has(layer)) continue;
    const index = Math.min(count - 1, Math.floor(((layer.start + layer.end) / 2 - first) / STEP_MS));
    if (slots[index] === null) slots[index] = layer.name;
  }
  return slots;
}

function toRuns(slots: (string | null)[], first: number, last: number): Run[] {
  const runs: Run[] = [];
  slots.forEach((app, index) => {
    const from = first + index * STEP_MS;
    const previous = runs[runs.length - 1];
    if (previous && previous.app === app) previous.to = from + STEP_MS;
    else runs.push({ app, from, to: from + STEP_MS });
  });
  if (runs.length) runs[runs.length - 1]!.to = last;
  return runs;
}

/** A short run between two runs of one app is taken into them; then empty runs go. */
function fold(runs: Run[]): Run[] {
  const out = [...runs];
  for (let index = 1; index < out.length - 1; ) {
    const before = out[index - 1]!;
    const after = out[index + 1]!;
    if (before.app !== null && before.app === after.app && length(out[index]!) <= FOLD_MS) {
      out.splice(index - 1, 3, { app: before.app, from: before.from, to: after.to });
      index = Math.max(1, index - 1);
    } else index += 1;
  }
  return out.filter((run) => run.app !== null);
}

/** Two apps taking turns in short runs for long enough read as one pair; anything else stays one app. */
function pairUp(runs: Run[]): Draft[] {
  const drafts: Draft[] = [];
  for (let index = 0; index < runs.length; ) {
    const first = runs[index]!;
    const apps = new Set([first.app!]);
    let end = index;
    while (end + 1 < runs.length) {
      const current = runs[end]!;
      const next = runs[end + 1]!;
      if (next.from - current.to > JOIN_MS || length(current) >= PAIR_RUN_MAX_MS || length(next) >= PAIR_RUN_MAX_MS) break;
      if (!apps.has(next.app!) && apps.size >= 2) break;
      apps.add(next.app!);
      end += 1;
    }
    const last = runs[end]!;
    if (end - index + 1 >= 4 && apps.size === 2 && last.to - first.from >= PAIR_MIN_MS) {
      drafts.push({ kind: "pair", from: first.from, to: last.to, apps: [...apps] });
      index = end + 1;
    } else {
      drafts.push({ kind: "single", from: first.from, to: first.to, apps: [first.app!] });
      index += 1;
    }
  }
  return drafts;
}

/** Short groups next to a switching group, or to another short app, run together as switching. */
function joinSwitching(drafts: Draft[]): Draft[] {
  const out: Draft[] = [];
  for (const draft of drafts) {
    const previous = out[out.length - 1];
    const joins =
      previous !== undefined &&
      length(draft) < SHORT_MS &&
      draft.from - previous.to <= JOIN_MS &&
      (previous.kind === "switching" || (previous.kind === "single" && length(previous) < SHORT_MS));
    if (joins) {
      out[out.length - 1] = { kind: "switching", from: previous.from, to: draft.to, apps: [...previous.apps, ...draft.apps] };
    } else out.push(draft);
  }
  return out;
}

const FIT_ORDER: Relation[] = ["distracting", "supporting", "neutral"];

function labelOf(kind: GroupKind, apps: string[]): string {
  if (kind === "pair") return `${apps[0]} + ${apps[1]}`;
  if (kind === "single") return apps[0]!;
  const named = apps.slice(0, SWITCHING_NAMES).join(", ");
  const rest = apps.length - SWITCHING_NAMES;
  return `Switching: ${named}${rest > 0 ? ` +${rest}` : ""}`;
}

const overlapOf = (layer: Timed, draft: Draft) => Math.min(layer.end, draft.to) - Math.max(layer.start, draft.from);

function finish(draft: Draft, layers: Timed[]): AppGroup {
  const within = layers.filter((layer) => overlapOf(layer, draft) * 2 >= layer.end - layer.start);
  const inside = within.map((entry) => entry.layer);
  let apps = [...new Set(draft.apps)];
  if (draft.kind !== "single") {
    const time = new Map<string, number>();
    for (const layer of within) time.set(layer.name, (time.get(layer.name) ?? 0) + overlapOf(layer, draft));
    apps = [...new Set([...apps, ...time.keys()])].sort((a, b) => (time.get(b) ?? 0) - (time.get(a) ?? 0));
  }
  const fit = FIT_ORDER.find((relation) => inside.some((layer) => layer.relation === relation)) ?? "neutral";
  const firstLayer = [...within].sort((a, b) => a.start - b.start || a.layer.id.localeCompare(b.layer.id))[0]?.layer;
  return {
    id: `${draft.kind}:${firstLayer ? firstLayer.id.toLowerCase() : draft.from}`,
    kind: draft.kind,
    from: draft.from,
    to: draft.to,
    apps,
    fit,
    label: labelOf(draft.kind, apps),
    layers: inside,
  };
}

/** The groups of one lane's layers, in time order. */
export function appGroups(laneLayers: readonly Layer[]): AppGroup[] {
  const layers = laneLayers.map(timed).filter((layer) => layer !== null);
  if (layers.length === 0) return [];
  const first = Math.min(...layers.map((layer) => layer.start));
  const last = Math.max(...layers.map((layer) => layer.end));
  const slots = paintSlots(layers, first, Math.max(1, Math.ceil((last - first) / STEP_MS)));
  const drafts = joinSwitching(pairUp(fold(toRuns(slots, first, last))));
  return drafts.map((draft) => finish(draft, layers));
}
