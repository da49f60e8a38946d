// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { Block } from "../client/schemas/timeline.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { mountWithCore, typeInto, unmountWithCore } from "../testing/mounted.tsx";
import { block, lifeArea, v7 } from "../testing/fixtures/records.ts";
import { BlockAreaRow } from "./block-area-row.tsx";
import { until } from "../testing/until.ts";

const WORK = v7(501);
const HEALTH = v7(502);

afterEach(unmountWithCore);

async function show(origin: "manual" | "rule", reason: string | null = null, label = true) {
  const item = block({ title: "Planning", areas: [{ area_id: WORK, role: "main", origin, reason }] }) as Block;
  return mountWithCore(<BlockAreaRow block={item} label={label} />, {}, ({ core, service }) => {
    core.queryClient.setQueryData(queryKeys.areas(), [
      lifeArea({ id: WORK, key: "work", name: "Work" }),
      lifeArea({ id: HEALTH, key: "health", name: "Health" }),
      lifeArea({ id: v7(503), key: null, name: "Old", archived: true }),
    ]);
    core.queryClient.setQueryData(queryKeys.projects(), []);
    core.queryClient.setQueryData(queryKeys.people(), []);
    service.on("answerAreas", () => ({ status: 200, json: { id: v7(700), blocks: [item], rules: [] } }));
    service.on("answerNewArea", (request) => ({ status: 200, json: { id: v7(701), blocks: [item], rules: [], life_area: { name: (request.body as { name: string }).name } } }));
    service.on("undoAreaAnswer", () => ({ status: 200, json: { blocks: [item] } }));
  });
}

const chip = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent === label) as HTMLButtonElement;
const press = (label: string) => act(async () => chip(label).click());

describe("the block area row", () => {
  it("shows the current area first and leaves archived ones out", async () => {
    await show("manual");
    const group = document.querySelector("[aria-label='Area for Planning']")!;
    expect([...group.querySelectorAll("button")].map((entry) => [entry.textContent, entry.getAttribute("aria-pressed")])).toEqual([
      ["Work", "true"],
      ["Health", "false"],
      ["New area", null],
    ]);
    expect(document.querySelector(".area-row__why")!.textContent).toBe("Work, as you picked.");
  });

  it.each([
    ["its own label", true, ["Area"]],
    ["no label where what holds it names it", false, []],
  ])("says %s", async (_case, label, labels) => {
    await show("manual", null, label);
    expect([...document.querySelectorAll(".area-row__label")].map((entry) => entry.textContent)).toEqual(labels);
  });

  it.each([
    ["a certain area sends nothing", "manual" as const, null, 0],
    ["a guessed area is confirmed", "rule" as const, "quv:guess:type", 1],
  ])("pressing the current chip: %s", async (_case, origin, reason, sent) => {
    const { service } = await show(origin, reason);
    await press("Work");
    await until(() => expect(service.requestsOf("answerAreas")).toHaveLength(sent));
    if (sent) expect(service.requestsOf("answerAreas")[0]!.body).toEqual({ items: [{ block_id: v7(1), area_id: WORK }] });
  });

  it("tells the answer with an undo that takes it back", async () => {
    const { service } = await show("manual");
    await press("Health");
    await until(() => expect(document.querySelector(".area-row__notice")!.textContent).toBe("Planning is in Health now.Undo"));
    await press("Undo");
    await until(() => expect(document.querySelector(".area-row__notice")!.textContent).toBe("Undone."));
    expect(service.requestsOf("undoAreaAnswer")).toHaveLength(1);
  });

  it("a 30-character new name is cut to 24 before the taken check and the request", async () => {
    const { service } = await show("manual");
    await press("New area");
    const field = document.querySelector<HTMLInputElement>("[aria-label='Name of the new area']")!;
    const type = (value: string) => typeInto(field, value);
    await type("  health ");
    expect(document.querySelector(".area-row__preview")!.textContent).toBe("You already have Health");
    expect(chip("Make it").disabled).toBe(true);
    await type("weekend errands and chores");
    expect(document.querySelector(".area-row__preview")!.textContent).toBe("Weekend errands and chor");
    await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await until(() => expect(service.requestsOf("answerNewArea")).toHaveLength(1));
    expect(service.requestsOf("answerNewArea")[0]!.body).toEqual({ name: "Weekend errands and chor", block_ids: [v7(1)] });
    await until(() => expect(document.activeElement?.textContent).toBe("New area"));
  });
});
