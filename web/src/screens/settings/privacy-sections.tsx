// Privacy with the journal and data rows, and those two groups of rows on their own (the narrow window's pages).
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { exportLeftOutLines } from "../../client/record-utils.ts";
import { useAppCore, useSession, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { dayOf } from "../../lib/time.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { downloadExport, EXPORT_COPY, type ExportKind } from "./export.ts";
import { SETTINGS_COPY } from "../../services/settings/patches.ts";
import { useJournalSettings } from "../../services/journal/hooks.ts";
import { LinkRow, Row, RowGroup, SettingsBlock, SwitchRow } from "./rows.tsx";

function JournalRows() {
  const core = useAppCore();
  const { settings } = useJournalSettings();
  return (
    <RowGroup label="Journal">
      <LinkRow to="/journal" title="Your journal" sub="Today's page and the earlier ones" />
      <SwitchRow
        title="Use my journal"
        checked={settings?.insights === true}
        disabled={!settings}
        onChange={async (on) => {
          try {
            const { settings: answer } = await core.api.setJournalSettings({ insights: on });
            core.queryClient.setQueryData(queryKeys.journalSettings(), answer);
          } catch {
            core.toasts.push({ tone: "danger", text: SETTINGS_COPY.notSaved, durationMs: TIMING.NOTICE_TOAST_MS });
          }
        }}
      />
    </RowGroup>
  );
}

function DataRows() {
  const core = useAppCore();
  const zone = useTimeZone();
  const signedIn = useSession() === "signed_in";
  const [busy, setBusy] = useState<ExportKind | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const exportSwitches = useQuery({ queryKey: queryKeys.exportSwitches(), queryFn: () => core.api.exportSwitches(), enabled: signedIn });
  const consent = useQuery({ queryKey: queryKeys.me(), queryFn: () => core.api.me(), enabled: signedIn }).data?.ai_consent.current;
  const download = async (kind: ExportKind) => {
    setBusy(kind);
    setProblem(null);
    const outcome = await downloadExport(core, kind, dayOf(core.now(), zone));
    setBusy(null);
    if ("failed" in outcome) setProblem(outcome.failed);
    else if ("saved" in outcome) core.toasts.push({ tone: "success", text: EXPORT_COPY.saved(outcome.saved), durationMs: TIMING.NOTICE_TOAST_MS });
  };
  const inAi = async (which: "medicines" | "body", on: boolean) => {
    try {
      await (which === "medicines" ? core.api.patchMedSettings({ in_ai_and_exports: on }) : core.api.patchBodySettings({ in_ai_and_exports: on }));
    } catch {
      core.toasts.push({ tone: "danger", text: SETTINGS_COPY.notSaved, durationMs: TIMING.NOTICE_TOAST_MS });
    }
    void core.queryClient.invalidateQueries({ queryKey: queryKeys.exportSwitches() });
  };
  const switches = exportSwitches.data;
  const leftOut = switches ? exportLeftOutLines(switches) : [];
  return (
    <RowGroup label="Your data">
      <LinkRow to="/journal" search={{ export: true }} title="Journal as a document" />
      <LinkRow to="/timesheet" title="Timesheet" />
      <Row
        title="Everything (one file)"
        sub={busy === "json" ? "Downloading…" : "Your full backup, a large file to keep or to leave QUV. For your hours, use Timesheet."}
        end={
          <Button size="sm" busy={busy === "json"} onClick={() => void download("json")}>
            Download
          </Button>
        }
      />
      {switches?.medicines.has && (
        <SwitchRow title="Medicines in AI and exports" checked={switches.medicines.on} onChange={(on) => void inAi("medicines", on)} />
      )}
      {switches?.body.has && <SwitchRow title="Body data in AI and exports" checked={switches.body.on} onChange={(on) => void inAi("body", on)} />}
      {leftOut.length > 0 && (
        <div className="set-note small muted" role="note" aria-label="Left out of exports">
          {leftOut.map((line) => (
            <p key={line}>{line}</p>
          ))}
        </div>
      )}
      <Row
        title="Timeline (CSV)"
        sub={busy === "csv" ? "Downloading…" : "Every block of every day, as a spreadsheet"}
        end={
          <Button size="sm" busy={busy === "csv"} onClick={() => void download("csv")}>
            Download
          </Button>
        }
      />
      <LinkRow
        to="/settings/account"
        title="Sending logs to OpenAI"
        sub={consent ? "Agreed: your logs are read as you say them" : "Not agreed: logs wait until you agree"}
      />
      <LinkRow to="/settings/account" title="Delete your account" sub="In Account, with a code sent to your email" />
      {problem && (
        <p role="alert" className="small">
          {problem}
        </p>
      )}
    </RowGroup>
  );
}

export function PrivacySection() {
  return (
    <SettingsBlock title="Privacy">
      <JournalRows />
      <RowGroup>
        <LinkRow to="/settings/tracking" title="Private apps" sub="Banking, passwords and the apps you add are never read" value="Edit" />
        <LinkRow to="/settings/account" title="Delete my account" sub="Everything, from every device" value="Delete…" />
      </RowGroup>
      <DataRows />
    </SettingsBlock>
  );
}

export function JournalSection() {
  return (
    <SettingsBlock title="Journal">
      <JournalRows />
    </SettingsBlock>
  );
}

export function DataSection() {
  return (
    <SettingsBlock title="Your data">
      <DataRows />
    </SettingsBlock>
  );
}
