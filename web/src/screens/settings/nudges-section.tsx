// The nudges section: when QUV asks (check-ins and today's page), the suggestions it may offer, how many nudges may
// come and when, which kinds, and the chime of a saved log.
import { useState } from "react";
import { nudgeKinds, type Rhythm, type RhythmPatch, type Settings } from "../../client/schemas/account.ts";
import { useAppCore } from "../../core/context.tsx";
import type { AppCore } from "../../core/app-core.ts";
import { undoToast } from "../../core/toasts.ts";
import { Button } from "../../kit/button.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { Switch } from "../../kit/controls/switch.tsx";
import { TextField } from "../../kit/fields.tsx";
import { SayChangeButton } from "../../kit/log-entry.tsx";
import { Segmented } from "../../kit/segmented.tsx";
import { useStore } from "../../lib/store.ts";
import { TIMING } from "../../lib/timing.ts";
import { useAccountSettings, useSettingsRhythm } from "../../services/settings/hooks.ts";
import {
  BUDGETS,
  budgetLevel,
  DEFAULT_QUIET_HOURS,
  hourWords,
  joinedWithAnd,
  kindsOn,
  limitsText,
  MAX_PER_DAY,
  MAX_PER_HOUR,
  movedCheckins,
  NUDGE_KINDS,
  type BudgetLevel,
  type NudgeKind,
} from "../../services/settings/nudges.ts";
import { DEFAULT_RHYTHM, patchRhythm, patchSettings, patchSettingsWithUndo } from "../../services/settings/patches.ts";
import { LoadFailed, Loading, Row, RowGroup, SettingsBlock, SwitchRow } from "./rows.tsx";

const MODE_WORDS = { few: "A few times a day", live: "As things happen" } as const;
type Mode = keyof typeof MODE_WORDS;
const LEVEL_WORDS: Record<BudgetLevel, string> = { less: "Less", usual: "Usual", more: "More" };
const onOff = (name: string, on: boolean) => `${name}: ${on ? "on" : "off"}.`;

/** Sends a rhythm change; says so with an undo that sends the reverse, or warns with the failure's text. */
async function changeRhythm(core: AppCore, patch: RhythmPatch, confirmation: string | null, undo: RhythmPatch) {
  const failed = await patchRhythm(core, patch);
  if (failed !== null) {
    core.toasts.push({ tone: "warning", text: failed, durationMs: TIMING.NOTICE_TOAST_MS });
    return;
  }
  if (confirmation === null) return;
  undoToast(core.toasts, { tone: "info", text: confirmation }, () => changeRhythm(core, undo, null, patch));
}

function CheckinTimes({ rhythm }: { rhythm: Rhythm }) {
  const core = useAppCore();
  const [open, setOpen] = useState<string | null>(null);
  const { times } = rhythm.checkins;
  const index = open === null ? -1 : times.indexOf(open);
  const move = (by: number) => {
    const next = movedCheckins(times, index, by);
    if (!next || open === null) return;
    const moved = next.find((time) => !times.includes(time)) ?? open;
    setOpen(moved);
    void changeRhythm(
      core,
      { checkins: { mode: "few", times: next } },
      `The ${hourWords(open)} check-in is at ${hourWords(moved)} now.`,
      { checkins: { mode: "few", times: [...times] } },
    );
  };
  return (
    <Row title="Check-ins" sub="Press one to move it half an hour.">
      <div className="set-chips">
        {times.map((time) => (
          <ChipButton key={time} selected={time === open} aria-pressed={time === open} onClick={() => setOpen(time === open ? null : time)}>
            {hourWords(time)}
          </ChipButton>
        ))}
      </div>
      {index >= 0 && open !== null && (
        <div className="set-inline">
          <span className="small">The {hourWords(open)} check-in:</span>
          <Button size="sm" disabled={movedCheckins(times, index, -30) === null} onClick={() => move(-30)}>
            −30 min
          </Button>
          <Button size="sm" disabled={movedCheckins(times, index, 30) === null} onClick={() => move(30)}>
            +30 min
          </Button>
          <Button size="sm" variant="ghost" onClick={() => setOpen(null)}>
            Done
          </Button>
        </div>
      )}
    </Row>
  );
}

