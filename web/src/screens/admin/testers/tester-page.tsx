// One tester's page: their use in counts, their feedback, the admins' calls and notes, linked issues and their record.
import { useEffect, useRef, useState } from "react";
import { testerPlatforms, type Tester, type TesterNote, type TesterPlatform } from "../../../client/schemas/admin.ts";
import { useAppCore, useTick, useTimeZone } from "../../../core/context.tsx";
import { openOutside } from "../../../core/open-outside.ts";
import { Button } from "../../../kit/button.tsx";
import { queryStatus } from "../../../lib/query-status.ts";
import { relativeTime } from "../../../services/admin/values.ts";
import { adminTexts, useTester, useTesterActions } from "../../../services/testers/hooks.ts";
import { checkAddForm, ISSUE_NUMBER_TEXT, ISSUE_TRACKER_URL, issueNumber, issuePage, platformName, usageFigures } from "../../../services/testers/words.ts";
import { ADMIN_TEXT } from "../texts.ts";
import { NoteForm, RecordFields, Retry, type RecordValues } from "./parts.tsx";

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

function IssueLink({ number, tracker }: { number: number; tracker: string | null }) {
  const core = useAppCore();
  const page = issuePage(number, tracker);
  if (!page) return <span>{`#${number}`}</span>;
  return (
    <a
      href={page}
      onClick={(event) => {
        event.preventDefault();
        void openOutside(core, page);
      }}
    >{`#${number}`}</a>
  );
}

/** The tracker is a setting of the build; a test may give its own. */
export function Issues({ tester, tracker = ISSUE_TRACKER_URL }: { tester: Tester; tracker?: string | null }) {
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
              <IssueLink number={number} tracker={tracker} />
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
        <input className="input" aria-label="Issue number" placeholder="Issue number" value={text} onChange={(event) => setText(event.target.value)} />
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

export function TesterPage({ id, onBack }: { id: string; onBack(): void }) {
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
