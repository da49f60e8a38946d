// The rules section: the labelling rules, learned or the user's own, and a sheet that edits one as a sentence and,
// before saving, shows what it would change today.
import { useEffect, useMemo, useState } from "react";
import type { Rule } from "../../client/schemas/catalogue.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import type { AppCore } from "../../core/app-core.ts";
import { useCatalog, useDay } from "../../core/day-data.ts";
import { removeAfterUndo } from "../../core/toasts.ts";
import { Button } from "../../kit/button.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { TextField } from "../../kit/fields.tsx";
import { SayChangeButton } from "../../kit/log-entry.tsx";
import { Sheet, SheetFooter } from "../../kit/sheet.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { dayOf } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { relations } from "../../lib/vocabulary.ts";
import { useRules } from "../../services/settings/hooks.ts";
import {
  DURING_KINDS,
  effectName,
  firstMatch,
  FIT_LABELS,
  isGone,
  isOffline,
  KIND_LABELS,
  knownApps,
  matchKindOf,
  orderedRules,
  previewChanges,
  RULE_OFFLINE,
  ruleErrorText,
  ruleFromDraft,
  ruleLine,
  sameRule,
  usedText,
  type DuringKind,
  type MatchKind,
  type RuleDraft,
  type RuleNames,
  type RuleTest,
} from "../../services/settings/rules.ts";
import { LoadFailed, Loading, RowGroup, SettingsBlock } from "./rows.tsx";

export const PREVIEW_WAIT_MS = 450;
const KIND_WORDS: Record<MatchKind, { lead: string; reads: string; choice: string }> = {
  app: { lead: "When I’m in", reads: "an app", choice: "An app" },
  domain: { lead: "When I’m on", reads: "a website", choice: "A website" },
  keyword: { lead: "When a window title has", reads: "a word in a window title", choice: "A word" },
};

function useRuleNames(): { names: RuleNames; catalog: ReturnType<typeof useCatalog> } {
  const catalog = useCatalog();
  const names = useMemo<RuleNames>(() => ({ project: (id) => catalog.project(id)?.name, area: (id) => catalog.area(id)?.name }), [catalog]);
  return { names, catalog };
}

const sameId = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/** The saved rule in the cached list: in place of the one with its id, else at the end. */
const putRule = (core: AppCore, saved: Rule) =>
  core.queryClient.setQueryData<Rule[]>(queryKeys.rules(), (list = []) =>
    list.some((entry) => sameId(entry.id, saved.id)) ? list.map((entry) => (sameId(entry.id, saved.id) ? saved : entry)) : [...list, saved],
  );

function deleteRule(core: AppCore, rule: Rule) {
  const key = queryKeys.rules();
  const list = () => core.queryClient.getQueryData<Rule[]>(key) ?? [];
  const at = list().findIndex((entry) => entry.id === rule.id);
  const putBack = () => {
    if (list().some((entry) => entry.id === rule.id)) return;
    const next = [...list()];
    next.splice(Math.max(0, Math.min(at, next.length)), 0, rule);
    core.queryClient.setQueryData(key, next);
  };
  core.queryClient.setQueryData(key, list().filter((entry) => entry.id !== rule.id));
  void removeAfterUndo(
    core,
    { tone: "info", text: rule.origin === "learned" ? "Rule deleted. QUV won’t learn it again." : "Rule deleted." },
    {
      send: async () => {
        try {
          await core.api.deleteRule(rule.id);
        } catch (error) {
          if (isGone(error)) return;
          putBack();
          core.toasts.push({ tone: "danger", text: isOffline(error) ? RULE_OFFLINE : ruleErrorText(error), durationMs: TIMING.NOTICE_TOAST_MS });
        }
      },
      undo: () => {
        putBack();
        core.toasts.push({ tone: "info", text: "Undone.", durationMs: TIMING.NOTICE_TOAST_MS });
      },
      keys: [key],
    },
  );
}

type Preview = { state: "idle" } | { state: "looking" } | { state: "failed" } | { state: "done"; test: RuleTest };

/** Asks the service what the draft would change today, a moment after the last change; only the latest answer shows. */
function usePreview(draft: RuleDraft, editing: string | null): Preview {
  const core = useAppCore();
  const built = ruleFromDraft(draft);
  const body = "rule" in built ? JSON.stringify(built.rule) : null;
  const [preview, setPreview] = useState<Preview>({ state: "idle" });
  useEffect(() => {
    if (body === null) {
      setPreview({ state: "idle" });
      return;
    }
    let current = true;
    setPreview({ state: "looking" });
    const handle = core.timers.setTimeout(() => {
      const rule = JSON.parse(body) as Extract<ReturnType<typeof ruleFromDraft>, { rule: unknown }>["rule"];
      core.api.testRule({ ...rule, ...(editing ? { rule_id: editing } : {}) }).then(
        (test) => current && setPreview({ state: "done", test }),
        () => current && setPreview({ state: "failed" }),
      );
    }, PREVIEW_WAIT_MS);
    return () => {
      current = false;
      core.timers.clearTimeout(handle);
    };
  }, [core, body, editing]);
  return body === null ? { state: "idle" } : preview;
}

