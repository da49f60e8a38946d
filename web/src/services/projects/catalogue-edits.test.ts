import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError, NetworkError } from "../../client/errors.ts";
import { lifeAreaSchema, personSchema, projectSchema, type LifeArea, type Project } from "../../client/schemas/catalogue.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { lifeArea, person as personFixture, project as projectFixture, uuid } from "../../testing/fixtures/records.ts";
import { catalogueEdits, catalogueErrorText, cleanAliases, personChanges, projectChanges, type PersonForm, type ProjectForm } from "./catalogue-edits.ts";

const project = (fields: Record<string, unknown> = {}) => projectSchema.parse(projectFixture(fields));
const DECK = project({ id: uuid(10), name: "Deck", color: null });
const LAUNCH = project({ id: uuid(11), name: "Launch" });

describe("the catalogue's words", () => {
  it("keeps other names trimmed, once, without empty ones or the row's own name, in their order", () => {
    expect(cleanAliases("Deck", ["ABC", "abc ", "", "  ", "deck", "Slides", "slides"])).toEqual(["ABC", "Slides"]);
  });

  it.each([
    [new ApiError(409, "name_taken", "Taken.", null), "That name is already used, here or as another name."],
    [new ApiError(400, "invalid", "Bad.", null), "Check the fields and try again."],
    [new ApiError(404, "not_found", "Gone.", null), "That's not there any more."],
    [new ApiError(429, "too_many", "Slow.", null), "Too many tries. Wait a moment."],
    [new NetworkError("failed"), "You're offline. Try again when you're back."],
    [new ApiError(500, "oops", "Broke.", null), "Something went wrong. Try again."],
  ])("says %o as %j", (error, text) => {
    expect(catalogueErrorText(error)).toBe(text);
  });
});

describe("catalogue edits", () => {
  let stack: CoreStack | null = null;
  afterEach(() => {
    vi.useRealTimers();
    stack?.dispose();
    stack = null;
  });
  const start = (projects: Project[] = [DECK, LAUNCH]) => {
    stack = createCoreStack();
    stack.core.queryClient.setQueryData(queryKeys.projects(), projects);
    return catalogueEdits(stack.core);
  };
  const cached = () => stack!.core.queryClient.getQueryData<Project[]>(queryKeys.projects())!;
  const lastToast = () => stack!.core.toasts.getState().toasts.at(-1)!;

  it("shows a change at once, keeps the answer, and Undo sends back only the changed fields", async () => {
    const edits = start();
    let answered = DECK;
    stack!.service.on("updateProject", (request) => {
      answered = { ...answered, ...(request.body as object), updated_at: "2026-03-05T12:00:00Z" };
      return { json: { project: answered } };
    });
    const sent = edits.update("project", DECK, { color: "#22C55E" }, "Deck is green now.");
    expect(cached()[0]!.color).toBe("#22C55E");
    expect(await sent).toBe("ok");
    expect(lastToast()).toMatchObject({ tone: "success", text: "Deck is green now.", actions: [{ label: "Undo" }] });

    lastToast().actions[0]!.onSelect();
    await vi.waitFor(() => expect(cached()[0]!.color).toBeNull());
    expect(stack!.service.requestsOf("updateProject").map((request) => request.body)).toEqual([{ color: "#22C55E" }, { color: null }]);
  });

  it("Undo of a project's areas sends its old areas even when the row came without the list", async () => {
    const edits = start();
    stack!.service.on("updateProject", (request) => ({ json: { project: { ...DECK, ...(request.body as object) } } }));
    const bare = { ...DECK, area_id: uuid(1) };
    delete bare.area_ids;
    await edits.update("project", bare, { area_ids: [uuid(2), uuid(1)], area_id: uuid(2) }, "Deck: Home, Work, from today on.");
    lastToast().actions[0]!.onSelect();
    await vi.waitFor(() => expect(stack!.service.requestsOf("updateProject")).toHaveLength(2));
    expect(stack!.service.requestsOf("updateProject")[1]!.body).toEqual({ area_ids: [], area_id: uuid(1) });
  });

  it("puts the row back when a change is refused, and leaves a taken name for the field to say", async () => {
    const edits = start();
    stack!.service.answer("updateProject", { status: 500, json: { error: "oops", message: "Broke." } });
    expect(await edits.update("project", DECK, { private: true }, "Deck is kept private now.")).toBe("oops");
    expect(cached()[0]).toEqual(DECK);
    expect(lastToast()).toMatchObject({ tone: "danger", text: "Something went wrong. Try again." });

    const toasts = stack!.core.toasts.getState().toasts.length;
    stack!.service.answer("updateProject", { status: 409, json: { error: "name_taken", message: "Taken." } });
    const renaming = edits.update("project", DECK, { name: "Launch" }, "Renamed Deck to Launch, from today on.");
    // A rename waits for the service, which checks names against everything.
    expect(cached()[0]!.name).toBe("Deck");
    expect(await renaming).toBe("name_taken");
    expect(stack!.core.toasts.getState().toasts).toHaveLength(toasts);
  });

  it("offline, a change says it needs a connection", async () => {
    const edits = start();
    stack!.service.answer("updateProject", { drop: true });
    expect(await edits.update("project", DECK, { aliases: ["slides"] }, "QUV listens for “slides” too now.")).toBe("failed");
    expect(lastToast().text).toBe("This needs a connection: QUV checks names on the server. Try again when you’re back online.");
  });

  it("merges only after the undo time, and Undo brings the row back with nothing sent", async () => {
    vi.useFakeTimers();
    const edits = start();
    void edits.mergeWithUndo("project", DECK, LAUNCH);
    expect(cached().map((row) => row.name)).toEqual(["Launch"]);
    expect(lastToast().text).toBe("Merged Deck into Launch.");
    lastToast().actions[0]!.onSelect();
    expect(cached().map((row) => row.name)).toEqual(["Launch", "Deck"]);
    expect(lastToast().text).toBe("Undone");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(stack!.service.requestsOf("mergeProject")).toHaveLength(0);
  });

  it("sends the merge once the toast leaves, and a refused merge puts the row back", async () => {
    vi.useFakeTimers();
    const edits = start();
    stack!.service.answer("mergeProject", { status: 404, json: { error: "not_found", message: "Gone." } });
    const merged = edits.mergeWithUndo("project", DECK, LAUNCH);
    await vi.advanceTimersByTimeAsync(5_000);
    vi.useRealTimers();
    await merged;
    expect(stack!.service.requestsOf("mergeProject").map((request) => request.body)).toEqual([{ into: LAUNCH.id }]);
    expect(cached().map((row) => row.name).sort()).toEqual(["Deck", "Launch"]);
    expect(lastToast()).toMatchObject({ tone: "danger", text: "That's not there any more." });
  });

  it("archives a person at once, and puts them back when the service refuses", async () => {
    stack = createCoreStack();
    const nils = personSchema.parse(personFixture({ id: uuid(21), name: "Nils" }));
    stack.core.queryClient.setQueryData(queryKeys.people(), [nils]);
    stack.service.answer("updatePerson", { status: 500, json: { error: "oops", message: "Broke." } });
    expect(await catalogueEdits(stack.core).setArchived("person", nils, true)).toBe(false);
    expect(stack.core.queryClient.getQueryData(queryKeys.people())).toEqual([nils]);
    expect(lastToast()).toMatchObject({ tone: "danger", text: "Couldn’t save that. It’s back as it was." });
  });
});

