// "Report a problem": a tester's feedback from any screen, with the screen they came from, and what they sent before.
import { useNavigate, useRouter, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { TESTER_LIMITS } from "../../client/constants.ts";
import { useTick, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { Icon } from "../../kit/icons.tsx";
import { Page } from "../../kit/page.tsx";
import "./feedback.css";
import { queryStatus } from "../../lib/query-status.ts";
import { relativeTime } from "../../services/admin/values.ts";
import { feedbackTexts, useMyFeedback, useMyTester, useSendFeedback } from "../../services/testers/hooks.ts";
import { clipLength, countText, feedbackScreen, platformName, recordingState } from "../../services/testers/words.ts";

const COUNTER_FROM = 3_600;
const OFFLINE = "You're offline. Try again when you're back.";
const FAILED = "Something went wrong. Try again.";

function FeedbackForm({ screen }: { screen: string | undefined }) {
  const { send, sending } = useSendFeedback();
  const [text, setText] = useState("");
  const [message, setMessage] = useState<{ ok: boolean; text: string } | null>(null);
  const length = [...text].length;
  const submit = async () => {
    const outcome = await send(text, screen);
    if (!outcome) return;
    if (outcome.ok) {
      setText("");
      setMessage({ ok: true, text: "Sent. Thank you." });
    } else setMessage({ ok: false, text: outcome.message });
  };
  return (
    <form
      className="card feedback-form"
      aria-label="Report a problem"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <textarea
        className="feedback-textarea"
        rows={6}
        aria-label="Your feedback"
        placeholder="What happened, or what would make QUV better?"
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          setMessage(null);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter" && (event.ctrlKey || event.metaKey) && !event.nativeEvent.isComposing) {
            event.preventDefault();
            void submit();
          }
        }}
      />
      {length >= COUNTER_FROM && (
        <p className="xs" data-over={length > TESTER_LIMITS.FEEDBACK_MAX_CHARS || undefined}>{`${countText(length)} / 4,000`}</p>
      )}
      {message && (
        <p className="small" role={message.ok ? "status" : "alert"}>
          {message.ok && <Icon name="check" size={16} />} {message.text}
        </p>
      )}
      <Button type="submit" variant="primary" busy={sending} disabled={text.trim() === ""}>
        {sending ? "Sending…" : "Send"}
      </Button>
    </form>
  );
}

function SentBefore() {
  const query = useMyFeedback(true);
  const zone = useTimeZone();
  const now = useTick(30_000);
  if (query.isPending) return <div className="feedback-skeleton" aria-busy="true" />;
  if (!query.data) {
    return (
      <p className="small">
        Couldn't load what you sent.{" "}
        <Button size="sm" variant="quiet" onClick={() => void query.refetch()}>
          Try again
        </Button>
      </p>
    );
  }
  const items = [
    ...query.data.feedback.map((feedback) => ({ at: Date.parse(feedback.created_at), kind: "feedback" as const, feedback })),
    ...query.data.recordings.map((recording) => ({ at: Date.parse(recording.recorded_at), kind: "recording" as const, recording })),
  ].sort((a, b) => b.at - a.at);
  return (
    <section aria-label="Sent before" className="feedback-sent">
      <h2 className="quv-heading">Sent before</h2>
      {items.length === 0 ? (
        <p className="small muted">Nothing sent yet.</p>
      ) : (
        <ul className="feedback-list">
          {items.map((item) =>
            item.kind === "feedback" ? (
              <li key={item.feedback.id}>
                <p>{item.feedback.body}</p>
                <p className="xs muted">
                  {[
                    item.feedback.said ? "Said" : null,
                    relativeTime(item.at, now, zone),
                    [item.feedback.platform ? platformName(item.feedback.platform) : null, item.feedback.app_version].filter(Boolean).join(" ") || null,
                  ]
                    .filter(Boolean)
                    .join(" · ")}
                </p>
              </li>
            ) : (
              <li key={item.recording.id}>
                <p className="muted">{recordingState(item.recording)}</p>
                <p className="xs muted">{`Said · ${relativeTime(item.at, now, zone)} · ${clipLength(item.recording.duration_ms)}`}</p>
              </li>
            ),
          )}
        </ul>
      )}
    </section>
  );
}

export function FeedbackRoute() {
  const search = useSearch({ strict: false }) as { from?: string };
  const navigate = useNavigate();
  const router = useRouter();
  const { tester, query, retry } = useMyTester();
  const status = queryStatus(query);
  const back = () => {
    if (router.history.length > 1) router.history.back();
    else void navigate({ to: "/today" });
  };
  return (
    <Page
      title="Report a problem"
      sub="It goes to the QUV team, with this app's version and the screen you came from."
      back={{ to: "/settings/testing", crumb: "Testing QUV" }}
    >
      {status === "loading" ? (
        <div className="feedback-skeleton" aria-busy="true" />
      ) : status !== "ready" ? (
        <p role="alert">
          {status === "offline" ? OFFLINE : FAILED}{" "}
          <Button size="sm" onClick={retry}>
            Try again
          </Button>
        </p>
      ) : !tester ? (
        <div>
          <p>{feedbackTexts.notTester}</p>
          <Button onClick={back}>Back</Button>
        </div>
      ) : (
        <>
          <FeedbackForm screen={feedbackScreen(search.from)} />
          <SentBefore />
        </>
      )}
    </Page>
  );
}
