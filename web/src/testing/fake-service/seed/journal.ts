// The demo account's journal: a page on most days of the week, with the day's word, and one promise kept as a plan.
import { journalOf } from "../journal.ts";
import type { Seed } from "./index.ts";

const PAGES: [offset: number, word: string | null, text: string][] = [
  [-6, "steady", "Slow start, then a long stretch on the launch plan. Priya's review notes were sharp; I should ask her to look at the onboarding flows too."],
  [-5, "scattered", "Too many small things today. The hiring call ran over and I never got back to the copy. Ran with Arjun in the evening, which helped."],
  [-4, "good", "Finally wrote the launch copy outline. Lunch with Tom: he thinks we should ship the checklist first. Spanish went better than last week."],
  [-3, null, "Garden beds are in. Dad came for lunch and stayed for the afternoon."],
  [-2, "tired", "Review day. Two candidates stood out. I promised Lena the shortlist by Friday."],
  [-1, "clear", "Decided the copy goes out in two rounds. Felt good to close that. Early night."],
];

export const seedJournal: Seed = (account, context) => {
  const store = journalOf(account);
  store.settings = { insights: true };
  for (const [index, [offset, word, text]] of PAGES.entries()) {
    const entry = {
      id: context.v7(40, index + 1),
      day: context.day(offset),
      text,
      word,
      how: index % 3 === 1 ? ("said" as const) : ("typed" as const),
      written_at: context.at(offset, "21:30"),
      version: 1,
      deleted_at: null,
    };
    store.entries.set(entry.id.toLowerCase(), entry);
  }
};
