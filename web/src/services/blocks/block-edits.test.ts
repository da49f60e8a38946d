import { afterEach, describe, expect, it, vi } from "vitest";
import type { Block } from "../../client/schemas/timeline.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { block, rule, uuid, v7 } from "../../testing/fixtures/records.ts";
import { steppedTimers } from "../../testing/stepped-timers.ts";
import { applyPatch, blockEdits, canConfirm, guessedFacts } from "./block-edits.ts";

const NOW = Date.parse("2026-03-02T10:30:00.000Z");
const area = (origin: string) => ({ area_id: uuid(70), role: "main", reason: null, origin });

let stack: CoreStack | null = null;
let timers = steppedTimers();
afterEach(() => {
  stack?.dispose();
  stack = null;
});

/** A core whose day holds the block, as the service also holds it. */
function withBlock(overrides: Record<string, unknown> = {}) {
  timers = steppedTimers();
  stack = createCoreStack({ platform: { clock: { now: () => NOW }, timers: timers.timers } });
  const made = block({ id: v7(1), change_seq: "0", ...overrides }) as Block;
  stack.service.account().blocks.set(made.id.toLowerCase(), made);
  stack.core.timeline.merge({ blocks: [made] });
  return { core: stack.core, service: stack.service, block: made, edits: blockEdits(stack.core) };
}

const shown = (id = v7(1)) => stack!.core.timeline.getState().rows.blocks.get(id.toLowerCase())!;
const toastTexts = () => stack!.core.toasts.getState().toasts.map((toast) => toast.text);
/** Presses a toast's action as the toast region does: the action runs and the toast goes. */
function pressToast(text: string, label: string) {
  const toast = stack!.core.toasts.getState().toasts.find((entry) => entry.text === text)!;
  toast.actions.find((action) => action.label === label)!.onSelect();
  stack!.core.toasts.dismiss(toast.id);
}

describe("a patch applied here", () => {
  const base = block({ locked_fields: ["type"], areas: [area("project")] }) as Block;
  it.each([
    ["a title locks the title", { title: "Deep work" }, { title: "Deep work", locked_fields: ["type", "title"] }],
    ["areas are the user's own", { areas: [{ area_id: uuid(71), role: "main", reason: null }] }, { areas: [{ ...area("manual"), area_id: uuid(71) }], locked_fields: ["type", "areas"] }],
    ["also is trimmed and emptied to none", { also: "   " }, { also: null, locked_fields: ["type"] }],
    ["a target end locks nothing", { target_end_at: "2026-03-02T11:00:00.000Z" }, { target_end_at: "2026-03-02T11:00:00.000Z", locked_fields: ["type"] }],
    ["clearing the project still locks it", { project_id: null }, { project_id: null, locked_fields: ["type", "project_id"] }],
  ] as const)("%s", (_name, changes, expected) => {
    expect(applyPatch(base, changes as never)).toMatchObject(expected);
  });
});

describe("guessed facts and confirming", () => {
  it.each([
    ["a suggested block with a project", { status: "suggested", project_id: uuid(5) }, { project: true, area: false, people: false }, true],
    ["a locked project is not a guess", { status: "suggested", project_id: uuid(5), locked_fields: ["project_id"] }, { project: false, area: false, people: false }, false],
    ["an area QUV set from the project", { status: "suggested", areas: [area("project")] }, { project: false, area: true, people: false }, true],
    ["an area the user set", { status: "suggested", areas: [area("manual")], locked_fields: ["type"] }, { project: false, area: false, people: false }, false],
    ["a suggested block with nothing locked", { status: "suggested" }, { project: false, area: false, people: false }, true],
    ["untracked is never confirmed", { status: "suggested", type: "untracked", project_id: uuid(5) }, { project: false, area: false, people: false }, false],
    ["a confirmed block", { project_id: uuid(5), people_ids: [uuid(6)] }, { project: false, area: false, people: false }, false],
  ] as const)("%s", (_name, overrides, facts, confirmable) => {
    const made = block(overrides as never) as Block;
    expect(guessedFacts(made)).toEqual(facts);
    expect(canConfirm(made)).toBe(confirmable);
  });
});

