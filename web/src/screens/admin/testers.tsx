// The admin area's testers section: the list, adding a tester, and one tester's page with their use in counts, their
// feedback, the admins' calls and notes, linked issues and their record.
import { useEffect, useRef, useState } from "react";
import { testerPlatforms, type Tester, type TesterNote, type TesterPlatform } from "../../client/schemas/admin.ts";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { ChipButton, Chip } from "../../kit/chips.tsx";
import { dayOf, localToInstant, zonedParts } from "../../lib/time.ts";
import { queryStatus } from "../../lib/query-status.ts";
import { relativeTime } from "../../services/admin/values.ts";
import { adminTexts, useTester, useTesterActions, useTesters } from "../../services/testers/hooks.ts";
import { checkAddForm, ISSUE_NUMBER_TEXT, ISSUE_TRACKER_URL, issueNumber, platformName, usageFigures } from "../../services/testers/words.ts";
import { ADMIN_TEXT } from "./texts.ts";

type View = { kind: "list" } | { kind: "add" } | { kind: "tester"; id: string };

export function TestersSection() {
  const [view, setView] = useState<View>({ kind: "list" });
  return (
    <article className="admin-section testers">
      <header className="admin-section__head">
        <h1 className="quv-title">Testers</h1>
        <p className="muted">The people testing QUV: their record, your calls and notes, what they sent you, and how they use QUV as counts only.</p>
      </header>
      {view.kind === "tester" ? (
        <TesterPage id={view.id} onBack={() => setView({ kind: "list" })} />
      ) : (
        <>
          {view.kind === "add" && <AddTester onDone={(id) => setView(id ? { kind: "tester", id } : { kind: "list" })} />}
          <TesterList onAdd={() => setView({ kind: "add" })} onOpen={(id) => setView({ kind: "tester", id })} adding={view.kind === "add"} />
        </>
      )}
    </article>
  );
}

function Retry({ text, retry }: { text: string; retry(): void }) {
  return (
    <p role="alert">
      {text}{" "}
      <Button size="sm" onClick={retry}>
        {ADMIN_TEXT.tryAgain}
      </Button>
    </p>
  );
}

