// The requests page: incoming requests to connect (with how the user knows them), same-person questions, the shared
// groups that ask the user in, and the requests the user sent.
import { useState } from "react";
import type { Connection } from "../../client/schemas/people.ts";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { EmptyState } from "../../kit/empty-state.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Page } from "../../kit/page.tsx";
import { nameList } from "../../lib/labels.ts";
import { connectionActions, useLikelyRelations } from "../../services/people/connections.ts";
import { greetingName } from "../../services/people/words.ts";
import { usePeopleData, waiting } from "./list.tsx";
import { AskCard } from "./shared-group.tsx";
import { Section } from "../../kit/page-view.tsx";

export const REQUESTS_TEXT = {
  title: "Requests",
  sub: "People on QUV who want to connect. Only meetings and calls you’re both in are shared; what you call each other stays yours.",
  nothing: "Nothing waiting.",
  nothingBody: "A request to connect shows here, and as one card on Today.",
  reason: "Only meetings and calls you’re both in are shared.",
  another: "Another",
  wordLabel: "Your word for them",
  wordPlaceholder: "Like Mom, Mentor or Neighbour",
  accept: "Accept",
  ignore: "Ignore",
  sameYes: "Yes, same person",
  sameNo: "No, someone else",
  youAsked: "You asked",
  takeBack: "Take back",
} as const;

const FALLBACK_RELATIONS = ["Friend", "Colleague", "Family", "Neighbour"];
const LIKELY_SHOWN = 4;
const WORD_MAX = 40;

function IncomingCard({ link }: { link: Connection }) {
  const core = useAppCore();
  const likely = useLikelyRelations(link.id);
  const [chosen, setChosen] = useState<string | null>(null);
  const [typing, setTyping] = useState(false);
  const [word, setWord] = useState("");
  const [busy, setBusy] = useState(false);
  const first = greetingName(link.name || link.email || "");
  const offered = likely.data?.relations.slice(0, LIKELY_SHOWN) ?? [];
  const chips = offered.length > 0 ? offered.map((entry) => entry.name) : FALLBACK_RELATIONS;
  const guess = offered.find((entry) => entry.guess)?.name ?? null;
  const relation = word.trim() || chosen || guess;
  const run = async (action: () => Promise<unknown>) => {
    setBusy(true);
    await action();
    setBusy(false);
  };
  return (
    <article className="people-card" aria-label={`${link.name} wants to connect`}>
      <h3 className="quv-heading">{link.name || link.email} wants to connect</h3>
      <p className="small muted">{likely.data?.why || REQUESTS_TEXT.reason}</p>
      <p>How do you know {first}?</p>
      <div className="chip-row">
        {chips.map((name) => (
          <ChipButton
            key={name}
            selected={chosen === name}
            className={chosen === null && name === guess ? "chip--pencil" : undefined}
            onClick={() => setChosen(chosen === name ? null : name)}
          >
            {name}
          </ChipButton>
        ))}
        <ChipButton selected={typing} onClick={() => setTyping(true)}>
          {REQUESTS_TEXT.another}
        </ChipButton>
      </div>
      {typing && (
        <TextField aria-label={REQUESTS_TEXT.wordLabel} placeholder={REQUESTS_TEXT.wordPlaceholder} maxLength={WORD_MAX} value={word} autoFocus onChange={(event) => setWord(event.target.value)} />
      )}
      <p className="small muted">Only you see this. It helps QUV read “lunch with {first}”.</p>
      <div className="pv-actions">
        <Button variant="primary" busy={busy} onClick={() => void run(() => connectionActions(core).acceptAs(link, relation))}>
          {relation ? `Accept as ${relation}` : REQUESTS_TEXT.accept}
        </Button>
        <Button variant="quiet" disabled={busy} onClick={() => void run(() => connectionActions(core).ignore(link))}>
          {REQUESTS_TEXT.ignore}
        </Button>
      </div>
    </article>
  );
}

function SameCard({ link }: { link: Connection }) {
  const core = useAppCore();
  const candidates = link.same_person?.candidates ?? [];
  const answer = (personId: string | null) => void connectionActions(core).answerSame(link, personId);
  const one = candidates.length === 1 ? candidates[0]! : null;
  return (
    <article className="people-card" aria-label={one ? `Same ${one.name}?` : "Same person?"}>
      <h3 className="quv-heading">{one ? `Same ${one.name}?` : "Same person?"}</h3>
      <p className="small">
        {one
          ? `You already have “${one.name}” in your people. Is that ${link.name}, now connected? Asked once.`
          : `You already have ${nameList(candidates.map((entry) => `“${entry.name}”`))} in your people. Is one of them ${link.name}, now connected? Asked once.`}
      </p>
      <div className="pv-actions">
        {one ? (
          <Button variant="primary" onClick={() => answer(one.id)}>
            {REQUESTS_TEXT.sameYes}
          </Button>
        ) : (
          candidates.map((entry) => (
            <Button key={entry.id} onClick={() => answer(entry.id)}>
              Yes, {entry.name}
            </Button>
          ))
        )}
        <Button variant="quiet" onClick={() => answer(null)}>
          {REQUESTS_TEXT.sameNo}
        </Button>
      </div>
    </article>
  );
}

export function Requests() {
  const core = useAppCore();
  const data = usePeopleData();
  const wait = waiting(data);
  const nothing = wait.incoming.length + wait.same.length + wait.asks.length + wait.sent.length === 0;
  return (
    <Page title={REQUESTS_TEXT.title} sub={REQUESTS_TEXT.sub} back={{ to: "/people", label: "People" }}>
      {nothing && !data.loading ? (
        <EmptyState title={REQUESTS_TEXT.nothing} body={REQUESTS_TEXT.nothingBody} />
      ) : (
        <div className="people-cards">
          {wait.incoming.map((link) => (
            <IncomingCard key={link.id} link={link} />
          ))}
          {wait.same.map((link) => (
            <SameCard key={link.id} link={link} />
          ))}
          {wait.asks.map((group) => (
            <AskCard key={group.id} group={group} />
          ))}
          {wait.sent.length > 0 && (
            <Section title={REQUESTS_TEXT.youAsked}>
              <ul className="pv-rows">
                {wait.sent.map((link) => (
                  <li key={link.id} className="pv-line">
                    <span>
                      {link.name || link.email}
                      <span className="small muted"> · Waiting for {greetingName(link.name || link.email || "")} to accept</span>
                    </span>
                    <Button size="sm" variant="quiet" onClick={() => void connectionActions(core).takeBack(link)}>
                      {REQUESTS_TEXT.takeBack}
                    </Button>
                  </li>
                ))}
              </ul>
            </Section>
          )}
        </div>
      )}
    </Page>
  );
}
