// The demo account's You: a line about itself, its city and working hours, and two goals in its own words.
import { youOf } from "../you.ts";
import type { Seed } from "./index.ts";

export const seedYou: Seed = (account, context) => {
  const store = youOf(account);
  store.profile = { name: account.user.name, line: "Product designer. Runs on Sundays, learns Spanish on weekdays.", photo: null };
  store.about = { city: "Lisbon", working_hours: { start: "09:00", end: "17:30", days: [1, 2, 3, 4, 5] }, languages: ["en", "es"] };
  for (const [index, words] of ["Run twice a week", "Write a journal page most evenings"].entries()) {
    const goal = { id: context.uuid(60, index + 1), words, removed: false };
    store.goals.set(goal.id.toLowerCase(), goal);
  }
};
