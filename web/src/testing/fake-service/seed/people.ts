// The demo account on QUV with the people it works and runs with: connections (one still asking), what they say they
// are doing, and the design crew shared as a group with a goal.
import { connectOf, shareGroup, type Link } from "../connect.ts";
import { catalogueIds } from "./catalogue.ts";
import type { Seed } from "./index.ts";

export const seedPeople: Seed = (account, context) => {
  const ids = catalogueIds(context);
  const store = connectOf(account);
  store.me = { on: true, find_me: true, auto_start: true, name: account.user.name, identifiers: [] };
  const link = (n: number, name: string, email: string, personId: string | null, state: Link["state"], line: string | null): Link => ({
    id: context.uuid(50, n),
    state,
    via: "email",
    name,
    email,
    person_id: personId,
    same_person: null,
    requested_at: context.at(-20, "10:00"),
    connected_at: state === "connected" ? context.at(-19, "09:00") : null,
    line,
    photo: null,
  });
  for (const entry of [
    link(1, "Priya Raman", "priya@quv.example", ids.person.priya, "connected", "Colleague"),
    link(2, "Tom Becker", "tom@quv.example", ids.person.tom, "connected", "Colleague"),
    link(3, "Arjun Mehta", "arjun@quv.example", ids.person.arjun, "connected", "Friend"),
    link(4, "Lena Ortiz", "lena@quv.example", ids.person.lena, "incoming", null),
  ]) {
    store.links.set(entry.id.toLowerCase(), entry);
  }
  store.statuses.set(context.uuid(50, 1), { word: "In a meeting", until: context.at(0, "23:00"), kind: "meeting" });
  store.statuses.set(context.uuid(50, 3), { word: "Out for a run", until: null, kind: "personal" });
  const shared = shareGroup(account, ids.group.design, context.uuid(51, 1));
  if (shared) {
    for (const member of shared.members) if (!member.me) member.state = "joined";
    shared.goal = { words: "review the launch together", times: 2, per: "week", so_far: 1, set_by: account.user.name };
    shared.week_ms = 90 * 60_000;
  }
};