function WhenQuvAsks({ rhythm }: { rhythm: Rhythm }) {
  const core = useAppCore();
  const mode: Mode = rhythm.checkins.mode === "few" ? "few" : "live";
  const times = rhythm.checkins.times;
  const modeSub =
    mode === "few" ? `QUV's questions wait for ${joinedWithAnd(times.map(hourWords))}. None on your first day.` : "Each question at its minute, within your limits.";
  const chooseMode = (next: Mode) => {
    if (next === mode) return;
    void changeRhythm(core, { checkins: { mode: next, times: [...times] } }, `QUV asks ${MODE_WORDS[next].toLowerCase()} now.`, {
      checkins: { mode, times: [...times] },
    });
  };
  return (
    <RowGroup label="When QUV asks">
      <Row sub={modeSub}>
        <Segmented label="When QUV asks" value={mode} options={(["few", "live"] as const).map((value) => ({ value, label: MODE_WORDS[value] }))} onChange={chooseMode} />
      </Row>
      {mode === "few" && <CheckinTimes rhythm={rhythm} />}
      <SwitchRow
        title="Today's page in the evening"
        sub="Once the day is closed, a card to write a few lines."
        checked={rhythm.write_page}
        onChange={(on) =>
          void changeRhythm(
            core,
            { write_page: on },
            on ? "Today's page comes each evening now. Turn it off in Settings → Nudges." : "Today's page won't be offered in the evening.",
            { write_page: !on },
          )
        }
      />
    </RowGroup>
  );
}

const SUGGESTIONS = [
  ["morning", "The morning 3 things", "Each morning QUV picks three from your plans and meetings, the hardest first."],
  ["sharp_hours", "Hardest plan into your sharp hours", "The morning offers to move the day’s hardest plan to when you’re sharp."],
  ["wind_down", "Wind down", "Near your bedtime, while you’re still on your phone."],
  ["replan", "Re-plan what slipped", "An offer to move a plan the day slipped past."],
] as const;

function Suggestions({ advice }: { advice: NonNullable<Rhythm["advice"]> }) {
  const core = useAppCore();
  const paused = advice.paused ?? [];
  return (
    <>
      <RowGroup label="Suggestions">
        <p className="small muted">Off until you turn one on. QUV suggests; it never moves anything by itself.</p>
        {SUGGESTIONS.filter(([key]) => advice[key] !== undefined).map(([key, title, sub]) => {
          const on = advice[key] === true;
          const blocked = key === "sharp_hours" && !advice.morning && !on;
          return (
            <SwitchRow
              key={key}
              title={title}
              sub={blocked ? "Turn on the morning 3 things first." : sub}
              checked={on}
              disabled={blocked}
              onChange={(next) => void changeRhythm(core, { advice: { [key]: next } }, onOff(title, next), { advice: { [key]: !next } })}
            />
          );
        })}
      </RowGroup>
      {paused.length > 0 && (
        <RowGroup label="Paused by QUV">
          <p className="small muted">Nobody answered these for two weeks, so QUV stopped sending them.</p>
          {paused.map((kind) => {
            const known = NUDGE_KINDS[kind as NudgeKind] as { title: string; example: string } | undefined;
            const name = known?.title ?? kind;
            return (
              <Row
                key={kind}
                title={name}
                sub={known?.example}
                end={
                  <Button
                    size="sm"
                    onClick={() =>
                      void changeRhythm(core, { keep_on: { kind, on: true } } as RhythmPatch, `${name} stays on.`, { keep_on: { kind, on: false } } as RhythmPatch)
                    }
                  >
                    Keep it on
                  </Button>
                }
              />
            );
          })}
        </RowGroup>
      )}
    </>
  );
}

function Stepper({ label, value, max, onChange }: { label: string; value: number; max: number; onChange(value: number): void }) {
  return (
    <Row title={label}>
      <div className="set-stepper">
        <Button size="sm" icon aria-label={`Fewer, ${label}`} disabled={value <= 0} onClick={() => onChange(value - 1)}>
          −
        </Button>
        <span className="set-stepper__value" aria-live="polite">
          {value}
        </span>
        <Button size="sm" icon aria-label={`More, ${label}`} disabled={value >= max} onClick={() => onChange(value + 1)}>
          +
        </Button>
      </div>
    </Row>
  );
}

const validClock = (text: string) => /^([01]\d|2[0-3]):[0-5]\d$/.test(text);
const rangeWords = (quiet: { start: string; end: string }) => `${hourWords(quiet.start)} – ${hourWords(quiet.end)}`;

function QuietHours({ nudges }: { nudges: Settings["nudges"] }) {
  const core = useAppCore();
  const [open, setOpen] = useState(false);
  const quiet = nudges.quiet_hours;
  const setEnd = (end: "start" | "end", text: string) => {
    if (!quiet || !validClock(text) || quiet[end] === text) return;
    void patchSettings(core, { nudges: { quiet_hours: { ...quiet, [end]: text } } });
  };
  return (
    <Row
      title="Quiet hours"
      sub="Nothing between these times"
      end={
        <Button size="sm" variant="ghost" aria-expanded={open} onClick={() => setOpen(!open)}>
          {quiet ? rangeWords(quiet) : "Off"}
        </Button>
      }
    >
      {open && (
        <div className="set-inline">
          <Switch
            aria-label="Quiet hours"
            checked={quiet !== null}
            onCheckedChange={(on) => {
              const next = on ? { ...DEFAULT_QUIET_HOURS } : null;
              void patchSettingsWithUndo(core, { nudges: { quiet_hours: next } }, next ? `Quiet hours: ${rangeWords(next)}.` : "Quiet hours are off.", {
                nudges: { quiet_hours: quiet },
              });
            }}
          />
          {quiet && (
            <>
              <label className="small">
                From <TextField type="time" aria-label="From" defaultValue={quiet.start} onChange={(event) => setEnd("start", event.currentTarget.value)} />
              </label>
              <label className="small">
                Until <TextField type="time" aria-label="Until" defaultValue={quiet.end} onChange={(event) => setEnd("end", event.currentTarget.value)} />
              </label>
            </>
          )}
        </div>
      )}
    </Row>
  );
}