function PreviewLines({ preview, effect }: { preview: Preview; effect: string }) {
  const zone = useTimeZone();
  const { names } = useRuleNames();
  if (preview.state === "idle") return <p className="small muted">Write both halves, and what it would change today shows here.</p>;
  if (preview.state === "looking") return <p className="small muted">Looking at today…</p>;
  if (preview.state === "failed") return <p className="small muted">Couldn’t look at today. It still works from now on.</p>;
  const { count, lines } = previewChanges(preview.test, names, zone);
  if (count === 0) return <p className="small muted">Nothing today would change. From now on, it labels new time as {effect}.</p>;
  return (
    <div className="small">
      <p>
        Today, {count === 1 ? "1 stretch" : `${count} stretches`} would become {effect}:
      </p>
      <ul className="set-preview">
        {lines.map((line, index) => (
          <li key={index}>{line}</li>
        ))}
      </ul>
    </div>
  );
}

function draftOf(rule: Rule | null): RuleDraft {
  if (!rule) return { kind: "keyword", text: "", effect: null, during: null, others: {} };
  const first = firstMatch(rule.match);
  const others = Object.fromEntries(Object.entries(rule.match).filter(([key]) => key !== first?.kind && key !== "during_type"));
  const during = rule.match.during_type;
  return {
    kind: first?.kind ?? "keyword",
    text: first?.text ?? "",
    effect: rule.effect as RuleDraft["effect"],
    during: typeof during === "string" && (DURING_KINDS as readonly string[]).includes(during) ? (during as DuringKind) : null,
    others,
  };
}

function RuleEditor({ rule, rules, onClose }: { rule: Rule | null; rules: readonly Rule[]; onClose(): void }) {
  const core = useAppCore();
  const { names, catalog } = useRuleNames();
  const [draft, setDraft] = useState<RuleDraft>(() => draftOf(rule));
  const [kindChosen, setKindChosen] = useState(rule !== null);
  const [choosingKind, setChoosingKind] = useState(false);
  const [choosingEffect, setChoosingEffect] = useState(false);
  const [choosingDuring, setChoosingDuring] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const editing = rule?.id ?? null;
  const preview = usePreview(draft, editing);
  const zone = useTimeZone();
  const today = useDay(dayOf(core.now(), zone), zone).view.layers;
  const apps = useMemo(() => knownApps(rules, today), [rules, today]);
  const forProject = draft.effect !== null && "project_id" in draft.effect;
  const built = ruleFromDraft(draft);
  const effectWords = draft.effect ? effectName(draft.effect, names) : "Choose";
  const twin = sameRule(rules, draft, editing);
  const others = Object.entries(draft.others).filter(([key]) => key === "app" || key === "domain" || key === "keyword");
  const activeProjects = catalog.projects.filter((project) => !project.archived).slice(0, 8);

  const typed = (text: string) => setDraft((before) => ({ ...before, text, kind: kindChosen ? before.kind : matchKindOf(text, apps) }));
  const choose = (effect: RuleDraft["effect"]) => {
    setDraft((before) => ({ ...before, effect }));
    setChoosingEffect(false);
  };

  const save = async () => {
    if ("problem" in built) return setProblem(built.problem);
    setSaving(true);
    setProblem(null);
    try {
      const { rule: saved } = editing
        ? await core.api.updateRule(editing, { ...built.rule, origin: "manual" })
        : await core.api.createRule(built.rule);
      putRule(core, saved);
      core.toasts.push({ tone: "success", text: "Saved. Today is relabelled.", durationMs: TIMING.NOTICE_TOAST_MS });
      onClose();
    } catch (error) {
      setProblem(ruleErrorText(error));
      setSaving(false);
    }
  };

  const more = [
    ...(forProject
      ? []
      : [{ label: "Only during", sub: draft.during ? KIND_LABELS[draft.during] : "Any time", onPress: () => setChoosingDuring(true) }]),
    ...(rule
      ? [
          {
            label: "Delete rule",
            sub: "You can undo it.",
            danger: true,
            onPress: () => {
              onClose();
              deleteRule(core, rule);
            },
          },
        ]
      : []),
  ];

  return (
    <Sheet
      open
      onOpenChange={(open) => !open && onClose()}
      label={rule ? "Edit rule" : "New rule"}
      title={rule ? "Edit rule" : "New rule"}
      summary={rule ? (rule.origin === "learned" ? "Learned from your edits. Change it and it’s yours." : undefined) : "Read it as a sentence."}
      footer={
        <SheetFooter
          primary={{ label: rule ? "Save" : "Add rule", busy: saving, disabled: "problem" in built, onPress: () => void save() }}
          more={more.length > 0 ? more : undefined}
        />
      }
    >
      <div className="set-editor">
        <label className="set-editor__field">
          <span>{KIND_WORDS[draft.kind].lead}</span>
          <TextField value={draft.text} maxLength={200} placeholder="Figma, figma.com or a word" onChange={(event) => typed(event.currentTarget.value)} />
        </label>
        <p className="small muted">
          QUV reads this as {KIND_WORDS[draft.kind].reads}.{" "}
          <Button size="sm" variant="ghost" aria-expanded={choosingKind} onClick={() => setChoosingKind(!choosingKind)}>
            Change
          </Button>
        </p>
        {choosingKind && (
          <div className="set-chips" role="group" aria-label="Change">
            {(Object.keys(KIND_WORDS) as MatchKind[]).map((kind) => (
              <ChipButton
                key={kind}
                selected={kind === draft.kind}
                onClick={() => {
                  setDraft((before) => ({ ...before, kind }));
                  setKindChosen(true);
                  setChoosingKind(false);
                }}
              >
                {KIND_WORDS[kind].choice}
              </ChipButton>
            ))}
          </div>
        )}
        {others.length > 0 && <p className="small muted">It also matches: {others.map(([, value]) => String(value)).join(", ")}.</p>}
        <div className="set-inline">
          <span>it's</span>
          <ChipButton aria-expanded={choosingEffect} onClick={() => setChoosingEffect(!choosingEffect)}>
            {draft.effect ? effectWords : "+ Choose"}
          </ChipButton>
        </div>
        {choosingEffect && (
          <>
            <RowGroup label="A project">
              <div className="set-chips">
                {activeProjects.map((project) => (
                  <ChipButton key={project.id} onClick={() => choose({ project_id: project.id })}>
                    {project.name}
                  </ChipButton>
                ))}
              </div>
            </RowGroup>
            <RowGroup label="How it fits your work">
              <div className="set-chips">
                {relations.map((relation) => (
                  <ChipButton key={relation} onClick={() => choose({ relation })}>
                    {FIT_LABELS[relation]}
                  </ChipButton>
                ))}
              </div>
            </RowGroup>
            <RowGroup label="A life area">
              <div className="set-chips">
                {catalog.areas
                  .filter((area) => !area.archived)
                  .map((area) => (
                    <ChipButton key={area.id} onClick={() => choose({ area_id: area.id })}>
                      {area.name}
                    </ChipButton>
                  ))}
              </div>
            </RowGroup>
          </>
        )}
        {choosingDuring && !forProject && (
          <div className="set-chips" role="group" aria-label="Only during">
            {[null, ...DURING_KINDS].map((kind) => (
              <ChipButton
                key={kind ?? "any"}
                selected={kind === draft.during}
                onClick={() => {
                  setDraft((before) => ({ ...before, during: kind }));
                  setChoosingDuring(false);
                }}
              >
                {kind ? KIND_LABELS[kind] : "Any time"}
              </ChipButton>
            ))}
          </div>
        )}
        {twin && <p className="small">This already has a rule ({ruleLine(twin, names)}). Adding this one replaces it.</p>}
        <PreviewLines preview={preview} effect={effectWords} />
        {problem && (
          <p role="alert" className="small">
            {problem}
          </p>
        )}
      </div>
    </Sheet>
  );
}

