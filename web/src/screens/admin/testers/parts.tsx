// The testers section's shared pieces: the retry line, a tester's record fields, adding a tester and writing a note.
import { useState } from "react";
import { testerPlatforms, type TesterNote, type TesterPlatform } from "../../../client/schemas/admin.ts";
import { useAppCore, useTimeZone } from "../../../core/context.tsx";
import { Button } from "../../../kit/button.tsx";
import { ChipButton } from "../../../kit/chips.tsx";
import { dayOf, localToInstant, zonedParts } from "../../../lib/time.ts";
import { useTesterActions } from "../../../services/testers/hooks.ts";
import { checkAddForm, platformName } from "../../../services/testers/words.ts";
import { ADMIN_TEXT } from "../texts.ts";

function PlatformChips({ value, onChange }: { value: TesterPlatform[]; onChange(value: TesterPlatform[]): void }) {
  return (
    <div className="testers-chips" role="group" aria-label="Platforms">
      {testerPlatforms.map((platform) => {
        const on = value.includes(platform);
        return (
          <ChipButton key={platform} selected={on} onClick={() => onChange(on ? value.filter((other) => other !== platform) : [...value, platform])}>
            {platformName(platform)}
          </ChipButton>
        );
      })}
    </div>
  );
}

export interface RecordValues {
  cohort: string;
  platforms: TesterPlatform[];
  invitedOn: string;
  startedOn: string;
}

/** Cohort, platforms and dates: the fields of adding a tester and of changing their record. */
export function RecordFields({ record, onChange }: { record: RecordValues; onChange(record: RecordValues): void }) {
  const change = (patch: Partial<RecordValues>) => onChange({ ...record, ...patch });
  return (
    <>
      <label>
        Cohort
        <input className="input" value={record.cohort} placeholder="Private beta 1" maxLength={40} onChange={(event) => change({ cohort: event.target.value })} />
      </label>
      <PlatformChips value={record.platforms} onChange={(platforms) => change({ platforms })} />
      <label>
        Invited on
        <input className="input" type="date" value={record.invitedOn} onChange={(event) => event.target.value && change({ invitedOn: event.target.value })} />
      </label>
      <label>
        Started on
        <input className="input" type="date" value={record.startedOn} onChange={(event) => change({ startedOn: event.target.value })} />
      </label>
    </>
  );
}

/** A form's error, its submit button ("Saving…" while busy) and Cancel. */
function FormFoot({ error, saving, label, onCancel }: { error: string | null; saving: boolean; label: string; onCancel(): void }) {
  return (
    <>
      {error && (
        <p className="small" role="alert">
          {error}
        </p>
      )}
      <div className="testers-form__buttons">
        <Button type="submit" variant="primary" busy={saving}>
          {saving ? "Saving…" : label}
        </Button>
        <Button variant="quiet" onClick={onCancel}>
          Cancel
        </Button>
      </div>
    </>
  );
}

export function AddTester({ onDone }: { onDone(id: string | null): void }) {
  const core = useAppCore();
  const actions = useTesterActions();
  const zone = useTimeZone();
  const [email, setEmail] = useState("");
  const [record, setRecord] = useState<RecordValues>(() => ({ cohort: "", platforms: [], invitedOn: dayOf(core.now(), zone), startedOn: "" }));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const submit = async () => {
    const check = checkAddForm({ email, ...record });
    if (!check.ok) return setError(check.message);
    setSaving(true);
    const outcome = await actions.add(check.body);
    setSaving(false);
    if (outcome.ok) onDone(outcome.value.id);
    else setError(outcome.message);
  };
  return (
    <form
      className="card testers-form"
      aria-label="Add a tester"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <h2>Add a tester</h2>
      <p className="small muted">They need an QUV account: ask them to sign in once first.</p>
      <label>
        Email of their QUV account
        <input className="input" type="email" value={email} onChange={(event) => setEmail(event.target.value)} />
      </label>
      <RecordFields record={record} onChange={setRecord} />
      <FormFoot error={error} saving={saving} label="Add" onCancel={() => onDone(null)} />
    </form>
  );
}

/** "YYYY-MM-DDTHH:MM" of an instant in a zone, and back; null for a value outside the calendar. */
const localInput = (instant: number, zone: string) => {
  const parts = zonedParts(instant, zone);
  const two = (value: number) => String(value).padStart(2, "0");
  return `${parts.year}-${two(parts.month)}-${two(parts.day)}T${two(parts.hour)}:${two(parts.minute)}`;
};

export function localInstant(text: string, zone: string): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(text);
  if (!match) return null;
  const [year, month, day, hour, minute] = match.slice(1).map(Number) as [number, number, number, number, number];
  const date = new Date(Date.UTC(year, month - 1, day));
  if (date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day || hour > 23 || minute > 59) return null;
  return localToInstant({ year, month, day, hour, minute }, zone);
}

export function NoteForm({ note, onDone, testerId }: { note: TesterNote | null; onDone(): void; testerId: string }) {
  const core = useAppCore();
  const actions = useTesterActions();
  const zone = useTimeZone();
  const [kind, setKind] = useState<"call" | "note">(note?.kind ?? "call");
  const [when, setWhen] = useState(() => localInput(note ? Date.parse(note.at) : core.now(), zone));
  const [body, setBody] = useState(note?.body ?? "");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const submit = async () => {
    const at = localInstant(when, zone);
    if (body.trim() === "" || at === null) return setError("Write something first.");
    setSaving(true);
    const payload = { kind, at: new Date(at).toISOString(), body: body.trim() };
    const outcome = note ? await actions.updateNote(testerId, note.id, payload) : await actions.addNote(testerId, payload);
    setSaving(false);
    if (outcome.ok) onDone();
    else setError(outcome.message);
  };
  return (
    <form
      className="testers-form"
      aria-label="Add a call or note"
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.stopPropagation();
          onDone();
        }
      }}
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div className="testers-chips" role="group" aria-label="Kind">
        <ChipButton selected={kind === "call"} onClick={() => setKind("call")}>
          Call
        </ChipButton>
        <ChipButton selected={kind === "note"} onClick={() => setKind("note")}>
          Note
        </ChipButton>
      </div>
      <label>
        When
        <input className="input" type="datetime-local" value={when} onChange={(event) => setWhen(event.target.value)} />
      </label>
      <label>
        What was said or noticed
        <textarea className="testers-textarea" rows={4} maxLength={4000} value={body} onChange={(event) => setBody(event.target.value)} />
      </label>
      <FormFoot error={error} saving={saving} label="Save" onCancel={onDone} />
    </form>
  );
}

export function Retry({ text, retry }: { text: string; retry(): void }) {
  return (
    <p role="alert">
      {text}{" "}
      <Button size="sm" onClick={retry}>
        {ADMIN_TEXT.tryAgain}
      </Button>
    </p>
  );
}
