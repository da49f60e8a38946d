// Money read from the account's logs: what was spent, kept, lent and borrowed, the summary of a time (totals by
// currency, spending by day, the items), the balance with each person, and settling a balance (all of it or a part)
// with its undo. A settlement is kept under its device-made id, so a resent one settles once.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Handler } from "./service.ts";
import { areaOf, failure, notFound, ok, type AccountState } from "./state.ts";
import { addDays, dayIn, mondayOf } from "./zones.ts";

export interface MoneyEntry {
  id: string;
  at: string;
  title: string | null;
  flow: "spent" | "saved" | "lent" | "borrowed";
  value: number;
  currency: string;
  person_id: string | null;
}

export interface SettlementRow {
  id: string;
  person_id: string;
  currency: string;
  amount: number;
  direction: "in" | "out";
  at: string;
  created_at: string | null;
}

export interface MoneyStore {
  entries: Map<string, MoneyEntry>;
  settlements: Map<string, SettlementRow>;
}

export function moneyOf(account: AccountState): MoneyStore {
  return areaOf(account, "money", () => ({ entries: new Map(), settlements: new Map() }));
}

const SETTLED_BELOW = 0.005;
const cents = (value: number) => Math.round(value * 100) / 100;

/** The days [from, to] a time names, in the account's zone. */
function daysOf(time: string, today: string): [string, string] {
  const monthStart = (day: string) => `${day.slice(0, 7)}-01`;
  const monthEnd = (start: string) => addDays(monthStart(addDays(start, 32)), -1);
  switch (time) {
    case "today":
      return [today, today];
    case "yesterday":
      return [addDays(today, -1), addDays(today, -1)];
    case "this_week":
      return [mondayOf(today), addDays(mondayOf(today), 6)];
    case "last_week":
      return [addDays(mondayOf(today), -7), addDays(mondayOf(today), -1)];
    case "last_month": {
      const start = monthStart(addDays(monthStart(today), -1));
      return [start, monthEnd(start)];
    }
    case "this_month":
      return [monthStart(today), monthEnd(monthStart(today))];
    default:
      // "YYYY-MM"
      return [`${time}-01`, monthEnd(`${time}-01`)];
  }
}

function summary(account: AccountState, time: string, zone: string, now: number) {
  const [from, to] = daysOf(time, dayIn(zone, now));
  const entries = [...moneyOf(account).entries.values()]
    .filter((entry) => {
      const day = dayIn(zone, Date.parse(entry.at));
      return day >= from && day <= to;
    })
    .sort((a, b) => b.at.localeCompare(a.at));
  const totals = new Map<string, { currency: string; spent: number; saved: number; lent: number; borrowed: number; spends: number }>();
  const days = new Map<string, number>();
  for (const entry of entries) {
    const total = totals.get(entry.currency) ?? { currency: entry.currency, spent: 0, saved: 0, lent: 0, borrowed: 0, spends: 0 };
    total[entry.flow] = cents(total[entry.flow] + entry.value);
    if (entry.flow === "spent") {
      total.spends += 1;
      const day = dayIn(zone, Date.parse(entry.at));
      days.set(day, cents((days.get(day) ?? 0) + entry.value));
    }
    totals.set(entry.currency, total);
  }
  return {
    time,
    from,
    to,
    time_zone: zone,
    totals: [...totals.values()].sort((a, b) => b.spent - a.spent),
    days: [...days].sort((a, b) => a[0].localeCompare(b[0])).map(([date, spent]) => ({ date, spent })),
    items: entries.map((entry) => ({ kind: "log", id: entry.id, at: entry.at, title: entry.title, type: null, value: entry.value, currency: entry.currency, flow: entry.flow, person_id: entry.person_id })),
  };
}

