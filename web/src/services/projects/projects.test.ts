import { afterEach, describe, expect, it, vi } from "vitest";
import { lifeAreaSchema, personSchema, projectSchema, type ProjectNote } from "../../client/schemas/catalogue.ts";
import { blockSchema, planItemSchema } from "../../client/schemas/timeline.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { block as blockFixture, lifeArea, person, planItem, project as projectFixture, uuid, v7 } from "../../testing/fixtures/records.ts";
import { isKept, nameClash, nextLine, noteActions, notesKey, projectRows } from "./projects.ts";

const NOW = Date.parse("2026-03-05T12:00:00Z");
const P = uuid(1201);
const project = (fields: Record<string, unknown> = {}) => projectSchema.parse(projectFixture(fields));
const block = (fields: Record<string, unknown>) => blockSchema.parse(blockFixture({ project_id: P, ...fields }));
const plan = (fields: Record<string, unknown>) => planItemSchema.parse(planItem({ project_id: P, status: "planned", ...fields }));
const WORK = lifeAreaSchema.parse(lifeArea({ id: uuid(1), key: "work" }));
const PRIVATE = lifeAreaSchema.parse(lifeArea({ id: uuid(2), key: "private", name: "Private" }));

describe("a project's next line", () => {
  const laterToday = plan({ id: v7(1), title: "Deck review", day: "2026-03-05", start_at: "2026-03-05T15:00:00Z", end_at: "2026-03-05T16:00:00Z" });
  it.each([
    [
      "a block running now wins over a plan later today",
      [block({ id: uuid(10), title: "Slides", start_at: "2026-03-05T11:00:00Z", end_at: "2026-03-05T11:59:30Z" })],
      [laterToday],
      "Now: Slides",
    ],
    ["an untitled running block", [block({ id: uuid(10), title: null, start_at: "2026-03-05T11:00:00Z", end_at: "2026-03-05T12:00:00Z" })], [], "Now: on it"],
    ["a block that ended two minutes ago", [block({ id: uuid(10), title: "Slides", start_at: "2026-03-05T11:00:00Z", end_at: "2026-03-05T11:58:00Z" })], [laterToday], "Next: Deck review · Today, 3:00 PM"],
    ["untracked time is not work on it", [block({ id: uuid(10), type: "untracked", start_at: "2026-03-05T11:00:00Z", end_at: "2026-03-05T12:00:00Z" })], [], "Nothing planned yet"],
    [
      "tomorrow's plan",
      [],
      [plan({ id: v7(2), title: "", day: "2026-03-06", start_at: "2026-03-06T09:00:00Z", end_at: "2026-03-06T10:00:00Z" })],
      "Next: A plan · Tomorrow, 9:00 AM",
    ],
    ["a plan that is done", [], [plan({ id: v7(3), status: "done", day: "2026-03-05", start_at: "2026-03-05T15:00:00Z", end_at: "2026-03-05T16:00:00Z" })], "Nothing planned yet"],
  ])("%s", (_case, blocks, plans, text) => {
    expect(nextLine(P, blocks, plans, NOW, "UTC").text).toBe(text);
  });
});

describe("projects", () => {
  it("are kept private when any of their areas is the private one, the main one or not", () => {
    expect(isKept(project({ area_id: WORK.id, area_ids: [WORK.id, PRIVATE.id] }), [WORK, PRIVATE])).toBe(true);
    expect(isKept(project({ area_id: PRIVATE.id, area_ids: [] }), [WORK, PRIVATE])).toBe(true);
    expect(isKept(project({ area_id: WORK.id }), [WORK, PRIVATE])).toBe(false);
  });

  it("sort the ones worked on today by their latest end, then the rest by name", () => {
    const rows = projectRows({
      projects: [project({ id: uuid(1), name: "beta" }), project({ id: uuid(2), name: "Alpha" }), project({ id: uuid(3), name: "Gamma" }), project({ id: uuid(4), name: "Old", archived: true })],
      areas: [],
      byProject: [{ project_id: uuid(2), ms: 7_500_000 }],
      blocks: [
        block({ id: uuid(10), project_id: uuid(3), start_at: "2026-03-05T08:00:00Z", end_at: "2026-03-05T09:00:00Z" }),
        block({ id: uuid(11), project_id: uuid(1), start_at: "2026-03-05T10:00:00Z", end_at: "2026-03-05T11:00:00Z" }),
      ],
      plans: [],
      now: NOW,
      zone: "UTC",
    });
    expect(rows.map((row) => [row.project.name, row.weekMs])).toEqual([
      ["beta", 0],
      ["Gamma", 0],
      ["Alpha", 7_500_000],
    ]);
  });
});

