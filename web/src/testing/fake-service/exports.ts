// Downloads: the account's backup as JSON, its blocks as CSV, a week's timesheet as CSV and a meeting's transcript
// as text, each with the file name the service gives in its content disposition.
import type { ApiMethodName } from "../../client/api/table.ts";
import { fullOf, meetingsOf } from "./meetings.ts";
import type { Handler } from "./service.ts";
import { notFound, type AccountState } from "./state.ts";

const csvField = (value: unknown) => {
  const text = value === null || value === undefined ? "" : String(value);
  return /[",\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
};
const csv = (rows: unknown[][]) => rows.map((row) => row.map(csvField).join(",")).join("\n") + "\n";

const attachment = (name: string) => ({ "content-disposition": `attachment; filename="${name}"` });
const dayOf = (iso: string) => iso.slice(0, 10);

function live<T extends { deleted_at: string | null }>(records: Iterable<T>): T[] {
  return [...records].filter((record) => record.deleted_at === null);
}

function backup(account: AccountState, now: string) {
  const catalogue = Object.fromEntries([...account.catalogue.entries()].map(([kind, rows]) => [kind, [...rows.values()]]));
  return {
    exported_at: now,
    user: account.user,
    settings: account.settings,
    switches: account.switches,
    ...catalogue,
    blocks: live(account.blocks.values()),
    plan_items: live(account.planItems.values()),
    moments: live(account.moments.values()),
    meetings: [...meetingsOf(account).byId.values()].filter((row) => row.deleted_at === null).map(fullOf),
  };
}

export const exportHandlers: Partial<Record<ApiMethodName, Handler>> = {
  downloadExport: (_request, account, service) => ({
    status: 200,
    text: JSON.stringify(backup(account, service.isoNow()), null, 2),
    contentType: "application/json",
    headers: attachment(`quv-export-${dayOf(service.isoNow())}.json`),
  }),
  downloadBlocksCsv: (_request, account, service) => ({
    status: 200,
    text: csv([
      ["id", "start_at", "end_at", "type", "title", "project_id", "people_ids"],
      ...live(account.blocks.values())
        .sort((a, b) => a.start_at.localeCompare(b.start_at))
        .map((block) => [block.id, block.start_at, block.end_at, block.type, block.title, block.project_id, block.people_ids.join(" ")]),
    ]),
    contentType: "text/csv; charset=utf-8",
    headers: attachment(`quv-blocks-${dayOf(service.isoNow())}.csv`),
  }),
  downloadMeetingExport: (request, account) => {
    const row = meetingsOf(account).byId.get(request.params.id!.toLowerCase());
    if (!row || row.deleted_at !== null) return notFound("meeting");
    const lines = [...row.transcript].sort((a, b) => Number(a.seq) - Number(b.seq)).map((line) => `${String(line.speaker)}: ${String(line.text)}`);
    return {
      status: 200,
      text: [`# ${String(row.title ?? "Meeting")}`, "", ...lines, ""].join("\n"),
      contentType: "text/markdown; charset=utf-8",
      headers: attachment(`meeting-${dayOf(row.started_at)}.md`),
    };
  },
};