describe("a form's save sends only what differs", () => {
  it.each<[string, Partial<ProjectForm>, Record<string, unknown> | null]>([
    ["nothing changed", {}, null],
    ["a name with spaces around it", { name: "  Deck  " }, null],
    ["a colour in other letters", { color: "#aabbcc" }, null],
    ["a new name", { name: " Pitch deck " }, { name: "Pitch deck" }],
    ["other names reordered", { aliases: ["slides", "ABC"] }, { aliases: ["slides", "ABC"] }],
    ["other names that clean to the same list", { aliases: ["ABC", " abc", "", "deck", "slides"] }, null],
    ["a colour set", { color: "#22C55E" }, { color: "#22C55E" }],
    ["the area taken off", { area_id: null }, { area_id: null }],
  ])("a project with %s", (_, form, sent) => {
    const row = project({ name: "Deck", color: "#AABBCC", aliases: ["ABC", "slides"], area_id: uuid(1101) });
    const change = projectChanges(row, { name: row.name, aliases: row.aliases, color: row.color, area_id: row.area_id, ...form });
    expect(Object.keys(change).length === 0 ? null : change).toEqual(sent);
  });

  it.each<[string, Partial<PersonForm>, Record<string, unknown> | null]>([
    ["nothing changed", {}, null],
    ["an e-mail of only spaces where there was none", { email: "   " }, null],
    ["an e-mail with spaces around it", { email: " nils@example.com " }, { email: "nils@example.com" }],
    ["the relationship", { relationship: "friend" }, { relationship: "friend" }],
  ])("a person with %s", (_, form, sent) => {
    const row = personSchema.parse(personFixture({ id: uuid(21), name: "Nils", email: null, relationship: "colleague" }));
    const change = personChanges(row, { name: row.name, aliases: row.aliases, relationship: row.relationship, email: row.email ?? "", ...form });
    expect(Object.keys(change).length === 0 ? null : change).toEqual(sent);
  });
});

