// The narrow layout's list of every setting, each row with its value where there is one.
import { Link } from "@tanstack/react-router";
import { useAppCore, useMe } from "../../core/context.tsx";
import { Icon } from "../../kit/icons.tsx";
import { Page } from "../../kit/page.tsx";
import { useStore } from "../../lib/store.ts";
import { connectionsOn } from "../../services/connections/model.ts";
import { useConnectionsModel, useDevices } from "../../services/connections/use-connections.ts";
import { useJournalSettings } from "../../services/journal/hooks.ts";
import { useAccountSettings, useQuickLogShortcut, useRulesCount, useSettingsRhythm, useSwitches } from "../../services/settings/hooks.ts";
import { SETTINGS_COPY } from "../../services/settings/patches.ts";
import { acceleratorKeys } from "../../services/settings/shortcuts.ts";
import { useConnectMe } from "../../services/people/connections.ts";
import { countedNames } from "./count-sections.tsx";
import { LaunchAtLoginRow } from "./general-section.tsx";
import { lookWord } from "./look-section.tsx";
import { BuildLine, LinkRow, RowGroup, useSeesTesting } from "./rows.tsx";

export function ListPage() {
  const core = useAppCore();
  const me = useMe().data;
  const prefs = useStore(core.prefs, (state) => state);
  const { settings } = useAccountSettings();
  const { switches } = useSwitches();
  const devices = useDevices().data;
  const rules = useRulesCount().data;
  const journal = useJournalSettings().settings;
  const { rhythm } = useSettingsRhythm();
  const model = useConnectionsModel();
  const on = connectionsOn(model.views);
  const shortcut = useQuickLogShortcut();
  const { tester, admin } = useSeesTesting();
  const people = useConnectMe().data;
  const email = me?.user.email ?? "";
  const liveDevices = devices?.filter((device) => !device.revoked_at).length;
  const counted = switches ? countedNames(switches) : null;

  return (
    <Page title={SETTINGS_COPY.title} back={{ to: "/you", label: "You", crumb: "You" }} id="settings">
      <Link to="/settings/$section" params={{ section: "account" }} className="set-account press">
        <span className="set-face" aria-hidden="true">
          {(me?.user.name || email).charAt(0).toUpperCase()}
        </span>
        <span className="set-row__text">
          <span className="set-row__title">Account</span>
          <span className="set-row__sub small muted">{email}</span>
        </span>
        <Icon name="chevronRight" size={16} />
      </Link>
      <RowGroup label="Devices and apps">
        <LinkRow to="/settings/general" title="General" sub="Sounds, start at login, language, your number" />
        <LinkRow to="/settings/devices" title="Your devices" value={liveDevices === undefined ? null : `${liveDevices} ${liveDevices === 1 ? "device" : "devices"}`} />
        <LinkRow
          to="/settings/tracking"
          title="Tracking"
          sub="Pause every device, and apps QUV leaves out"
          value={settings ? (settings.tracking.paused ? "Paused" : "On") : null}
        />
        <LinkRow
          to="/connections"
          title="Connections"
          sub="Your calendar, meeting capture, AI assistants and work tools"
          value={on === null ? null : `${on} on`}
        />
        <LinkRow to="/settings/meetings" title="Meetings" sub="Capture, shared screens, Teams and Zoom" />
        {shortcut && (
          <LinkRow
            to="/settings/shortcut"
            title="Quick log shortcut"
            value={shortcut.registered ? acceleratorKeys(shortcut.accelerator).join(" + ") : null}
          />
        )}
        <LaunchAtLoginRow sub="QUV opens quietly in the tray, so the day records from the start" />
        <LinkRow to="/settings/places" title="Places" sub="Where you were, like Office" value={switches ? (switches.places ? "On" : "Off") : null} />
      </RowGroup>
      <RowGroup label="How QUV helps">
        <LinkRow
          to="/settings/nudges"
          title="Nudges"
          sub="How often QUV may ask, and quiet hours"
          value={rhythm ? (rhythm.checkins.mode === "live" ? "As things happen" : "A few times a day") : null}
        />
        <LinkRow to="/settings/rules" title="Rules" sub="Say one or write one" value={rules === undefined ? null : String(rules)} />
        <LinkRow
          to="/settings/count"
          title="Things you count"
          value={counted === null ? null : counted.length > 0 ? `On: ${counted.join(", ")}` : "All off"}
        />
        <LinkRow to="/settings/areas" title="Life areas" />
        <LinkRow
          to="/settings/people"
          title="People on QUV"
          sub={people === undefined ? undefined : people.on ? "On: meetings and calls you’re both in" : "Off until you turn it on"}
        />
        <LinkRow to="/settings/journal" title="Journal" sub="Use my journal, the document" value={journal ? (journal.insights ? "On" : "Off") : null} />
      </RowGroup>
      <RowGroup label="Look and data">
        <LinkRow to="/settings/look" title="Look" sub="Classic or Aura, and the theme" value={`${lookWord(prefs.look)} · ${prefs.theme.charAt(0).toUpperCase()}${prefs.theme.slice(1)}`} />
        <LinkRow to="/settings/privacy" title="Privacy" sub="The journal, private apps, delete" />
        <LinkRow to="/settings/data" title="Your data" sub="Export, the journal, the timesheet, delete" />
        <LinkRow to="/settings/help" title="Help" sub="Reading your day, and the user guide" />
      </RowGroup>
      {tester && (
        <RowGroup label="For testers">
          <LinkRow to="/settings/testing" title="Testing QUV" sub="Report a problem, and being contacted" />
          {admin && <LinkRow to="/admin" title="Admin" sub="Ops, releases, AI cost and testers" />}
        </RowGroup>
      )}
      <BuildLine />
    </Page>
  );
}
