// The look settings (the look, the theme, the timer and the weather) and the meetings settings.
import { useState } from "react";
import { WEATHER_COPY } from "../../client/data-sources.ts";
import { weatherView } from "../../client/record-utils.ts";
import { useAppCore } from "../../core/context.tsx";
import type { LookName, ThemeName } from "../../core/prefs.ts";
import { Chip } from "../../kit/chips.tsx";
import { Segmented } from "../../kit/segmented.tsx";
import { useStore } from "../../lib/store.ts";
import { useMeetingSettings } from "../../services/meetings/data.ts";
import { LinkRow, Row, RowGroup, SettingsBlock, SwitchRow } from "./rows.tsx";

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
