// The settings sections that show rows and switches: general, look, meetings, privacy with the journal and data
// rows, places, things you count, testing and help; and tracking, which pauses every device.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { checkPhoneNumber, PHONE_COPY, WEATHER_COPY, weatherView } from "../../client/data-sources.ts";
import { ApiError } from "../../client/errors.ts";
import type { Switches } from "../../client/schemas/account.ts";
import { useAppCore, useSession, useTimeZone } from "../../core/context.tsx";
import type { LookName, ThemeName } from "../../core/prefs.ts";
import { Button } from "../../kit/button.tsx";
import { Chip } from "../../kit/chips.tsx";
import { KeySheet } from "../../kit/legend-sheet.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Switch } from "../../kit/controls/switch.tsx";
import { SayChangeButton } from "../../kit/log-entry.tsx";
import { Segmented } from "../../kit/segmented.tsx";
import { TesterContactSwitch } from "../../kit/tester-contact.tsx";
import { useStore } from "../../lib/store.ts";
import { clockTime, dayOf, shortDayLabel } from "../../lib/time.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { useMeetingSettings } from "../../services/meetings/data.ts";
import { downloadExport, EXPORT_COPY, type ExportKind } from "./export.ts";
import { useAccountSettings, usePlaces, useSwitches } from "../../services/settings/hooks.ts";
import { patchSettings, patchSwitches, SETTINGS_COPY } from "../../services/settings/patches.ts";
import { useJournalSettings } from "../../services/journal/hooks.ts";
import { LinkRow, LoadFailed, Loading, Row, RowGroup, SettingsBlock, SwitchRow } from "./rows.tsx";

// ---- general ----

const LAUNCH_FAILED = "That didn't change. Try again in a moment.";

/** Starting with the computer, where the platform can: its state, whether the last change failed, and the change. */
function useLaunchAtLogin() {
  const core = useAppCore();
  const launch = core.platform.launchAtLogin;
  const state = useQuery({ queryKey: ["launch-at-login"], queryFn: () => launch!.isEnabled(), enabled: launch !== undefined });
  const [failed, setFailed] = useState(false);
  if (!launch) return null;
  return {
    on: state.data,
    failed,
    async set(on: boolean) {
      const done = await launch.set(on).catch(() => false);
      setFailed(!done);
      if (done) core.queryClient.setQueryData(["launch-at-login"], on);
    },
  };
}

export function LaunchAtLoginRow({ title, sub }: { title: string; sub: string }) {
  const launch = useLaunchAtLogin();
  if (!launch) return null;
  return <SwitchRow title={title} sub={launch.failed ? LAUNCH_FAILED : sub} checked={launch.on === true} disabled={launch.on === undefined} onChange={(on) => void launch.set(on)} />;
}

const PHONE_EXAMPLE = "+91 98765 43210";

