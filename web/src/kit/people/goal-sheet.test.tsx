// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { sharedGroupSchema } from "../../client/schemas/shared-groups.ts";
import { AppCoreProvider } from "../../core/context.tsx";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { v7 } from "../../testing/fixtures/records.ts";
import { until as waitFor } from "../../testing/until.ts";
import { GoalSheet } from "./goal-sheet.tsx";

let stack: CoreStack | null = null;
afterEach(() => {
  cleanup();
  stack?.dispose();
  stack = null;
});

const group = (goal: unknown = null) =>
  sharedGroupSchema.parse({ group: { id: v7(40), name: "Climbing", my_state: "joined", my_role: "admin", sharing: false, members: [], goal } }).group;

describe("the goal sheet", () => {
  it("clamps how often, saves the goal and closes; Save waits for words", async () => {
    stack = createCoreStack();
    stack.service.answer("patchSharedGroup", { json: { group: group({ words: "Climb", times: 31, per: "month" }) } });
    let open = true;
    render(
      <AppCoreProvider core={stack.core}>
        <GoalSheet group={group()} open onOpenChange={(next) => (open = next)} />
      </AppCoreProvider>,
    );
    const [words, often] = screen.getAllByRole("textbox") as HTMLInputElement[];
    expect(often!.value).toBe("2");
    expect((screen.getByText("Save") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByText("Take the goal off")).toBeNull();
    fireEvent.change(words!, { target: { value: "  Climb " } });
    fireEvent.change(often!, { target: { value: "40" } });
    fireEvent.blur(often!);
    expect(often!.value).toBe("31");
    fireEvent.click(screen.getByText("A month"));
    fireEvent.click(screen.getByText("Save"));
    await waitFor(() => expect(open).toBe(false));
    expect(stack.service.requestsOf("patchSharedGroup")[0]!.body).toEqual({ goal: { words: "Climb", times: 31, per: "month" } });
  });

  it("starts from the current goal and takes it off", async () => {
    stack = createCoreStack();
    stack.service.answer("patchSharedGroup", { json: { group: group() } });
    render(
      <AppCoreProvider core={stack.core}>
        <GoalSheet group={group({ words: "Run", times: 3, per: "week", so_far: 1, set_by: "You" })} open onOpenChange={() => {}} />
      </AppCoreProvider>,
    );
    const [words, often] = screen.getAllByRole("textbox") as HTMLInputElement[];
    expect([words!.value, often!.value]).toEqual(["Run", "3"]);
    fireEvent.click(screen.getByText("Take the goal off"));
    await waitFor(() => expect(stack!.service.requestsOf("patchSharedGroup").map((request) => request.body)).toEqual([{ goal: null }]));
  });
});
