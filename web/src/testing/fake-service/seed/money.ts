// The demo account's money: the week's spends (coffee, lunches, groceries, a lesson), what it kept, a dinner paid
// for Tom that he still owes, and money borrowed from Priya of which part was paid back.
import { moneyOf, type MoneyEntry } from "../money.ts";
import { catalogueIds } from "./catalogue.ts";
import type { Seed } from "./index.ts";

export const seedMoney: Seed = (account, context) => {
  const { person } = catalogueIds(context);
  const store = moneyOf(account);
  let n = 0;
  const entry = (offset: number, clock: string, flow: MoneyEntry["flow"], value: number, title: string, personId: string | null = null) => {
    const row: MoneyEntry = { id: context.uuid(120, ++n), at: context.at(offset, clock), title, flow, value, currency: "inr", person_id: personId };
    if (Date.parse(row.at) <= context.now) store.entries.set(row.id.toLowerCase(), row);
  };
  for (let offset = -6; offset <= 0; offset += 1) entry(offset, "08:45", "spent", 180, "Coffee");
  entry(-5, "13:30", "spent", 420, "Lunch with Tom", person.tom);
  entry(-4, "18:10", "spent", 2_350, "Groceries");
  entry(-3, "12:45", "spent", 960, "Lunch with Dad", person.dad);
  entry(-2, "20:00", "spent", 1_200, "Spanish lesson");
  entry(-2, "21:00", "lent", 1_400, "Dinner, paid for Tom", person.tom);
  entry(-6, "19:00", "borrowed", 800, "Concert tickets from Priya", person.priya);
  entry(-1, "09:00", "saved", 5_000, "Put aside for the trip");
  entry(0, "13:20", "spent", 380, "Lunch");
  store.settlements.set(context.v7(121, 1).toLowerCase(), {
    id: context.v7(121, 1),
    person_id: person.priya,
    currency: "inr",
    amount: 500,
    direction: "out",
    at: context.at(-3, "10:00"),
    created_at: context.at(-3, "10:00"),
  });
};
