// The demo account's meetings: every meeting block of the week that has ended was captured, with who spoke, what
// was said, the brief written from it, the action items it found (some still to check, some answered) and the
// marks made while it ran. Meeting capture is on and agreed to.
import { meetingsOf, newMeetingRow, type MeetingRow } from "../meetings.ts";
import { stamp, type AccountState } from "../state.ts";
import { logsOf } from "../voice-logs.ts";
import type { SeedContext } from "./context.ts";
import type { Seed } from "./index.ts";

interface Script {
  lines: [speaker: string, text: string][];
  summary: string;
  /** Indexes of the lines each decision rests on. */
  decisions: [text: string, lines: number[]][];
  actions: [text: string, owner: string | null, mine: boolean, line: number][];
  marks: [kind: "highlight" | "decision" | "task", line: number][];
  /** What the user wrote while it ran. */
  note?: string;
}

const CREW: Script[] = [
  {
    lines: [
      ["Priya Raman", "Morning. The launch checklist is mostly green, two items left on onboarding."],
      ["You", "Which two? I thought the welcome screens were done."],
      ["Priya Raman", "The welcome screens are. The empty states and the first-week email are not."],
      ["Tom Becker", "I can take the email copy if someone gives me the figures from the beta."],
      ["You", "I'll send you the beta figures today."],
      ["Lena Ortiz", "Can we ship the checklist first and the email a week later?"],
      ["Priya Raman", "That works for me. The email is not blocking anyone."],
      ["You", "Then we ship the checklist on Monday and the email the week after."],
    ],
    summary: "The launch checklist ships on Monday; the first-week email follows a week later. Tom writes the email copy from the beta figures.",
    decisions: [["Ship the checklist on Monday, the first-week email a week later", [5, 7]]],
    actions: [
      ["Send Tom the beta figures", "You", true, 4],
      ["Write the first-week email copy", "Tom Becker", false, 3],
      ["Finish the onboarding empty states", "Priya Raman", false, 2],
    ],
    marks: [["decision", 7], ["task", 4]],
    note: "Beta figures to Tom before lunch.",
  },
  {
    lines: [
      ["Tom Becker", "Quick one today. The pricing page review moved to Thursday."],
      ["Lena Ortiz", "I looked at the onboarding numbers: people drop at the calendar step."],
      ["You", "How many?"],
      ["Lena Ortiz", "About a third of those who reach it."],
      ["Priya Raman", "We could make connecting the calendar a later step, after the first day."],
      ["You", "Let's try that in the next build and compare."],
    ],
    summary: "A third of new users stop at the calendar step; the next build moves it after the first day to compare.",
    decisions: [["Move the calendar step after the first day in the next build", [4, 5]]],
    actions: [
      ["Move the calendar step after the first day", "Priya Raman", false, 4],
      ["Compare drop-off before and after the change", "You", true, 5],
    ],
    marks: [["highlight", 3]],
  },
];

const ONE_TO_ONE: Script = {
  lines: [
    ["You", "How is the hiring going from your side?"],
    ["Lena Ortiz", "Two candidates stand out. I'd like you to meet both before Friday."],
    ["You", "I can do Thursday afternoon."],
    ["Lena Ortiz", "Good. I'll also need the shortlist written up for the team."],
    ["You", "I'll have the shortlist to you by Friday."],
  ],
  summary: "Two candidates stand out; both meet you on Thursday afternoon, and the written shortlist goes to Lena by Friday.",
  decisions: [["Meet both candidates on Thursday afternoon", [1, 2]]],
  actions: [["Send Lena the shortlist", "You", true, 4]],
  marks: [["task", 4]],
};

function captured(account: AccountState, context: SeedContext, n: number, block: { id: string; title: string | null; start_at: string; end_at: string; people_ids: string[] }, script: Script, answered: boolean): MeetingRow {
  const start = Date.parse(block.start_at);
  const end = Date.parse(block.end_at);
  const step = Math.floor((end - start) / (script.lines.length + 1));
  const lineId = (index: number) => context.v7(100 + n, index + 1);
  const row = newMeetingRow(context.v7(70, n), { source: "desktop", platform: "zoom", title: block.title, started_at: block.start_at, ended_at: block.end_at, language: "en" }, block.start_at);
  row.people_ids = [...block.people_ids];
  row.transcript = script.lines.map(([speaker, text], index) => ({
    id: lineId(index),
    seq: index + 1,
    speaker,
    text,
    text_latin: null,
    started_at: new Date(start + step * (index + 1)).toISOString(),
    ended_at: new Date(start + step * (index + 1) + Math.min(step, 20_000)).toISOString(),
    track: "caption",
    own: speaker === "You",
    twin: null,
  }));
  row.speakers = [...new Set(script.lines.map(([speaker]) => speaker))];
  row.brief_status = "ready";
  row.summary = script.summary;
  row.decisions = script.decisions.length;
  row.brief = {
    version: 1,
    summary: script.summary,
    summary_line_ids: [lineId(0), lineId(script.lines.length - 1)],
    decisions: script.decisions.map(([text, lines]) => ({ text, line_ids: lines.map(lineId) })),
    written_at: new Date(end + 2 * 60_000).toISOString(),
    unread_lines: 0,
  };
  // The newest meetings still have their items to check; older ones were answered.
  row.actions = script.actions.map(([text, owner, mine, line], index) => ({
    id: context.uuid(200 + n, index + 1),
    text,
    owner_name: owner,
    mine,
    due: null,
    line_ids: [lineId(line)],
    status: answered ? (mine ? "accepted" : "dismissed") : "proposed",
    assignee_person_id: null,
    assignee_name: null,
    plan_item_id: null,
    answered,
    version: 1,
  }));
  row.actions_open = answered ? 0 : row.actions.length;
  row.marks = script.marks.map(([kind, line], index) => ({ id: context.v7(300 + n, index + 1), kind, line_id: lineId(line), at: String(row.transcript[line]!.started_at) }));
  row.note = script.note ?? null;
  row.log = { type: "meeting", area_key: "work", people_ids: [...block.people_ids], start_at: block.start_at, end_at: block.end_at, block_id: block.id };
  row.version = 1;
  row.created_at = row.updated_at = new Date(end).toISOString();
  return stamp(account, row);
}

export const seedMeetings: Seed = (account, context) => {
  const store = meetingsOf(account);
  store.settings = { ...store.settings, on: true, agreed_at: context.at(-30, "09:00") };
  // A meeting still going on has no brief yet.
  const running = logsOf(account).running;
  const ended = [...account.blocks.values()]
    .filter((block) => block.type === "meeting" && block.deleted_at === null && Date.parse(block.end_at) <= context.now && !running.has(block.id.toLowerCase()))
    .sort((a, b) => b.start_at.localeCompare(a.start_at));
  let crew = 0;
  for (const [index, block] of ended.entries()) {
    const script = block.title === "Design crew sync" ? CREW[crew++ % CREW.length]! : ONE_TO_ONE;
    const row = captured(account, context, index + 1, block, script, index >= 2);
    store.byId.set(row.id.toLowerCase(), row);
  }
};