function WhichChecks({ nudges }: { nudges: Settings["nudges"] }) {
  const core = useAppCore();
  const [open, setOpen] = useState(false);
  const on = kindsOn(nudges.rules);
  return (
    <>
      <Row
        title="Which checks"
        sub="What QUV may ask about"
        end={
          <Button size="sm" variant="ghost" aria-expanded={open} onClick={() => setOpen(!open)}>
            {on === nudgeKinds.length ? "All on" : `${on} of ${nudgeKinds.length} on`}
          </Button>
        }
      />
      {open && (
        <RowGroup label="Which checks">
          <p className="small muted">Turn off what you never want asked.</p>
          {nudgeKinds.map((kind) => {
            const { title, example } = NUDGE_KINDS[kind];
            return (
              <SwitchRow
                key={kind}
                title={title}
                sub={example}
                checked={nudges.rules[kind] !== false}
                onChange={(next) => void patchSettingsWithUndo(core, { nudges: { rules: { [kind]: next } } }, onOff(title, next), { nudges: { rules: { [kind]: !next } } })}
              />
            );
          })}
          <h4 className="set-group__label xs">Exact limits</h4>
          <Stepper label="At most an hour" value={nudges.max_per_hour} max={MAX_PER_HOUR} onChange={(value) => void patchSettings(core, { nudges: { max_per_hour: value } })} />
          <Stepper label="At most a day" value={nudges.max_per_day} max={MAX_PER_DAY} onChange={(value) => void patchSettings(core, { nudges: { max_per_day: value } })} />
        </RowGroup>
      )}
    </>
  );
}

function NudgeBudget({ nudges }: { nudges: Settings["nudges"] }) {
  const core = useAppCore();
  const { max_per_hour: hour, max_per_day: day } = nudges;
  const level = budgetLevel(hour, day);
  const choose = (next: BudgetLevel) => {
    const preset = BUDGETS[next];
    void patchSettingsWithUndo(
      core,
      { nudges: { max_per_hour: preset.hour, max_per_day: preset.day } },
      `Nudges: ${LEVEL_WORDS[next]}. ${limitsText(preset.hour, preset.day)}`,
      { nudges: { max_per_hour: hour, max_per_day: day } },
    );
  };
  return (
    <RowGroup label="Nudges">
      <Row title="How much QUV asks" sub={`${level ? "" : "Your own limits: "}${limitsText(hour, day)}`}>
        <Segmented
          label="How much QUV asks"
          value={(level ?? "") as BudgetLevel}
          options={(Object.keys(LEVEL_WORDS) as BudgetLevel[]).map((value) => ({ value, label: LEVEL_WORDS[value] }))}
          onChange={choose}
        />
      </Row>
      <QuietHours nudges={nudges} />
      <WhichChecks nudges={nudges} />
      <SayChangeButton example="no nudges after 9 pm" />
    </RowGroup>
  );
}

function LogSound() {
  const core = useAppCore();
  const on = useStore(core.prefs, (state) => state.logSound);
  const sounds = core.platform.sounds;
  if (!sounds) return null;
  return (
    <RowGroup>
      <SwitchRow
        title="Sound when a log is saved"
        sub="A soft chime on this device once QUV has your log."
        checked={on}
        onChange={(next) => {
          if (next) {
            sounds.prime();
            void sounds.play?.("log-saved").catch(() => {});
          }
          void core.prefs.setLogSound(next);
        }}
      />
    </RowGroup>
  );
}

export function NudgesSection() {
  const { settings, error, retry } = useAccountSettings();
  const { rhythm } = useSettingsRhythm();
  const shown = rhythm ?? DEFAULT_RHYTHM;
  return (
    <SettingsBlock title="Nudges" sub="QUV asks only when it can’t tell.">
      <WhenQuvAsks rhythm={shown} />
      {shown.advice && <Suggestions advice={shown.advice} />}
      {error && !settings ? <LoadFailed error={error} retry={retry} /> : settings ? <NudgeBudget nudges={settings.nudges} /> : <Loading label="Nudges" />}
      <LogSound />
    </SettingsBlock>
  );
}