/** The number kept for chats and calls: shown with whether it is proved and forgettable, or a field to give one. */
function PhoneRow() {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  const phone = useQuery({ queryKey: queryKeys.connectPhone(), queryFn: async () => (await core.api.phoneState()).phone, enabled: signedIn });
  const [typed, setTyped] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const failed = () => core.toasts.push({ tone: "danger", text: SETTINGS_COPY.notSaved, durationMs: TIMING.NOTICE_TOAST_MS });
  if (!phone.data) return null;
  const { number, proved, state } = phone.data;
  if (number) {
    const forget = async () => {
      setBusy(true);
      try {
        await core.api.forgetPhone();
        core.queryClient.setQueryData(queryKeys.connectPhone(), { ...phone.data, number: null, proved: false, findable: false });
        core.toasts.push({ tone: "info", text: PHONE_COPY.forgotten, durationMs: TIMING.NOTICE_TOAST_MS });
      } catch {
        failed();
      } finally {
        setBusy(false);
      }
    };
    return (
      <Row
        title="Your phone number"
        sub={`${number} · ${proved === true || state === "verified" ? PHONE_COPY.proved : PHONE_COPY.notProved}`}
        end={
          <Button size="sm" busy={busy} onClick={() => void forget()}>
            {PHONE_COPY.forget}
          </Button>
        }
      />
    );
  }
  const save = async () => {
    const checked = checkPhoneNumber(typed);
    if ("refusal" in checked) return setProblem(checked.refusal);
    setBusy(true);
    setProblem(null);
    try {
      const answer = await core.api.addPhone({ phone: checked.number });
      core.queryClient.setQueryData(queryKeys.connectPhone(), answer.phone);
      setTyped("");
    } catch (error) {
      if (error instanceof ApiError) setProblem(error.code === "invalid_phone" ? PHONE_COPY.invalidNumber : error.message || PHONE_COPY.notSaved);
      else setProblem(PHONE_COPY.notSaved);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Row title="Your phone number" sub={problem ?? "For WhatsApp chats and calls on your day. Nobody can find you by it."}>
      <form
        className="set-inline"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <TextField type="tel" aria-label="Your phone number" autoComplete="tel" placeholder={PHONE_EXAMPLE} value={typed} onChange={(event) => setTyped(event.currentTarget.value)} />
        <Button size="sm" type="submit" busy={busy} disabled={typed.trim() === ""}>
          {PHONE_COPY.save}
        </Button>
      </form>
    </Row>
  );
}

export function GeneralSection() {
  const core = useAppCore();
  const prefs = useStore(core.prefs, (state) => state);
  return (
    <SettingsBlock title="General">
      <RowGroup>
        <SwitchRow
          title="Sounds"
          sub="A soft tick when a log is saved"
          checked={prefs.logSound}
          onChange={(on) => {
            if (on) core.platform.sounds?.prime();
            void core.prefs.setLogSound(on);
          }}
        />
        <LaunchAtLoginRow title="Start at login" sub="QUV sits in the tray and starts with your computer" />
        <Row title="Language" sub="English and Hinglish, in Latin letters" end={<Chip>English</Chip>} />
        <PhoneRow />
      </RowGroup>
    </SettingsBlock>
  );
}

// ---- look ----

const THEME_LINES: Record<ThemeName, string> = {
  system: "Light or dark, as your computer is",
  sky: "Light from sunrise, dark from sunset",
  light: "Linen and ink, all day",
  dark: "Charcoal and bone, all day",
  morning: "The morning light, all day",
  afternoon: "The afternoon light, all day",
  evening: "The evening light, all day",
  night: "The night light, all day",
};
const AURA_SKY = "By the hour: dawn to night where you are. Each area adds its own light.";
const LOOK_THEMES: Record<LookName, readonly ThemeName[]> = {
  classic: ["system", "sky", "light", "dark"],
  next: ["sky", "morning", "afternoon", "evening", "night"],
};
const capital = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

export const lookWord = (look: LookName) => (look === "classic" ? "Classic" : "Aura");

export function LookSection() {
  const core = useAppCore();
  const prefs = useStore(core.prefs, (state) => state);
  const weather = useStore(core.weather, (state) => state);
  const [unkept, setUnkept] = useState<string | null>(null);
  const themes = LOOK_THEMES[prefs.look];
  const theme = themes.includes(prefs.theme) ? prefs.theme : themes[0]!;
  const chooseLook = async (look: LookName) => {
    const kept = await core.prefs.setLook(look);
    setUnkept(kept ? null : "The look is on, but this device couldn’t keep it for next time.");
    void core.api.updateMeetingSettings({ look: look === "classic" ? "classic" : "aura" }).catch(() => {});
  };
  const chooseTheme = async (choice: ThemeName) => {
    try {
      await core.prefs.setTheme(choice);
      setUnkept(null);
    } catch {
      setUnkept("The theme is on, but this device couldn't keep it for next time.");
    }
  };
  return (
    <SettingsBlock title="Look" sub="Only on this computer. The same screens in either look.">
      <RowGroup>
        <Row title="Look" sub="Changes the theme, never the screens">
          <Segmented label="Look" value={prefs.look} options={[{ value: "classic", label: "Classic" }, { value: "next", label: "Aura" }]} onChange={(look) => void chooseLook(look)} />
        </Row>
        <Row title="Theme" sub={prefs.look === "next" && theme === "sky" ? AURA_SKY : THEME_LINES[theme]}>
          <Segmented label="Theme" value={theme} options={themes.map((value) => ({ value, label: capital(value) }))} onChange={(choice) => void chooseTheme(choice)} />
        </Row>
        {unkept && <p role="alert" className="small">{unkept}</p>}
      </RowGroup>
      <RowGroup label="Look and data">
        {prefs.look === "next" && core.weather.available && (
          <SwitchRow title={WEATHER_COPY.skyTitle} sub={WEATHER_COPY.skyText} checked={prefs.weatherSky} onChange={(on) => void core.weather.setOn("sky", on)} />
        )}
        <Row title="The timer shows" sub="When you said how long, on this device">
          <Segmented
            label="The timer shows"
            value={prefs.timerShows}
            options={[
              { value: "left", label: "Time left" },
              { value: "so_far", label: "So far" },
            ]}
            onChange={(shows) => void core.prefs.setTimerShows(shows)}
          />
        </Row>
        <SwitchRow
          title={WEATHER_COPY.logsTitle}
          sub={weather.view ? `${WEATHER_COPY.logsText} Now: ${weatherView(weather.view).tag}` : WEATHER_COPY.logsText}
          checked={prefs.weatherTag}
          onChange={(on) => void core.weather.setOn("tag", on)}
        />
      </RowGroup>
    </SettingsBlock>
  );
}

// ---- meetings ----

export function MeetingsSection() {
  const { settings, update } = useMeetingSettings();
  return (
    <SettingsBlock title="Meetings" sub="The Chrome extension reads Google Meet’s captions; this app reads Teams and Zoom.">
      <RowGroup>
        <SwitchRow title="Capture my meetings" sub="Transcripts and the brief after; audio is never kept" checked={settings?.on === true} disabled={!settings} onChange={(on) => void update({ on })} />
        {settings?.screen_capture !== undefined && (
          <SwitchRow
            title="Shared screen in meetings"
            sub="A frame of what’s shared, so the brief can cite slides"
            checked={settings.screen_capture}
            onChange={(on) => void update({ screen_capture: on })}
          />
        )}
        <LinkRow to="/connections" title="Connections" />
        <Row title="Teams and Zoom" sub="Read from the window with Live Captions" end={<Chip>Soon</Chip>} />
      </RowGroup>
    </SettingsBlock>
  );
}

// ---- privacy, journal and data ----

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

// ---- places ----

export function PlacesSection() {
  const core = useAppCore();
  const { switches, error, retry } = useSwitches();
  const places = usePlaces();
  if (error) return <LoadFailed error={error} retry={retry} />;
  const shown = (places.data ?? []).filter((place) => !place.archived);
  return (
    <SettingsBlock title="Places" sub="Where you were, like Office">
      <RowGroup>
        <SwitchRow
          title="Places"
          sub="Your stretches say where you were. On every device."
          checked={switches?.places === true}
          disabled={!switches}
          onChange={(on) =>
            void patchSwitches(core, { places: on }, on ? "Places is on, on every device." : "Places is off, on every device. What it noted stays.", { places: !on })
          }
        />
      </RowGroup>
      <RowGroup label="Your places" aside={places.data ? shown.length : undefined}>
        {shown.length === 0 ? (
          <p className="small muted">No places yet. Add one on your phone, or name this computer’s Wi-Fi when QUV asks.</p>
        ) : (
          shown.map((place) => <Row key={place.id} title={place.name} sub={place.wifi_names.length > 0 ? `Wi-Fi: ${place.wifi_names.join(", ")}` : "No Wi-Fi name"} />)
        )}
      </RowGroup>
      <p className="small muted">Names and their Wi-Fi names come from your phone and this computer. Pins never leave the phone.</p>
    </SettingsBlock>
  );
}

// ---- things you count ----

const COUNTABLES = [
  ["caffeine", "Caffeine"],
  ["smoke", "Smoke"],
  ["chew", "Chew"],
  ["alcohol", "Alcohol"],
  ["water", "Water"],
] as const;
const MEASURES = [
  ["weight", "Weight", "kg"],
  ["height", "Height", "cm"],
  ["calories", "Calories", "kcal"],
  ["spend", "Spend", "₹"],
  ["savings", "Savings", "₹"],
  ["payment", "Payments", "₹"],
  ["steps", "Steps", "steps"],
  ["burned", "Burned", "kcal"],
] as const;

const said = (name: string, on: boolean) => `${name}: ${on ? "on" : "off"}.`;

export function countedNames(switches: Switches): string[] {
  return COUNTABLES.filter(([key]) => switches.count[key]).map(([, name]) => name);
}

export function CountSection() {
  const core = useAppCore();
  const { switches, error, retry } = useSwitches();
  if (error) return <LoadFailed error={error} retry={retry} />;
  if (!switches) return <Loading label="Things you count" />;
  const measure = switches.measure ?? {};
  const toggle = (name: string, change: (on: boolean) => Parameters<typeof patchSwitches>[1], on: boolean) =>
    void patchSwitches(core, change(on), said(name, on), change(!on));
  const cutoff = switches.caffeine_cutoff_minute ?? 14 * 60;
  return (
    <SettingsBlock title="Things you count" sub="A small mark on Today, only for what you turn on.">
      <RowGroup>
        {COUNTABLES.map(([key, name]) => (
          <SwitchRow
            key={key}
            title={name}
            sub={switches.count[key] ? "A mark on Today when you say it" : undefined}
            checked={switches.count[key]}
            onChange={(on) => toggle(name, (value) => ({ count: { [key]: value } }), on)}
          />
        ))}
      </RowGroup>
      <RowGroup label="Things you measure">
        {MEASURES.map(([key, name, unit]) => {
          const on = (measure as Record<string, boolean | undefined>)[key] === true;
          return (
            <SwitchRow key={key} title={name} sub={on ? `On · in ${unit}` : "Off"} checked={on} onChange={(value) => toggle(name, (next) => ({ measure: { [key]: next } }), value)} />
          );
        })}
        <SwitchRow title="Workouts" checked={switches.workouts === true} onChange={(on) => toggle("Workouts", (value) => ({ workouts: value }), on)} />
        <SwitchRow title="Meals" checked={switches.meals === true} onChange={(on) => toggle("Meals", (value) => ({ meals: value }), on)} />
        <Row
          title="Caffeine cut-off"
          end={
            <span className="set-row__end">
              <input
                type="time"
                step={1800}
                aria-label="Caffeine cut-off time"
                value={`${String(Math.floor(cutoff / 60)).padStart(2, "0")}:${String(cutoff % 60).padStart(2, "0")}`}
                onChange={(event) => {
                  const [hours, minutes] = event.target.value.split(":").map(Number);
                  if (hours === undefined || minutes === undefined || Number.isNaN(hours) || Number.isNaN(minutes)) return;
                  void patchSwitches(core, { caffeine_cutoff_minute: hours * 60 + minutes - (minutes % 30) }, null);
                }}
              />
              <Switch
                checked={switches.caffeine_cutoff === true}
                aria-label="Caffeine cut-off"
                onCheckedChange={(on) => toggle("Caffeine cut-off", (value) => ({ caffeine_cutoff: value }), on)}
              />
            </span>
          }
        />
      </RowGroup>
    </SettingsBlock>
  );
}

// ---- testing, help ----

export function TestingSection() {
  return (
    <SettingsBlock title="Testing QUV">
      <RowGroup>
        <TesterContactSwitch />
        <LinkRow to="/feedback" search={{ from: "/settings/testing" }} title="Report a problem" />
      </RowGroup>
    </SettingsBlock>
  );
}

/** The user guide, a page of the project's own documentation, set for a build as VITE_USER_GUIDE_URL. */
export const USER_GUIDE_URL: string = import.meta.env.VITE_USER_GUIDE_URL || "https://quv.example/guide";

export function HelpSection() {
  const core = useAppCore();
  const [keyOpen, setKeyOpen] = useState(false);
  return (
    <SettingsBlock title="Help">
      <KeySheet open={keyOpen} onClose={() => setKeyOpen(false)} />
      <RowGroup>
        <Row title="What the lines, colours and marks mean" end={<Button size="sm" onClick={() => setKeyOpen(true)}>Show</Button>} />
        <Row
          title="The user guide"
          sub="Everything QUV does, in plain words"
          end={
            <Button size="sm" onClick={() => void core.platform.openExternal?.(USER_GUIDE_URL).catch(() => {})}>
              Open
            </Button>
          }
        />
      </RowGroup>
    </SettingsBlock>
  );
}

// ---- tracking ----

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
