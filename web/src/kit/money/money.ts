// Money read from the user's logs: the sentences of a month and of a balance with a person, the part of a balance a
// user may settle, the summary and balance reads, and settling with its undo.
import { useQuery } from "@tanstack/react-query";
import { ApiError, NetworkError } from "../../client/errors.ts";
import { VOICE_LIMITS } from "../../client/constants.ts";
import { uuidv7 } from "../../client/ids.ts";
import type { Balance, MoneySummary, Settlement } from "../../client/schemas/money.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useSession, useTimeZone } from "../../core/context.tsx";
import { undoToast } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { queryStatus, type QueryStatus } from "../../lib/query-status.ts";
import { TIMING } from "../../lib/timing.ts";
import { valueText } from "../../lib/value-text.ts";

export const MONEY = { SETTLED_BELOW: 0.005, ITEMS_MAX: 20, HISTORY_MAX: 10 } as const;

export const moneyTexts = {
  warnings: {
    network: "No connection. Nothing changed; try again when you're back online.",
    nothing_owed: "Nothing is owed any more. Showing the latest.",
    more_than_owed: "That's more than is owed.",
    failed: "That didn't work. Nothing changed; try again.",
  },
  figures: { spent: "Spent", saved: "Kept", lent: "Lent" },
  sheet: {
    title: (name: string | null) => (name ? `Settle with ${name}` : "Settle up"),
    all: (money: string) => `All of it, ${money}`,
    part: "Or part of it",
    partField: (money: string) => `Part to settle, up to ${money}`,
    settlePart: "Settle part",
    tooMuch: (money: string) => `Type an amount up to ${money}.`,
  },
} as const;

export function moneyText(value: number, currency: string | null | undefined): string {
  return valueText(value, currency || "inr");
}

export function isSettled(balance: number): boolean {
  return Math.abs(balance) < MONEY.SETTLED_BELOW;
}

/** "Ana owes you ₹500", "You owe Ana ₹500", "You and Ana are settled". */
export function balanceSentence(name: string, balance: number, currency: string): string {
  if (isSettled(balance)) return `You and ${name} are settled`;
  const money = moneyText(Math.abs(balance), currency);
  return balance > 0 ? `${name} owes you ${money}` : `You owe ${name} ${money}`;
}

export function shortBalance(balance: number, currency: string): string {
  if (isSettled(balance)) return "settled";
  const money = moneyText(Math.abs(balance), currency);
  return balance > 0 ? `owes you ${money}` : `you owe ${money}`;
}

/** What a settlement did, and what is left. */
export function settledSentence(name: string, settlement: Pick<Settlement, "amount" | "direction" | "currency">, after: Pick<Balance, "balance" | "currency">): string {
  const paid = moneyText(settlement.amount, settlement.currency);
  const done = settlement.direction === "in" ? `${name} paid you back ${paid}.` : `You paid ${name} back ${paid}.`;
  if (isSettled(after.balance)) return `${done} It's settled.`;
  const left = moneyText(Math.abs(after.balance), after.currency);
  return after.balance > 0 ? `${done} ${left} still to come.` : `${done} ${left} still to pay.`;
}

/** The month's three figures from the first currency's totals (rupees when there are none). */
export function monthFigures(summary: Pick<MoneySummary, "totals">): { label: string; text: string }[] {
  const first = summary.totals[0];
  const currency = first?.currency ?? "inr";
  return (["spent", "saved", "lent"] as const).map((key) => ({ label: moneyTexts.figures[key], text: moneyText(first?.[key] ?? 0, currency) }));
}

/** "₹4,200 spent this month, in 12 spends." — `period` as running text ("this month", "last week"). */
export function monthSentence(summary: Pick<MoneySummary, "totals">, period: string): string {
  const first = summary.totals[0];
  if (!first || first.spends <= 0) return `Nothing spent yet ${period}.`;
  return `${moneyText(first.spent, first.currency)} spent ${period}, in ${first.spends} ${first.spends === 1 ? "spend" : "spends"}.`;
}

/** A typed part of a balance, rounded to cents; null when it is no amount or more than is owed. */
export function partAmount(text: string, balance: number): number | null {
  const cleaned = text.replace(/[₹,\s]/g, "");
  if (cleaned === "" || !/^[+-]?(\d+\.?\d*|\.\d+)$/.test(cleaned)) return null;
  const value = Number(cleaned);
  if (!Number.isFinite(value) || value <= 0 || value > Math.abs(balance) + MONEY.SETTLED_BELOW) return null;
  return Math.round(value * 100) / 100;
}

export function useMoneySummary(time = "this_month"): { data: MoneySummary | undefined; status: QueryStatus; retry(): void } {
  const { api } = useAppCore();
  const zone = useTimeZone();
  const signedIn = useSession() === "signed_in";
  const query = useQuery({
    queryKey: queryKeys.moneySummary(time, zone),
    queryFn: () => api.money({ time, tz: zone }),
    enabled: signedIn,
  });
  return { data: query.data, status: queryStatus(query), retry: () => void query.refetch() };
}

export function useBalances(personId: string | null = null): { data: Balance[] | undefined; status: QueryStatus; retry(): void } {
  const { api } = useAppCore();
  const query = useQuery({
    queryKey: queryKeys.moneyPeople(personId ?? "all"),
    queryFn: async () => (await api.moneyPeople(personId ? { person_id: personId } : {})).people,
  });
  return { data: query.data, status: queryStatus(query), retry: () => void query.refetch() };
}

export interface SettleTarget {
  personId: string;
  name: string;
  currency: string;
  /** Without it, the whole balance. */
  amount?: number;
}

export function moneyWarning(error: unknown): string {
  if (error instanceof NetworkError) return moneyTexts.warnings.network;
  if (error instanceof ApiError && (error.code === "nothing_owed" || error.code === "more_than_owed")) return moneyTexts.warnings[error.code];
  return moneyTexts.warnings.failed;
}

type MoneyCore = Pick<AppCore, "api" | "queryClient" | "toasts" | "clock">;

/** Settles with a person; a success toast offers the undo. Answers whether it went through. */
export async function settle(core: MoneyCore, target: SettleTarget): Promise<boolean> {
  const stale = () => void core.queryClient.invalidateQueries({ queryKey: queryKeys.money() });
  const warn = (error: unknown) => core.toasts.push({ tone: "warning", text: moneyWarning(error), durationMs: TIMING.NOTICE_TOAST_MS });
  try {
    const answer = await core.api.settle({
      id: uuidv7(core.clock),
      person_id: target.personId,
      currency: target.currency as never,
      ...(target.amount !== undefined ? { amount: target.amount } : {}),
    });
    stale();
    const settlement = answer.settlement;
    const text = settlement ? settledSentence(target.name, settlement, answer.balance) : balanceSentence(target.name, answer.balance.balance, answer.balance.currency);
    undoToast(
      core.toasts,
      { tone: "success", text, durationMs: VOICE_LIMITS.UNDO_TOAST_MS },
      settlement
        ? () =>
            core.api.unsettle(settlement.id).then(stale, (error: unknown) => {
              warn(error);
              stale();
            })
        : undefined,
    );
    return true;
  } catch (error) {
    warn(error);
    stale();
    return false;
  }
}