describe("block edits", { timeout: 20_000 }, () => {
  it("shows a patch at once, takes the service's answer, and undoes it from the note", async () => {
    const { edits, block: made, service } = withBlock();
    const sent = edits.patch(made, { title: "Deep work" }, { note: "Renamed to Deep work." });
    expect(shown().title).toBe("Deep work");
    await expect(sent).resolves.toBe("applied");
    expect(shown().version).toBe(2);
    expect(service.requestsOf("patchBlock")[0]!.headers["x-quv-op-id"]).toMatch(/^[0-9a-f-]{36}$/);
    pressToast("Renamed to Deep work.", "Undo");
    await vi.waitFor(() => expect(toastTexts()).toContain("Undone."));
    expect(shown().title).toBe("Quarterly report");
  });

  it("files clashes with both values and keeps the other fields", async () => {
    const { edits, block: made, service } = withBlock();
    service.answer("patchBlock", {
      json: {
        block: { ...made, version: 2, change_seq: "5", title: "Their title", type: "meeting" },
        conflicts: [{ field: "title", kept: "Their title", yours: "Mine" }],
        affected: [],
      },
    });
    await expect(edits.patch(made, { title: "Mine", type: "meeting" })).resolves.toBe("clashed");
    expect(stack!.core.issues.getState().clashes).toEqual([
      { key: `${v7(1)}:title`, blockId: v7(1), field: "title", kept: "Their title", yours: "Mine" },
    ]);
    expect(shown()).toMatchObject({ title: "Their title", type: "meeting" });
    expect(toastTexts()).toContain("Another device changed Their title first.");
  });

  it.each([
    [
      "a version conflict shows the latest",
      (made: Block) => ({ status: 409, json: { error: "version_conflict", message: "Changed.", block: { ...made, version: 3, change_seq: "9", title: "Latest" } } }),
      "Latest",
      "This block changed on another device. Here's the latest.",
    ],
    ["a plain refusal puts the old block back", () => ({ status: 422, json: { error: "invalid", message: "No." } }), "Quarterly report", "Something went wrong. Try again."],
    ["a missing block", () => ({ status: 404, json: { error: "not_found", message: "Gone." } }), "Quarterly report", "That's not there any more."],
  ])("on %s", async (_name, answer, title, text) => {
    const { edits, block: made, service } = withBlock();
    service.answer("patchBlock", answer(made) as never);
    await expect(edits.patch(made, { title: "Mine" })).resolves.toBe("failed");
    expect(shown().title).toBe(title);
    expect(toastTexts()).toEqual([text]);
  });

  it("records a block deleted elsewhere as gone, without a toast", async () => {
    const { edits, block: made, service } = withBlock();
    service.answer("patchBlock", { status: 404, json: { error: "deleted", message: "Deleted.", by: "person", block: { ...made, version: 2, change_seq: "7", deleted_at: "2026-03-02T10:00:00.000Z" } } });
    await edits.patch(made, { title: "Mine" });
    expect(stack!.core.issues.getState().gone).toMatchObject([{ blockId: v7(1), by: "person" }]);
    expect(toastTexts()).toEqual([]);
  });

  it("does not roll back a row something newer replaced meanwhile", async () => {
    const { edits, block: made, service, core } = withBlock();
    service.answer("patchBlock", { status: 422, json: { error: "invalid", message: "No." }, delayMs: 20 });
    const sent = edits.patch(made, { title: "Mine" });
    core.timeline.merge({ blocks: [{ ...made, version: 4, change_seq: "40", title: "Newer" }] });
    await sent;
    expect(shown().title).toBe("Newer");
  });

  it("keeps a patch the service could not be reached for, and says it waits here", async () => {
    const { edits, block: made, service } = withBlock();
    service.answer("patchBlock", { drop: true }, { drop: true }, { drop: true });
    await expect(edits.patch(made, { title: "Offline" })).resolves.toBe("kept");
    expect(shown().title).toBe("Offline");
    expect(toastTexts()).toEqual(["Kept here until you’re back online. Keep QUV open until then."]);
  });

  it("confirms a guessed project by locking it", async () => {
    const { edits, block: made, service } = withBlock({ status: "suggested", project_id: uuid(5) });
    const confirmed = edits.looksRight(made);
    expect(shown().locked_fields).toEqual(expect.arrayContaining(["type", "project_id"]));
    expect(guessedFacts(shown()).project).toBe(false);
    await expect(confirmed).resolves.toBe(true);
    expect(service.requestsOf("patchBlock")[0]!.body).toMatchObject({ changes: { type: "focus", project_id: uuid(5) } });
    expect(toastTexts()).toContain("Quarterly report is confirmed.");
  });

  it("sends nothing when a delete is undone within its toast, and sends it once the toast leaves", async () => {
    const { edits, block: made, service } = withBlock();
    const undone = edits.remove(made, { undoable: { name: "Quarterly report" } });
    expect(shown().deleted_at).not.toBeNull();
    pressToast("Deleted Quarterly report", "Undo");
    await expect(undone).resolves.toBe(false);
    expect(shown().deleted_at).toBeNull();
    expect(service.requestsOf("deleteBlock")).toHaveLength(0);

    const removed = edits.remove(made, { undoable: { name: "Quarterly report" } });
    // The day sends it again meanwhile: it stays hidden.
    stack!.core.timeline.merge({ blocks: [{ ...made, change_seq: "30", title: "Again" }] });
    expect(shown().deleted_at).not.toBeNull();
    timers.fire();
    await expect(removed).resolves.toBe(true);
    expect(service.requestsOf("deleteBlock")).toHaveLength(1);
  });

  it("splits inside the block only, at a whole minute", async () => {
    const { edits, block: made, service } = withBlock();
    await expect(edits.split(made, Date.parse("2026-03-02T09:00:20.000Z"))).resolves.toBe(false);
    await expect(edits.split(made, Date.parse("2026-03-02T09:30:20.000Z"))).resolves.toBe(true);
    expect(service.requestsOf("splitBlock")[0]!.body).toMatchObject({ at: "2026-03-02T09:30:00.000Z" });
    expect(shown().end_at).toBe("2026-03-02T09:30:00.000Z");
  });

  it("drops a created block the service refused", async () => {
    const { edits, service, core } = withBlock();
    service.answer("createBlock", { status: 422, json: { error: "invalid", message: "No." } });
    const before = core.timeline.getState().rows.blocks.size;
    await expect(edits.create({ from: NOW - 3_600_000, to: NOW }, { type: "focus", title: "Made" })).resolves.toBeNull();
    expect(core.timeline.getState().rows.blocks.size).toBe(before);
  });

  it("teaches how an app fits, and puts the layers back when that fails", async () => {
    const { edits, block: made, service, core } = withBlock({ type: "meeting" });
    const layer = { id: uuid(300), app: "slack.exe", domain: null, relation: "neutral", reason: null } as never;
    core.timeline.forceLayers([layer]);
    service.answer("createRule", { status: 201, json: { rule: rule() } });
    await expect(edits.setRelation([layer], made, "distracting")).resolves.toBe(true);
    expect(service.requestsOf("createRule")[0]!.body).toEqual({ match: { app: "slack.exe", during_type: "meeting" }, effect: { relation: "distracting" } });
    expect(toastTexts()).toContain("From now on, Slack during meeting is marked distracting.");
    service.answer("createRule", { status: 422, json: { error: "invalid", message: "No." } });
    await expect(edits.setRelation([layer], made, "supporting")).resolves.toBe(false);
    expect(core.timeline.getState().rows.layers.get(uuid(300))!.relation).toBe("neutral");
  });
});