describe("catalogue saves, merges and life areas", () => {
  let stack: CoreStack | null = null;
  afterEach(() => {
    stack?.dispose();
    stack = null;
  });
  const toasts = () => stack!.core.toasts.getState().toasts.map((toast) => [toast.tone, toast.text]);

  it("saving an unchanged project makes no request; a changed one keeps the answer and says Saved", async () => {
    stack = createCoreStack();
    stack.core.queryClient.setQueryData(queryKeys.projects(), [DECK]);
    stack.service.account().catalogue.set("projects", new Map([[DECK.id, DECK]]));
    const edits = catalogueEdits(stack.core);
    const form = { name: DECK.name, aliases: DECK.aliases, color: DECK.color, area_id: DECK.area_id };
    expect(await edits.saveProject(DECK, form)).toEqual({ ok: true });
    expect(stack.service.requestsOf("updateProject")).toEqual([]);
    expect(await edits.saveProject(DECK, { ...form, name: "Pitch deck" })).toEqual({ ok: true });
    expect(stack.service.requestsOf("updateProject").map((request) => request.body)).toEqual([{ name: "Pitch deck" }]);
    expect(stack.core.queryClient.getQueryData<Project[]>(queryKeys.projects())![0]!.name).toBe("Pitch deck");
    expect(toasts()).toEqual([["success", "Saved"]]);
  });

  it("a save the service refuses answers its text and changes nothing", async () => {
    stack = createCoreStack();
    stack.core.queryClient.setQueryData(queryKeys.projects(), [DECK]);
    stack.service.answer("updateProject", { status: 409, json: { error: "name_taken", message: "Taken." } });
    const result = await catalogueEdits(stack.core).saveProject(DECK, { name: "Launch", aliases: [], color: null, area_id: null });
    expect(result).toEqual({ ok: false, error: "That name is already used, here or as another name." });
    expect(stack.core.queryClient.getQueryData(queryKeys.projects())).toEqual([DECK]);
    expect(toasts()).toEqual([]);
  });

  it.each([
    [1, "Merged into Launch. 1 block moved."],
    [3, "Merged into Launch. 3 blocks moved."],
  ])("merging at once with %s moved blocks takes the row off and says so", async (blocks, text) => {
    stack = createCoreStack();
    stack.core.queryClient.setQueryData(queryKeys.projects(), [DECK, LAUNCH]);
    stack.service.on("mergeProject", () => ({ json: { project: { ...LAUNCH, aliases: ["Deck"] }, moved: { blocks, logs: 0, rules: 0 } } }));
    expect(await catalogueEdits(stack.core).mergeProject(DECK, LAUNCH)).toBe(true);
    expect(stack.core.queryClient.getQueryData<Project[]>(queryKeys.projects())!.map((row) => [row.name, row.aliases])).toEqual([["Launch", ["Deck"]]]);
    expect(toasts()).toEqual([["success", text]]);
  });

  it("life areas: an add says Added, a colour alone shows at once without a word, a rename says Saved, nothing changed sends nothing", async () => {
    stack = createCoreStack();
    const work = lifeAreaSchema.parse(lifeArea());
    stack.core.queryClient.setQueryData(queryKeys.areas(), [work]);
    stack.service.account().catalogue.set("life_areas", new Map([[work.id, work]]));
    const edits = catalogueEdits(stack.core);
    const areas = () => stack!.core.queryClient.getQueryData<LifeArea[]>(queryKeys.areas())!;

    expect(await edits.createArea(" Learning ", "#0EA5E9")).toEqual({ ok: true });
    expect(areas().map((area) => area.name)).toEqual(["Work", "Learning"]);
    expect(await edits.saveArea(work, { name: "Work ", color: work.color.toLowerCase() })).toEqual({ ok: true });
    expect(stack.service.requestsOf("updateLifeArea")).toEqual([]);

    const recoloured = edits.saveArea(work, { color: "#22C55E" });
    expect(areas()[0]!.color).toBe("#22C55E");
    await recoloured;
    expect(await edits.saveArea(work, { name: "Job" })).toEqual({ ok: true });
    expect(stack.service.requestsOf("updateLifeArea").map((request) => request.body)).toEqual([{ color: "#22C55E" }, { name: "Job" }]);
    expect(toasts()).toEqual([
      ["success", "Added Learning"],
      ["success", "Saved"],
    ]);
  });

  it("archiving a life area shows at once, says so, and comes back when the service refuses", async () => {
    stack = createCoreStack();
    const learning = lifeAreaSchema.parse(lifeArea({ id: uuid(1105), key: null, name: "Learning", is_default: false }));
    stack.core.queryClient.setQueryData(queryKeys.areas(), [learning]);
    stack.service.account().catalogue.set("life_areas", new Map([[learning.id, learning]]));
    const edits = catalogueEdits(stack.core);
    expect(await edits.setAreaArchived(learning, true)).toBe(true);
    expect(stack.core.queryClient.getQueryData<LifeArea[]>(queryKeys.areas())![0]!.archived).toBe(true);
    stack.service.answer("updateLifeArea", { drop: true }, { drop: true });
    expect(await edits.setAreaArchived({ ...learning, archived: true }, false)).toBe(false);
    expect(stack.core.queryClient.getQueryData<LifeArea[]>(queryKeys.areas())![0]!.archived).toBe(true);
    expect(toasts()).toEqual([
      ["info", "Archived Learning"],
      ["danger", "You’re offline. Nothing changed."],
    ]);
  });
});