/** The balance with a person in a currency: above zero they owe the account, below it the account owes them. */
function balanceOf(account: AccountState, personId: string, currency: string) {
  const store = moneyOf(account);
  const same = (row: { person_id: string | null; currency: string }) => row.person_id?.toLowerCase() === personId.toLowerCase() && row.currency === currency;
  const entries = [...store.entries.values()].filter(same).sort((a, b) => a.at.localeCompare(b.at));
  const settlements = [...store.settlements.values()].filter(same).sort((a, b) => b.at.localeCompare(a.at));
  const sum = (list: { value?: number; amount?: number }[]) => cents(list.reduce((total, row) => total + (row.value ?? row.amount ?? 0), 0));
  const lent = sum(entries.filter((entry) => entry.flow === "lent"));
  const borrowed = sum(entries.filter((entry) => entry.flow === "borrowed"));
  const settledIn = sum(settlements.filter((row) => row.direction === "in"));
  const settledOut = sum(settlements.filter((row) => row.direction === "out"));
  const loans = entries.filter((entry) => entry.flow === "lent" || entry.flow === "borrowed");
  return {
    person_id: personId,
    currency,
    balance: cents(lent - borrowed - settledIn + settledOut),
    lent,
    borrowed,
    settled_in: settledIn,
    settled_out: settledOut,
    since: loans[0]?.at ?? null,
    last_at: [...loans.map((entry) => entry.at), ...settlements.map((row) => row.at)].sort().at(-1) ?? null,
    loans: loans.length,
    settlements: settlements.slice(0, 10),
  };
}

function balances(account: AccountState, personId: string | undefined) {
  const store = moneyOf(account);
  const pairs = new Map<string, [string, string]>();
  for (const entry of store.entries.values()) {
    if (entry.person_id && (entry.flow === "lent" || entry.flow === "borrowed")) pairs.set(`${entry.person_id.toLowerCase()} ${entry.currency}`, [entry.person_id, entry.currency]);
  }
  return [...pairs.values()]
    .filter(([person]) => !personId || person.toLowerCase() === personId.toLowerCase())
    .map(([person, currency]) => balanceOf(account, person, currency));
}

export const moneyHandlers: Partial<Record<ApiMethodName, Handler>> = {
  money: (request, account, service) => {
    const query = request.query as { time?: string; tz?: string };
    return ok(summary(account, query.time ?? "this_month", query.tz ?? account.user.time_zone, service.now()));
  },
  moneyPeople: (request, account) => ok({ people: balances(account, (request.query as { person_id?: string }).person_id) }),
  settle: (request, account, service) => {
    const body = request.body as { id: string; person_id: string; currency?: string; amount?: number; at?: string };
    const store = moneyOf(account);
    const known = store.settlements.get(body.id.toLowerCase());
    if (known) return ok({ settlement: known, balance: balanceOf(account, known.person_id, known.currency) });
    const currency = body.currency ?? "inr";
    const before = balanceOf(account, body.person_id, currency);
    const owed = Math.abs(before.balance);
    if (owed < SETTLED_BELOW) return failure(409, "nothing_owed", "Nothing is owed.", { balance: before });
    if (body.amount !== undefined && body.amount > owed + SETTLED_BELOW) return failure(409, "more_than_owed", "That is more than is owed.", { balance: before });
    const settlement: SettlementRow = {
      id: body.id,
      person_id: body.person_id,
      currency,
      amount: cents(body.amount ?? owed),
      direction: before.balance > 0 ? "in" : "out",
      at: body.at ?? service.isoNow(),
      created_at: service.isoNow(),
    };
    store.settlements.set(settlement.id.toLowerCase(), settlement);
    return ok({ settlement, balance: balanceOf(account, settlement.person_id, currency) });
  },
  unsettle: (request, account) => {
    const store = moneyOf(account);
    const settlement = store.settlements.get(String(request.params.id).toLowerCase());
    if (!settlement) return notFound("settlement");
    store.settlements.delete(settlement.id.toLowerCase());
    return ok({ balance: balanceOf(account, settlement.person_id, settlement.currency) });
  },
};
