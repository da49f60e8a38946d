// The admin area's testers section: the list, adding a tester, and one tester's page with their use in counts, their
// feedback, the admins' calls and notes, linked issues and their record.
import { useState } from "react";
import { useTick, useTimeZone } from "../../../core/context.tsx";
import { Button } from "../../../kit/button.tsx";
import { Chip } from "../../../kit/chips.tsx";
import { queryStatus } from "../../../lib/query-status.ts";
import { relativeTime } from "../../../services/admin/values.ts";
import { adminTexts, useTesters } from "../../../services/testers/hooks.ts";
import { platformName } from "../../../services/testers/words.ts";
import { ADMIN_TEXT } from "../texts.ts";
import { AddTester, Retry } from "./parts.tsx";
import { TesterPage } from "./tester-page.tsx";

type View = { kind: "list" } | { kind: "add" } | { kind: "tester"; id: string };

export function TestersSection() {
  const [view, setView] = useState<View>({ kind: "list" });
  return (
    <article className="admin-section testers">
      <header className="admin-section__head">
        <h1 className="quv-title page__title">Testers</h1>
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
