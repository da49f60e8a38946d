// The places settings and the things the user counts and measures.
import type { Switches } from "../../client/schemas/account.ts";
import { useAppCore } from "../../core/context.tsx";
import { Switch } from "../../kit/controls/switch.tsx";
import { usePlaces, useSwitches } from "../../services/settings/hooks.ts";
import { patchSwitches } from "../../services/settings/patches.ts";
import { momentActions } from "../../services/moments/moment-actions.ts";
import { LoadFailed, Loading, Row, RowGroup, SettingsBlock, SwitchRow } from "./rows.tsx";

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

/** Each count turns on through the moments service, which asks about a private count once before it is on. */
export function CountSection() {
  const core = useAppCore();
  const { switches, error, retry } = useSwitches();
  if (error) return <LoadFailed error={error} retry={retry} failed="Couldn’t load what you count." />;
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
            onChange={(on) => void momentActions(core).setCount(key, on)}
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
                className="input set-time"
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