describe("the editor's name checks", () => {
  const catalogue = {
    projects: [project({ id: uuid(1), name: "Pitch deck", aliases: ["deck"] }), project({ id: uuid(2), name: "Diwali gifts" })],
    people: [personSchema.parse(person({ id: uuid(3), name: "Nils Berg" })), personSchema.parse(person({ id: uuid(4), name: "Asha" }))],
    areas: [WORK],
  };
  it.each([
    ["another project's name", "  pitch DECK ", { kind: "project", id: uuid(2) }, "“pitch DECK” is already a project. Names can’t repeat, so a log always means one thing.", "Pitch deck"],
    ["another project's other name", "Deck", { kind: "project", id: uuid(2) }, "“Deck” is already another name for Pitch deck. Names can’t repeat, so a log always means one thing.", "Pitch deck"],
    ["a person's name, renaming a person", "nils berg", { kind: "person", id: uuid(4) }, "There’s already a Nils Berg. Add a letter to tell them apart, like “Nils K”. Names can’t repeat, so a log always means one thing.", "Nils Berg"],
    ["a person's name, renaming a project", "Asha", { kind: "project", id: uuid(2) }, "“Asha” is already someone in your people. Names can’t repeat, so a log always means one thing.", null],
    ["an area's name", "work", { kind: "project", id: uuid(2) }, "“work” is already a life area. Names can’t repeat, so a log always means one thing.", null],
  ] as const)("explain %s and offer a merge only within the kind", (_case, name, editing, text, merge) => {
    const clash = nameClash(name, editing, catalogue)!;
    expect(clash.text).toBe(text);
    expect(clash.mergeInto?.name ?? null).toBe(merge);
  });

  it("let a row keep its own name", () => {
    expect(nameClash(" Pitch deck ", { kind: "project", id: uuid(1) }, catalogue)).toBeNull();
  });
});

describe("project notes", () => {
  let stack: CoreStack | null = null;
  afterEach(() => {
    stack?.dispose();
    stack = null;
  });
  const note = (n: number, created: string): ProjectNote => ({ id: v7(n), project_id: P, text: `Note ${n}`, created_at: created, updated_at: created });
  const setUp = (notes: ProjectNote[]) => {
    stack = createCoreStack({ now: () => NOW, platform: { clock: { now: () => NOW } } });
    stack.core.queryClient.setQueryData(notesKey(P), notes);
    return noteActions(stack.core, P);
  };
  const texts = () => stack!.core.queryClient.getQueryData<ProjectNote[]>(notesKey(P))!.map((entry) => entry.text);
  const lastToast = () => stack!.core.toasts.getState().toasts.at(-1)!;

  it("adds a note at the top at once and takes it away with a warning when the service refuses it", async () => {
    const actions = setUp([note(1, "2026-03-01T10:00:00Z")]);
    stack!.service.answer("putProjectNote", { status: 409, json: { error: "too_many", message: "Too many." } });
    const adding = actions.add("  Call the printer  ");
    expect(texts()).toEqual(["Call the printer", "Note 1"]);
    expect(await adding).toBe(false);
    expect(texts()).toEqual(["Note 1"]);
    expect(lastToast()).toMatchObject({ tone: "warning", text: "That’s as many notes as one project keeps. Delete one first." });
    expect(await actions.add("   ")).toBe(false);
    expect(stack!.service.requestsOf("putProjectNote")).toHaveLength(1);
  });

  it("deletes a note, and Undo restores it in its place, newest first", async () => {
    const older = note(1, "2026-03-01T10:00:00Z");
    const newer = note(2, "2026-03-03T10:00:00Z");
    const middle = note(3, "2026-03-02T10:00:00Z");
    const actions = setUp([newer, middle, older]);
    stack!.service.answer("deleteProjectNote", { json: { note: middle } });
    stack!.service.answer("restoreProjectNote", { json: { note: middle } });
    expect(await actions.remove(middle)).toBe(true);
    expect(texts()).toEqual(["Note 2", "Note 1"]);
    expect(lastToast().text).toBe("Note deleted.");
    lastToast().actions[0]!.onSelect();
    expect(texts()).toEqual(["Note 2", "Note 3", "Note 1"]);
    await vi.waitFor(() => expect(stack!.service.requestsOf("restoreProjectNote")).toHaveLength(1));
  });
});
