// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { moneyPeopleSchema, settlementBodySchema } from "../../client/schemas/money.ts";
import { AppCoreProvider } from "../../core/context.tsx";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { uuid, v7 } from "../../testing/fixtures/records.ts";
import { until as waitFor } from "../../testing/until.ts";
import { balanceSentence, monthFigures, monthSentence, partAmount, settle, settledSentence, shortBalance } from "./money.ts";
import { SettleSheet } from "./settle-sheet.tsx";

const ANA = uuid(8);

let stack: CoreStack | null = null;
afterEach(() => {
  cleanup();
  stack?.dispose();
  stack = null;
});

const balance = (value: number, fields: Record<string, unknown> = {}) => ({ person_id: ANA, currency: "inr", balance: value, settlements: [], ...fields });
const settled = (amount: number, direction: "in" | "out", after: number) => ({
  json: { settlement: { id: v7(70), person_id: ANA, currency: "inr", amount, direction, at: "2026-03-02T10:00:00.000Z" }, balance: balance(after) },
});

describe("money sentences", () => {
  it.each([
    [1240, "Ana owes you ₹1,240", "owes you ₹1,240"],
    [-125000.5, "You owe Ana ₹1,25,000.5", "you owe ₹1,25,000.5"],
    [0.004, "You and Ana are settled", "settled"],
    [-0.004, "You and Ana are settled", "settled"],
  ])("a balance of %s", (value, long, short) => {
    expect([balanceSentence("Ana", value, "inr"), shortBalance(value, "inr")]).toEqual([long, short]);
  });

  it.each([
    ["all of what Ana owed", { amount: 500, direction: "in" as const }, 0, "Ana paid you back ₹500. It's settled."],
    ["part of what Ana owes", { amount: 200, direction: "in" as const }, 300, "Ana paid you back ₹200. ₹300 still to come."],
    ["part of what the user owes", { amount: 20, direction: "out" as const }, -30, "You paid Ana back $20. $30 still to pay."],
  ])("after settling %s", (_, settlement, after, text) => {
    const currency = settlement.direction === "out" ? "usd" : "inr";
    expect(settledSentence("Ana", { ...settlement, currency }, { balance: after, currency })).toBe(text);
  });

  it.each([
    ["no totals", [], "Nothing spent yet this month.", ["₹0", "₹0", "₹0"]],
    ["totals but no spend", [{ currency: "inr", spent: 0, saved: 500, lent: 0, borrowed: 0, spends: 0 }], "Nothing spent yet this month.", ["₹0", "₹500", "₹0"]],
    ["one spend", [{ currency: "inr", spent: 640, saved: 0, lent: 0, borrowed: 0, spends: 1 }], "₹640 spent this month, in 1 spend.", ["₹640", "₹0", "₹0"]],
    ["many, first currency only", [{ currency: "eur", spent: 42.25, saved: 0, lent: 10, borrowed: 0, spends: 3 }, { currency: "inr", spent: 9, saved: 0, lent: 0, borrowed: 0, spends: 1 }], "€42.3 spent this month, in 3 spends.", ["€42.3", "€0", "€10"]],
  ])("a month with %s", (_, totals, sentence, figures) => {
    expect(monthSentence({ totals }, "this month")).toBe(sentence);
    expect(monthFigures({ totals }).map((figure) => figure.text)).toEqual(figures);
  });

  it.each([
    ["₹1,200", 1200, 1200],
    ["1200.005", 1200, 1200.01],
    ["1200.01", 1200, null],
    ["  12.345 ", -100, 12.35],
    ["0", 100, null],
    ["-5", 100, null],
    ["1e3", 5000, null],
    ["twelve", 100, null],
    ["", 100, null],
  ])("reads the part %j of a balance of %s", (text, value, part) => {
    expect(partAmount(text, value)).toBe(part);
  });

  it("reads balances under either list name and refuses a settlement over the money maximum", () => {
    expect(moneyPeopleSchema.parse({ balances: [balance(5), { person_id: ANA }] })).toMatchObject({ people: [{ balance: 5, lent: 0 }] });
    expect(settlementBodySchema.safeParse({ id: v7(1), person_id: ANA, amount: 100_000_001 }).success).toBe(false);
    expect(settlementBodySchema.parse({ id: v7(1), person_id: ANA }).currency).toBe("inr");
  });
});

describe("settling", () => {
  it("settles, says what is left, and undoes the settlement from the toast", async () => {
    stack = createCoreStack();
    stack.service.answer("settle", settled(200, "in", 300)).answer("unsettle", { json: { balance: balance(500) } });
    stack.core.queryClient.setQueryData(["money", "people", "all"], []);
    expect(await settle(stack.core, { personId: ANA, name: "Ana", currency: "inr", amount: 200 })).toBe(true);
    const toast = stack.core.toasts.getState().toasts.at(-1)!;
    expect([toast.text, toast.tone]).toEqual(["Ana paid you back ₹200. ₹300 still to come.", "success"]);
    expect(stack.core.queryClient.getQueryState(["money", "people", "all"])?.isInvalidated).toBe(true);
    expect(stack.service.requestsOf("settle")[0]!.body).toMatchObject({ person_id: ANA, currency: "inr", amount: 200 });
    act(() => toast.actions[0]!.onSelect());
    await waitFor(() => expect(stack!.service.requestsOf("unsettle").map((request) => request.params.id)).toEqual([v7(70)]));
  });

  it.each([
    ["nothing owed any more", { status: 409, json: { error: "nothing_owed", message: "No." } }, "Nothing is owed any more. Showing the latest."],
    ["more than is owed", { status: 422, json: { error: "more_than_owed", message: "No." } }, "That's more than is owed."],
    ["no connection", { drop: true }, "No connection. Nothing changed; try again when you're back online."],
    ["anything else", { status: 500, json: { error: "internal", message: "No." } }, "That didn't work. Nothing changed; try again."],
  ])("warns when %s", async (_, answer, text) => {
    stack = createCoreStack();
    stack.service.answer("settle", answer as never);
    expect(await settle(stack.core, { personId: ANA, name: "Ana", currency: "inr" })).toBe(false);
    expect(stack.core.toasts.getState().toasts.at(-1)).toMatchObject({ tone: "warning", text });
  });

  it("settles a typed part from the sheet, and refuses more than is owed until the text changes", async () => {
    stack = createCoreStack();
    stack.service.answer("settle", settled(1200, "in", 0));
    let open = true;
    render(
      <AppCoreProvider core={stack.core}>
        <SettleSheet open onOpenChange={(next) => (open = next)} personId={ANA} name="Ana" balance={1200} currency="inr" />
      </AppCoreProvider>,
    );
    expect(screen.getByText("Ana owes you ₹1,200.")).toBeTruthy();
    const field = screen.getByLabelText("Part to settle, up to ₹1,200") as HTMLInputElement;
    expect(field.placeholder).toBe("₹600");
    fireEvent.change(field, { target: { value: "1200.01" } });
    fireEvent.click(screen.getByText("Settle part"));
    expect(screen.getByRole("alert").textContent).toBe("Type an amount up to ₹1,200.");
    fireEvent.change(field, { target: { value: "₹1,200" } });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(screen.getByText("Settle part"));
    await waitFor(() => expect(open).toBe(false));
    expect(stack.service.requestsOf("settle")[0]!.body).toMatchObject({ amount: 1200 });
  });
});
