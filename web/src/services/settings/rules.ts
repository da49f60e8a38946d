// Labelling rules as the settings read and edit them: what a typed text matches, a rule's line, the list's order,
// the rule a finished editor sends, and what a test of the rule on today would change.
import { z } from "zod";
import { ApiError, isRetryableError } from "../../client/errors.ts";
import type { Rule, ruleCreateSchema, ruleTestAnswerSchema } from "../../client/schemas/catalogue.ts";
import { clockTime, timeRange } from "../../lib/time.ts";
import { deviceLanes, relations, relationWords, type Relation } from "../../lib/vocabulary.ts";
import { planErrorText } from "../plans/plans-service.ts";

export type MatchKind = "app" | "domain" | "keyword";
export const MATCH_KINDS: readonly MatchKind[] = ["app", "domain", "keyword"];
export const DURING_KINDS = ["focus", "meeting", "break", "phone", "personal"] as const;
export type DuringKind = (typeof DURING_KINDS)[number];
export type RuleEffect = { project_id: string } | { relation: Relation } | { area_id: string };
export type RuleBody = z.input<typeof ruleCreateSchema>;
export type RuleTest = z.infer<typeof ruleTestAnswerSchema>;

export const KNOWN_APPS = [
  "figma",
  "zoom",
  "chrome",
  "slack",
  "whatsapp",
  "instagram",
  "vs code",
  "code",
  "gmail",
  "google slides",
  "google drive",
  "excel",
  "notion",
  "youtube",
  "gpay",
  "phonepe",
  "swiggy",
  "spotify",
  "teams",
  "outlook",
] as const;

/** The app names a typed text is read against: the common ones, those seen on today's timeline and those of the rules. */
export function knownApps(rules: readonly Pick<Rule, "match">[], todayLayers: readonly { app: string | null }[]): string[] {
  const seen = todayLayers.flatMap((layer) => (layer.app?.trim() ? [layer.app.trim()] : []));
  const ruled = rules.flatMap((rule) => (typeof rule.match.app === "string" ? [rule.match.app] : []));
  return [...new Set([...KNOWN_APPS, ...seen, ...ruled])];
}

const HOST = /^[a-z0-9-]+(\.[a-z0-9-]+)+$/i;

/** A host name is a site, a known app's name an app, anything else a word in a window title. */
export function matchKindOf(text: string, knownApps: readonly string[]): MatchKind {
  const trimmed = text.trim();
  if (HOST.test(trimmed)) return "domain";
  const lower = trimmed.toLowerCase();
  return knownApps.some((app) => app.toLowerCase() === lower) ? "app" : "keyword";
}

export const FIT_LABELS: Readonly<Record<Relation, string>> = Object.fromEntries(relations.map((relation) => [relation, relationWords[relation].short])) as Record<
  Relation,
  string
>;
export const KIND_LABELS: Readonly<Record<DuringKind, string>> = { focus: "Focus", meeting: "Meeting", break: "Break", phone: "Phone", personal: "Personal" };

/** The names a rule's line needs from the catalogue; undefined where the project or area no longer exists. */
export interface RuleNames {
  project(id: string): string | undefined;
  area(id: string): string | undefined;
}

const text = (value: unknown) => (typeof value === "string" ? value : undefined);

/** The effect's name, or "Choose" when what it names is gone. */
export function effectName(effect: Record<string, unknown>, names: RuleNames): string {
  const project = text(effect.project_id);
  if (project !== undefined) return names.project(project) ?? "Choose";
  const area = text(effect.area_id);
  if (area !== undefined) return names.area(area) ?? "Choose";
  const relation = text(effect.relation);
  return relation !== undefined && relation in FIT_LABELS ? FIT_LABELS[relation as Relation] : "Choose";
}

/** "In Figma · On figma.com during focus → Atlas". */
export function ruleLine(rule: Pick<Rule, "match" | "effect">, names: RuleNames): string {
  const { app, domain, keyword, during_type: during } = rule.match;
  const parts = [text(app) && `In ${text(app)}`, text(domain) && `On ${text(domain)}`, text(keyword) && `A title with “${text(keyword)}”`].filter(Boolean);
  const when = text(during) ? ` during ${text(during)!.toLowerCase()}` : "";
  return `${parts.join(" · ")}${when} → ${effectName(rule.effect, names)}`;
}

/** Learned rules first, then the most used, then the oldest. */
export function orderedRules(rules: readonly Rule[]): Rule[] {
  return [...rules].sort(
    (a, b) => Number(b.origin === "learned") - Number(a.origin === "learned") || b.hit_count - a.hit_count || Date.parse(a.created_at) - Date.parse(b.created_at),
  );
}

