// Tracking: pausing and resuming every device of the account.
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { SayChangeButton } from "../../kit/log-entry.tsx";
import { clockTime, dayOf, shortDayLabel } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { useAccountSettings } from "../../services/settings/hooks.ts";
import { patchSettings } from "../../services/settings/patches.ts";
import { LoadFailed, Loading, RowGroup, SettingsBlock, SwitchRow } from "./rows.tsx";

export function TrackingSection({ wide }: { wide: boolean }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const { settings, error, retry } = useAccountSettings();
  const title = wide ? "On this computer" : "Tracking";
  const sub = wide ? "What this PC records under your logs. Window titles never leave it." : "What QUV records, and pausing it everywhere.";
  if (error && !settings) return <LoadFailed error={error} retry={retry} />;
  if (!settings) return <Loading label={title} />;
  const { paused, changed_at: changedAt } = settings.tracking;
  let heading = "On for every device";
  if (paused) {
    if (!changedAt) heading = "Paused on every device";
    else {
      const at = Date.parse(changedAt);
      const when = dayOf(at, zone) === dayOf(core.now(), zone) ? clockTime(at, zone) : shortDayLabel(dayOf(at, zone));
      heading = `Paused on every device since ${when}`;
    }
  }
  return (
    <SettingsBlock title={title} sub={sub}>
      <RowGroup>
        <SwitchRow
          title={heading}
          sub={paused ? "Nothing is recorded until you resume. Voice and typed logs still work." : "Your laptop and phone record which apps you use. Titles never leave them."}
          checked={!paused}
          onChange={async (on) => {
            if (await patchSettings(core, { tracking: { paused: !on } }))
              core.toasts.push({ tone: "info", text: on ? "Tracking resumed" : "Tracking paused on every device", durationMs: TIMING.NOTICE_TOAST_MS });
          }}
        />
      </RowGroup>
      <p className="small muted">Each computer and phone keeps its own never-tracked and private apps.</p>
      <SayChangeButton example="pause tracking for an hour" />
    </SettingsBlock>
  );
}