function TesterList({ onAdd, onOpen, adding }: { onAdd(): void; onOpen(id: string): void; adding: boolean }) {
  const { query, forbidden } = useTesters();
  const zone = useTimeZone();
  const now = useTick(30_000);
  const status = queryStatus(query);
  if (status === "loading") return <div className="admin-skeleton" role="status" aria-busy="true" aria-label={ADMIN_TEXT.loading} />;
  if (!query.data) {
    if (forbidden) return <p role="alert">{adminTexts.forbidden}</p>;
    return <Retry text={status === "offline" ? ADMIN_TEXT.offline : "Couldn't load the testers."} retry={() => void query.refetch()} />;
  }
  return (
    <section aria-label="Testers">
      {!adding && (
        <Button variant="primary" onClick={onAdd}>
          Add tester
        </Button>
      )}
      {query.data.length === 0 ? (
        <div className="empty">
          <h2>No testers yet</h2>
          <p className="muted">Add someone who has signed in to QUV.</p>
        </div>
      ) : (
        <ul className="testers-list">
          {query.data.map((tester) => (
            <li key={tester.id}>
              <button type="button" className="testers-list__item press" onClick={() => onOpen(tester.id)}>
                <strong>{tester.name ?? tester.email}</strong>
                <span className="small muted">
                  {[tester.name ? tester.email : null, tester.cohort, tester.platforms.map(platformName).join(", ") || null, `Feedback: ${tester.feedback_count}`]
                    .filter(Boolean)
                    .join(" · ")}
                </span>
                {tester.ok_to_contact && <Chip tone="success">OK to contact</Chip>}
                <span className="xs muted">{tester.last_seen_at ? `Seen ${relativeTime(Date.parse(tester.last_seen_at), now, zone)}` : "Never seen"}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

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

interface RecordValues {
  cohort: string;
  platforms: TesterPlatform[];
  invitedOn: string;
  startedOn: string;
}

/** Cohort, platforms and dates: the fields of adding a tester and of changing their record. */
function RecordFields({ record, onChange }: { record: RecordValues; onChange(record: RecordValues): void }) {
  const change = (patch: Partial<RecordValues>) => onChange({ ...record, ...patch });
  return (
    <>
      <label>
        Cohort
        <input className="field" value={record.cohort} placeholder="Private beta 1" maxLength={40} onChange={(event) => change({ cohort: event.target.value })} />
      </label>
      <PlatformChips value={record.platforms} onChange={(platforms) => change({ platforms })} />
      <label>
        Invited on
        <input className="field" type="date" value={record.invitedOn} onChange={(event) => event.target.value && change({ invitedOn: event.target.value })} />
      </label>
      <label>
        Started on
        <input className="field" type="date" value={record.startedOn} onChange={(event) => change({ startedOn: event.target.value })} />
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

function AddTester({ onDone }: { onDone(id: string | null): void }) {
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
        <input className="field" type="email" value={email} onChange={(event) => setEmail(event.target.value)} />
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

function NoteForm({ note, onDone, testerId }: { note: TesterNote | null; onDone(): void; testerId: string }) {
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
        <input className="field" type="datetime-local" value={when} onChange={(event) => setWhen(event.target.value)} />
      </label>
      <label>
        What was said or noticed
        <textarea className="testers-textarea" rows={4} maxLength={4000} value={body} onChange={(event) => setBody(event.target.value)} />
      </label>
      <FormFoot error={error} saving={saving} label="Save" onCancel={onDone} />
    </form>
  );
}

function Notes({ tester }: { tester: Tester }) {
  const actions = useTesterActions();
  const zone = useTimeZone();
  const now = useTick(30_000);
  const [editing, setEditing] = useState<TesterNote | "new" | null>(null);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const notes = tester.notes ?? [];
  return (
    <section className="card admin-card" aria-label="Calls and notes">
      <h2 className="admin-card__title">Calls and notes</h2>
      <p className="xs muted">Written by admins. The tester gets these in their account export.</p>
      {editing === null ? (
        <Button size="sm" onClick={() => setEditing("new")}>
          Add a call or note
        </Button>
      ) : (
        <NoteForm key={editing === "new" ? "new" : editing.id} note={editing === "new" ? null : editing} testerId={tester.id} onDone={() => setEditing(null)} />
      )}
      {error && <p className="small" role="alert">{error}</p>}
      {notes.length === 0 && editing === null ? (
        <p className="small muted">No calls or notes yet.</p>
      ) : (
        <ul className="testers-notes">
          {notes.map((note) => (
            <li key={note.id}>
              <p className="xs muted">
                {`${note.kind === "call" ? "Call" : "Note"} · ${relativeTime(Date.parse(note.at), now, zone)} · ${note.author_email ? `by ${note.author_email}` : "by a former admin"}${note.updated_at !== note.created_at ? " · edited" : ""}`}
              </p>
              <p>{note.body}</p>
              {deleting === note.id ? (
                <div role="group" aria-label="Delete this note?">
                  <p className="small">Delete this note?</p>
                  <p className="xs muted">It can't be brought back.</p>
                  <Button
                    size="sm"
                    variant="danger"
                    onClick={async () => {
                      const outcome = await actions.removeNote(tester.id, note.id);
                      setDeleting(null);
                      setError(outcome.ok ? null : outcome.message);
                    }}
                  >
                    Delete
                  </Button>
                  <Button size="sm" variant="quiet" onClick={() => setDeleting(null)}>
                    Cancel
                  </Button>
                </div>
              ) : (
                <>
                  <Button size="sm" variant="quiet" onClick={() => setEditing(note)}>
                    Edit
                  </Button>
                  <Button size="sm" variant="quiet" onClick={() => setDeleting(note.id)}>
                    Delete
                  </Button>
                </>
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function Issues({ tester }: { tester: Tester }) {
  const core = useAppCore();
  const actions = useTesterActions();
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  return (
    <section className="card admin-card" aria-label="Issues">
      <h2 className="admin-card__title">Issues</h2>
      {tester.issue_numbers.length === 0 ? (
        <p className="small muted">No issues linked.</p>
      ) : (
        <ul className="testers-chips">
          {tester.issue_numbers.map((number) => (
            <li key={number}>
              <a
                href={`${ISSUE_TRACKER_URL}${number}`}
                onClick={(event) => {
                  event.preventDefault();
                  void core.platform.openExternal?.(`${ISSUE_TRACKER_URL}${number}`);
                }}
              >{`#${number}`}</a>
              <Button size="sm" variant="quiet" icon aria-label={`Unlink issue ${number}`} onClick={async () => {
                const outcome = await actions.unlinkIssue(tester.id, number);
                setError(outcome.ok ? null : outcome.message);
              }}>
                ×
              </Button>
            </li>
          ))}
        </ul>
      )}
      <form
        className="testers-issue"
        onSubmit={async (event) => {
          event.preventDefault();
          const number = issueNumber(text);
          if (number === null) return setError(ISSUE_NUMBER_TEXT);
          const outcome = await actions.linkIssue(tester.id, number);
          if (outcome.ok) {
            setText("");
            setError(null);
          } else setError(outcome.message);
        }}
      >
        <input className="field" aria-label="Issue number" placeholder="Issue number" value={text} onChange={(event) => setText(event.target.value)} />
        <Button type="submit" size="sm">
          Link
        </Button>
      </form>
      {error && <p className="small" role="alert">{error}</p>}
    </section>
  );
}

function RecordCard({ tester, onEnded }: { tester: Tester; onEnded(): void }) {
  const actions = useTesterActions();
  const zone = useTimeZone();
  const now = useTick(30_000);
  const [editing, setEditing] = useState(false);
  const [ending, setEnding] = useState(false);
  const [record, setRecord] = useState<RecordValues>(() => ({
    cohort: tester.cohort,
    platforms: tester.platforms.filter((platform): platform is TesterPlatform => (testerPlatforms as readonly string[]).includes(platform)),
    invitedOn: tester.invited_on,
    startedOn: tester.started_on ?? "",
  }));
  const [error, setError] = useState<string | null>(null);
  const name = tester.name ?? tester.email;
  return (
    <section className="card admin-card" aria-label="Record">
      <h2 className="admin-card__title">Record</h2>
      {editing ? (
        <form
          className="testers-form"
          onSubmit={async (event) => {
            event.preventDefault();
            const check = checkAddForm({ email: tester.email, ...record });
            if (!check.ok) return setError(check.message);
            const { email, ...body } = check.body;
            void email;
            const outcome = await actions.update(tester.id, body);
            if (outcome.ok) setEditing(false);
            setError(outcome.ok ? null : outcome.message);
          }}
        >
          <RecordFields record={record} onChange={setRecord} />
          <div className="testers-form__buttons">
            <Button type="submit" variant="primary">
              Save
            </Button>
            <Button variant="quiet" onClick={() => setEditing(false)}>
              Cancel
            </Button>
          </div>
        </form>
      ) : (
        <dl className="testers-record small">
          <dt>Cohort</dt>
          <dd>{tester.cohort}</dd>
          <dt>Platforms</dt>
          <dd>{tester.platforms.map(platformName).join(", ") || "—"}</dd>
          <dt>Invited on</dt>
          <dd>{tester.invited_on}</dd>
          <dt>Started on</dt>
          <dd>{tester.started_on ?? "Not started"}</dd>
          <dt>OK to be contacted</dt>
          <dd>
            {tester.ok_to_contact ? "OK to contact" : "Not to be contacted"}
            <span className="xs muted">
              {" "}
              {tester.contact_changed_at ? `Their choice, since ${relativeTime(Date.parse(tester.contact_changed_at), now, zone)}` : "Their choice; off until they turn it on"}
            </span>
          </dd>
        </dl>
      )}
      {error && <p className="small" role="alert">{error}</p>}
      {!editing && (
        <Button size="sm" onClick={() => setEditing(true)}>
          Edit
        </Button>
      )}
      {ending ? (
        <div role="group" aria-label={`End ${name}'s testing?`}>
          <p className="small">{`End ${name}'s testing?`}</p>
          <p className="xs muted">Their tester record, the notes about them and their feedback are deleted. Their QUV account stays.</p>
          <Button
            size="sm"
            variant="danger"
            onClick={async () => {
              const outcome = await actions.end(tester);
              if (outcome.ok) onEnded();
              else setError(outcome.message);
            }}
          >
            End testing
          </Button>
          <Button size="sm" variant="quiet" onClick={() => setEnding(false)}>
            Cancel
          </Button>
        </div>
      ) : (
        <Button size="sm" variant="danger" onClick={() => setEnding(true)}>
          End testing
        </Button>
      )}
    </section>
  );
}

function TesterPage({ id, onBack }: { id: string; onBack(): void }) {
  const { query, gone } = useTester(id);
  const zone = useTimeZone();
  const now = useTick(30_000);
  const heading = useRef<HTMLHeadingElement>(null);
  const tester = query.data;
  useEffect(() => {
    if (tester) heading.current?.focus();
  }, [tester?.id]);
  const backButton = (
    <Button variant="quiet" onClick={onBack}>
      All testers
    </Button>
  );
  if (!tester) {
    const status = queryStatus(query);
    if (status === "loading") return <div className="admin-skeleton" role="status" aria-busy="true" aria-label={ADMIN_TEXT.loading} />;
    if (gone) {
      return (
        <div>
          <p role="alert">{adminTexts.gone}</p>
          {backButton}
        </div>
      );
    }
    return <Retry text={status === "offline" ? ADMIN_TEXT.offline : "Couldn't load this tester."} retry={() => void query.refetch()} />;
  }
  const usage = tester.usage;
  return (
    <div className="testers-page">
      {backButton}
      <h2 ref={heading} tabIndex={-1} className="quv-title">
        {tester.name ?? tester.email}
      </h2>
      <p className="small muted">{`${tester.email} · ${tester.cohort}`}</p>
      <div className="admin-grid">
        <div>
          {usage && (
            <section className="card admin-card" aria-label={`Use, last ${usage.window_days} days`}>
              <h2 className="admin-card__title">{`Use, last ${usage.window_days} days`}</h2>
              <p className="xs muted">Counts only: never their words, titles or timeline.</p>
              <dl className="testers-record small">
                {usageFigures(usage).map((figure) => (
                  <div key={figure.label}>
                    <dt>{figure.label}</dt>
                    <dd>
                      {figure.value}
                      {figure.sub && <span className="xs muted"> {figure.sub}</span>}
                    </dd>
                  </div>
                ))}
              </dl>
              <h3 className="small">Connections</h3>
              <dl className="testers-record small">
                <dt>Google Calendar</dt>
                <dd>{usage.connections.google_calendar ? "Connected" : "Not connected"}</dd>
                <dt>Notifications</dt>
                <dd>{usage.connections.notifications ? "On" : "Off"}</dd>
                <dt>Android app usage</dt>
                <dd>{usage.connections.app_usage ? "Sent this week" : "None this week"}</dd>
              </dl>
              <h3 className="small">Devices in use</h3>
              {usage.devices.length === 0 ? (
                <p className="small muted">No device signed in</p>
              ) : (
                <ul className="small">
                  {usage.devices.map((device, index) => (
                    <li key={index}>
                      {[platformName(device.platform), device.app_version].filter(Boolean).join(" ")}{" "}
                      <span className="muted">{device.last_seen_at ? `Seen ${relativeTime(Date.parse(device.last_seen_at), now, zone)}` : "Never seen"}</span>
                    </li>
                  ))}
                </ul>
              )}
            </section>
          )}
          <section className="card admin-card" aria-label="Feedback">
            <h2 className="admin-card__title">Feedback</h2>
            {(tester.feedback ?? []).length === 0 ? (
              <p className="small muted">Nothing sent yet.</p>
            ) : (
              <ul className="testers-feedback">
                {(tester.feedback ?? []).map((feedback) => (
                  <li key={feedback.id}>
                    <p>{feedback.body}</p>
                    <p className="xs muted">
                      {[
                        feedback.said ? "Said (as QUV heard it)" : null,
                        relativeTime(Date.parse(feedback.created_at), now, zone),
                        feedback.screen,
                        [feedback.platform ? platformName(feedback.platform) : null, feedback.app_version].filter(Boolean).join(" ") || null,
                      ]
                        .filter(Boolean)
                        .join(" · ")}
                    </p>
                  </li>
                ))}
              </ul>
            )}
          </section>
        </div>
        <div>
          <Notes tester={tester} />
          <Issues tester={tester} />
          <RecordCard key={tester.id} tester={tester} onEnded={onBack} />
        </div>
      </div>
    </div>
  );
}

