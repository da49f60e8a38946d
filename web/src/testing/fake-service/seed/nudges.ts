// The demo account's nudges: the week's, each answered, and one still open from the last hour, asking what is going
// on. The answers the desktop sends are kept apart, in order, for tests to read: the seed adds none to them.
import { nudgesOf } from "../nudges.ts";
import type { Seed } from "./index.ts";

export const seedNudges: Seed = (account, context) => {
  const store = nudgesOf(account);
  const hour = 3_600_000;
  const nudge = (n: number, rule: string, title: string, body: string, actions: [string, string, boolean][], created: string, status: "answered" | "sent") => {
    const row = {
      id: context.v7(140, n),
      rule_key: rule,
      block_id: null,
      title,
      body,
      actions: actions.map(([id, label, opens]) => ({ id, label, opens_app: opens })),
      status,
      created_at: created,
      expires_at: new Date(Date.parse(created) + hour).toISOString(),
    };
    store.byId.set(row.id.toLowerCase(), { nudge: row, nudgeToken: `demo-nudge-token-${String(n).padStart(6, "0")}` });
    return row;
  };
  const overAnswers: [string, string, boolean][] = [["log", "Log it", true], ["later", "Later", false]];
  for (const [n, offset] of [[1, -3], [2, -2], [3, -1]] as const) {
    nudge(n, "N-meet-over", "Design crew sync ended", "Anything to note from it?", overAnswers, context.at(offset, "11:01"), "answered");
  }
  const open = new Date(Math.max(Date.parse(context.at(0, "00:00")), context.now - 10 * 60_000)).toISOString();
  nudge(4, "N-gap", "What are you doing?", "Nothing was logged for an hour.", [["switched", "Switched task", true], ["same", "Still the same", false]], open, "sent");
};