export function RulesSection() {
  const rulesQuery = useRules();
  const { names, catalog } = useRuleNames();
  const [open, setOpen] = useState<Rule | "new" | null>(null);
  const rules = rulesQuery.data ?? [];
  const firstProject = catalog.projects.find((project) => !project.archived)?.name ?? "Kirana app";
  let body;
  if (rulesQuery.isError && !rulesQuery.data)
    body = <LoadFailed error={rulesQuery.error} retry={() => void rulesQuery.refetch()} failed="Couldn't load your rules." />;
  else if (!rulesQuery.data)
    body = (
      <>
        <Loading label="Rules" />
        <Loading label="Rules" />
        <Loading label="Rules" />
      </>
    );
  else if (rules.length === 0)
    body = (
      <div className="set-empty">
        <p>No rules yet</p>
        <p className="small muted">They appear as you correct your day, or add one yourself.</p>
      </div>
    );
  else
    body = (
      <div className="set-rows">
        {orderedRules(rules).map((rule) => (
          <button key={rule.id} type="button" className="set-row set-row--link press" onClick={() => setOpen(rule)}>
            <span className="set-row__text">
              <span className="set-row__title">{ruleLine(rule, names)}</span>
              <span className="set-row__sub small muted">{usedText(rule)}</span>
            </span>
          </button>
        ))}
      </div>
    );
  return (
    <SettingsBlock title="Rules" sub="Learned from your corrections, or added by you. They label time from today onwards.">
      <Button variant="primary" onClick={() => setOpen("new")}>
        Add rule
      </Button>
      {body}
      <SayChangeButton example={`figma.com is ${firstProject}`} />
      {open !== null && <RuleEditor key={open === "new" ? "new" : open.id} rule={open === "new" ? null : open} rules={rules} onClose={() => setOpen(null)} />}
    </SettingsBlock>
  );
}
