import { describe, expect, it } from "vitest";
import type { Rule } from "../../client/schemas/catalogue.ts";
import { KNOWN_APPS, knownApps, matchKindOf, orderedRules, previewChanges, RULE_CHECKS, ruleFromDraft, ruleLine, sameRule, usedText, type RuleDraft } from "./rules.ts";

const names = {
  project: (id: string) => ({ p1: "Atlas", p2: "Old launch" })[id],
  area: (id: string) => ({ a1: "Learning" })[id],
};
const rule = (overrides: Partial<Rule>): Rule => ({
  id: "r",
  match: { app: "Figma" },
  effect: { relation: "supporting" },
  origin: "manual",
  hit_count: 0,
  created_at: "2026-03-01T10:00:00.000Z",
  updated_at: "2026-03-01T10:00:00.000Z",
  ...overrides,
});
const draft = (overrides: Partial<RuleDraft>): RuleDraft => ({ kind: "app", text: "Figma", effect: { relation: "supporting" }, during: null, others: {}, ...overrides });

describe("labelling rules", () => {
  it.each([
    ["figma.com", "domain"],
    ["  mail.google.com ", "domain"],
    ["Figma", "app"],
    ["VS Code", "app"],
    ["Linear", "app"],
    ["standup", "keyword"],
    ["figma.", "keyword"],
  ])("reads %j as a %s", (typed, kind) => {
    expect(matchKindOf(typed, [...KNOWN_APPS, "Linear"])).toBe(kind);
  });

  it("knows the common apps, today's and the rules', each once", () => {
    const apps = knownApps([{ match: { app: "Linear" } }, { match: { domain: "x.com" } }], [{ app: "Linear" }, { app: " Obsidian " }, { app: null }, { app: "" }]);
    expect(apps.slice(KNOWN_APPS.length)).toEqual(["Linear", "Obsidian"]);
  });

  it.each([
    ["an app to a project", { match: { app: "Figma" }, effect: { project_id: "p1" } }, "In Figma → Atlas"],
    ["an archived project, still named", { match: { domain: "youtube.com" }, effect: { project_id: "p2" } }, "On youtube.com → Old launch"],
    ["a deleted project", { match: { app: "Figma" }, effect: { project_id: "gone" } }, "In Figma → Choose"],
    [
      "several parts with a kind",
      { match: { keyword: "course", domain: "udemy.com", during_type: "Focus" }, effect: { area_id: "a1" } },
      "On udemy.com · A title with “course” during focus → Learning",
    ],
    ["a fit", { match: { app: "Instagram" }, effect: { relation: "distracting" } }, "In Instagram → Distracted"],
  ])("the line of %s", (_, parts, line) => {
    expect(ruleLine(parts, names)).toBe(line);
  });

  it("lists learned rules first, then the most used, then the oldest", () => {
    const rules = [
      rule({ id: "yours-busy", hit_count: 9 }),
      rule({ id: "learned-late", origin: "learned", hit_count: 2, created_at: "2026-03-02T10:00:00.000Z" }),
      rule({ id: "learned-early", origin: "learned", hit_count: 2 }),
      rule({ id: "learned-busy", origin: "learned", hit_count: 5 }),
    ];
    expect(orderedRules(rules).map((entry) => entry.id)).toEqual(["learned-busy", "learned-early", "learned-late", "yours-busy"]);
    expect([usedText(rules[1]!), usedText(rule({ hit_count: 1 }))]).toEqual(["Learned from your edits · used 2 times", "Yours · used once"]);
  });

  it.each([
    ["no text", draft({ text: "  " }), { problem: RULE_CHECKS.noMatch }],
    ["no effect", draft({ effect: null }), { problem: RULE_CHECKS.noEffect }],
    [
      "a project effect, dropping the kind and the person it also matched",
      draft({ effect: { project_id: "p1" }, during: "meeting", others: { person_id: "x", keyword: "deck" } }),
      { rule: { match: { keyword: "deck", app: "Figma" }, effect: { project_id: "p1" } } },
    ],
    [
      "a fit during a kind, keeping the other parts",
      draft({ text: " Figma ", during: "meeting", others: { person_id: "x" } }),
      { rule: { match: { person_id: "x", app: "Figma", during_type: "meeting" }, effect: { relation: "supporting" } } },
    ],
  ])("a draft with %s", (_, given, expected) => {
    expect(ruleFromDraft(given)).toEqual(expected);
  });

  it("finds another rule with the same first match in any case, never the one being edited", () => {
    const rules = [rule({ id: "A", match: { app: "FIGMA" } }), rule({ id: "b", match: { domain: "figma.com" } })];
    expect(sameRule(rules, { kind: "app", text: "figma" }, null)?.id).toBe("A");
    expect(sameRule(rules, { kind: "app", text: "figma" }, "a")).toBeUndefined();
    expect(sameRule(rules, { kind: "keyword", text: "figma" }, null)).toBeUndefined();
  });

  it("tells a test's changes, blocks before layers, the first three", () => {
    const sketch = (overrides: object) => ({
      id: null,
      start_at: "2026-03-02T04:00:00.000Z",
      end_at: "2026-03-02T05:30:00.000Z",
      type: "focus",
      title: null,
      project_id: null,
      origin: "auto",
      status: "done",
      main_area_id: null,
      ...overrides,
    });
    const layer = { device_id: "d", lane: "monitor_2", app: "Chrome", domain: "youtube.com", start_at: "2026-03-02T06:00:00.000Z", end_at: "2026-03-02T06:20:00.000Z", before: "neutral", after: "distracting" };
    const { count, lines } = previewChanges(
      {
        from: "2026-03-02T00:00:00.000Z",
        to: "2026-03-02T12:00:00.000Z",
        blocks: [
          { before: [], after: [sketch({ project_id: "p1" })] },
          { before: [sketch({ title: "Deck" })], after: [sketch({ title: "Deck", project_id: "p1" })] },
        ],
        layers: [layer, { ...layer, lane: "phone" }],
      },
      names,
      "Asia/Kolkata",
    );
    expect(count).toBe(4);
    expect(lines.map((line) => line.replace(/\u202f/g, " "))).toEqual([
      "9:30 – 11:00 AM: nothing → focus · Atlas",
      "9:30 – 11:00 AM: focus · Deck → focus · Deck · Atlas",
      "11:30 – 11:50 AM · 2nd monitor · youtube.com: Unrelated → Distracted",
    ]);
  });
});
