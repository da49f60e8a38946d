// About you: the city, working hours and languages, as rows that open their sheet.
import { useState } from "react";
import type { About } from "../../client/schemas/account.ts";
import { useAppCore } from "../../core/context.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Sheet, SheetFooter } from "../../kit/sheet.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { undoToast } from "../../core/toasts.ts";
import { useAbout } from "../../services/you/hooks.ts";
import { dayName, LANGUAGES, languageName, workingHoursText } from "../../services/you/texts.ts";
import { failed, RowGroup } from "./parts.tsx";

const DEFAULT_HOURS = { start: "09:30", end: "18:30", days: [1, 2, 3, 4, 5] };

function AboutSheet({ about, onClose }: { about: About; onClose(): void }) {
  const core = useAppCore();
  const [city, setCity] = useState(about.city ?? "");
  const [hours, setHours] = useState(about.working_hours ?? DEFAULT_HOURS);
  const [days, setDays] = useState<number[]>(about.working_hours?.days ?? DEFAULT_HOURS.days);
  const [languages, setLanguages] = useState<string[]>(about.languages);
  const [saving, setSaving] = useState(false);
  const toggle = <T,>(list: T[], value: T) => (list.includes(value) ? list.filter((entry) => entry !== value) : [...list, value]);
  const save = async () => {
    const next = {
      city: city.trim() === "" ? null : city.trim(),
      working_hours: days.length === 0 ? null : { start: hours.start, end: hours.end, days: [...days].sort((a, b) => a - b) },
      languages,
    };
    const changed = Object.fromEntries(Object.entries(about).filter(([key]) => JSON.stringify(about[key as keyof About]) !== JSON.stringify(next[key as keyof About])));
    setSaving(true);
    try {
      const answer = await core.api.updateAbout(next);
      core.queryClient.setQueryData(queryKeys.about(), answer.about);
      onClose();
      undoToast(core.toasts, { tone: "info", text: "Saved." }, async () => {
        const back = await core.api.updateAbout(changed as never);
        core.queryClient.setQueryData(queryKeys.about(), back.about);
      });
    } catch {
      setSaving(false);
      failed(core);
    }
  };
  return (
    <Sheet
      open
      onOpenChange={(open) => !open && onClose()}
      label="About you"
      title="About you"
      summary="QUV uses these to stay quiet outside your hours and to read you right."
      footer={<SheetFooter primary={{ label: "Save", busy: saving, onPress: () => void save() }} />}
    >
      <div className="you-editor">
        <label className="you-field">
          <span>City</span>
          <TextField value={city} maxLength={100} placeholder="Like Bengaluru" onChange={(event) => setCity(event.currentTarget.value)} />
        </label>
        <div className="you-inline">
          <label className="small">
            From <TextField type="time" aria-label="Start" value={hours.start} onChange={(event) => setHours({ ...hours, start: event.currentTarget.value })} />
          </label>
          <label className="small">
            To <TextField type="time" aria-label="End" value={hours.end} onChange={(event) => setHours({ ...hours, end: event.currentTarget.value })} />
          </label>
        </div>
        <div className="you-chips" role="group" aria-label="Working days">
          {[1, 2, 3, 4, 5, 6, 7].map((day) => (
            <ChipButton key={day} selected={days.includes(day)} aria-pressed={days.includes(day)} onClick={() => setDays(toggle(days, day))}>
              {dayName(day)}
            </ChipButton>
          ))}
        </div>
        <div className="you-chips" role="group" aria-label="Languages">
          {Object.keys(LANGUAGES).map((code) => {
            const chosen = languages.includes(code);
            return (
              <ChipButton key={code} selected={chosen} aria-pressed={chosen} disabled={!chosen && languages.length >= 5} onClick={() => setLanguages(toggle(languages, code))}>
                {languageName(code)}
              </ChipButton>
            );
          })}
        </div>
      </div>
    </Sheet>
  );
}

export function AboutRows() {
  const about = useAbout().data;
  const [open, setOpen] = useState(false);
  if (!about) return null;
  const row = (title: string, sub?: string) => (
    <button type="button" className="you-row press" onClick={() => setOpen(true)}>
      <span className="you-row__text">
        <span>{title}</span>
        {sub && <span className="small muted">{sub}</span>}
      </span>
    </button>
  );
  return (
    <RowGroup label="About you">
      {about.city ? row(about.city) : row("Add your city", "Sets your time zone, and your sky in Aura")}
      {about.working_hours ? row(workingHoursText(about.working_hours)) : row("Add your working hours", "QUV stays quiet outside them, and plans work inside them")}
      {about.languages.length > 0 ? row(about.languages.map(languageName).join(", ")) : row("Add a language", "How QUV reads you, and your meetings’ captions")}
      {open && <AboutSheet about={about} onClose={() => setOpen(false)} />}
    </RowGroup>
  );
}