export const usedText = (rule: Pick<Rule, "origin" | "hit_count">) =>
  `${rule.origin === "learned" ? "Learned from your edits" : "Yours"} · used ${rule.hit_count === 1 ? "once" : `${rule.hit_count} times`}`;

/** The first of a rule's activity matches, which the editor's field shows. */
export function firstMatch(match: Record<string, unknown>): { kind: MatchKind; text: string } | null {
  const kind = MATCH_KINDS.find((candidate) => text(match[candidate]) !== undefined);
  return kind ? { kind, text: text(match[kind])! } : null;
}

export interface RuleDraft {
  kind: MatchKind;
  text: string;
  effect: RuleEffect | null;
  during: DuringKind | null;
  /** The stored rule's other match parts, kept as they are. */
  others: Record<string, unknown>;
}

export const RULE_CHECKS = {
  noMatch: "Say what it matches: an app, a site or a word.",
  noEffect: "Choose what it does.",
  projectNeedsActivity: "A project rule labels screen activity, so it can match only an app, a site or a word.",
} as const;

/** The rule the draft sends, or what is missing. A project effect keeps only the activity matches. */
export function ruleFromDraft(draft: RuleDraft): { rule: RuleBody } | { problem: string } {
  const typed = draft.text.trim();
  if (typed === "") return { problem: RULE_CHECKS.noMatch };
  if (draft.effect === null) return { problem: RULE_CHECKS.noEffect };
  const forProject = "project_id" in draft.effect;
  const match: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(draft.others)) {
    if (key === "during_type" || (forProject && (key === "project_id" || key === "person_id"))) continue;
    match[key] = value;
  }
  match[draft.kind] = typed;
  if (!forProject && draft.during) match.during_type = draft.during;
  if (forProject && !MATCH_KINDS.some((kind) => match[kind] !== undefined)) return { problem: RULE_CHECKS.projectNeedsActivity };
  return { rule: { match: match as RuleBody["match"], effect: draft.effect } };
}

/** The rule with the same first match (kind and text, ignoring case), other than the one being edited. */
export function sameRule(rules: readonly Rule[], draft: Pick<RuleDraft, "kind" | "text">, editing: string | null): Rule | undefined {
  const typed = draft.text.trim().toLowerCase();
  if (typed === "") return undefined;
  return rules.find((rule) => {
    if (editing !== null && rule.id.toLowerCase() === editing.toLowerCase()) return false;
    const first = firstMatch(rule.match);
    return first !== null && first.kind === draft.kind && first.text.toLowerCase() === typed;
  });
}

export const RULE_OFFLINE = "This needs a connection: QUV checks names on the server. Try again when you’re back online.";

export function ruleErrorText(error: unknown): string {
  if (error instanceof ApiError && (error.code === "invalid_rule" || error.code === "invalid_reference")) return "QUV can't use that rule. Check what it matches.";
  return planErrorText(error);
}

type Sketch = RuleTest["blocks"][number]["before"][number];

function sketchText(block: Sketch | undefined, names: RuleNames): string {
  if (!block) return "nothing";
  const project = block.project_id ? names.project(block.project_id) : undefined;
  const title = block.title ?? project ?? "untitled";
  return `${block.type} · ${title}${project !== undefined && project !== title ? ` · ${project}` : ""}`;
}

const span = (from: string, to: string, zone: string) => timeRange(clockTime(Date.parse(from), zone), clockTime(Date.parse(to), zone));
const fit = (relation: string) => FIT_LABELS[relation as Relation] ?? relation;

/** What the test would change: the count of stretches and the first three, blocks before screen layers. */
export function previewChanges(test: RuleTest, names: RuleNames, zone: string): { count: number; lines: string[] } {
  const blocks = test.blocks.map(({ before, after }) => {
    const shown = after[0] ?? before[0];
    const times = shown ? span(shown.start_at, shown.end_at, zone) : "";
    return `${times}: ${sketchText(before[0], names)} → ${sketchText(after[0], names)}`;
  });
  const layers = test.layers.map((layer) => {
    const lane = deviceLanes[layer.lane as keyof typeof deviceLanes] ?? layer.lane;
    return `${span(layer.start_at, layer.end_at, zone)} · ${lane} · ${layer.domain ?? layer.app ?? "untitled"}: ${fit(layer.before)} → ${fit(layer.after)}`;
  });
  return { count: blocks.length + layers.length, lines: [...blocks, ...layers].slice(0, 3) };
}

export const isGone = (error: unknown) => error instanceof ApiError && error.status === 404;
export const isOffline = (error: unknown) => !(error instanceof ApiError) && isRetryableError(error);
