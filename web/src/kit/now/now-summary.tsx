// The top of the Now sheet: what runs, paused or nothing, its clock, and the answers to a passed target. It loads with
// the shell's log sheet.
import { useState } from "react";
import type { Block } from "../../client/schemas/timeline.ts";
import type { TimeUpQuestion } from "../../services/now-model.ts";
import { useCountdownAnswer, useLiveTimer, useNow, useNowActions, useSecondsNow, type NowModel, type Shown } from "../../services/now.ts";
import { clockDuration, clockTime, longDuration } from "../../lib/time.ts";
import { typeLabel } from "../../lib/labels.ts";
import { Button } from "../button.tsx";
import { Chip, ChipButton } from "../chips.tsx";
import { KeyChips } from "../fields.tsx";
import { TickingText } from "../ticking-text.tsx";
import { originWords } from "./now-bar.tsx";

/** The Now sheet's running time: the big clock or countdown and how long so far. */
function SummaryClock({ model, shown }: { model: NowModel; shown: Shown }) {
  const timer = useLiveTimer(model);
  const now = useSecondsNow(model);
  const zone = model.timeZone;
  const elapsed = now - shown.since;
  return timer?.countdown ? (
    <>
      <p className="now-summary__big num" aria-label={`${timer.big} ${timer.unit}`}>
        <TickingText text={timer.big ?? ""} /> <span className="small muted">{timer.unit}</span>
      </p>
      <p className="small muted">
        started {clockTime(shown.since, zone)} · {longDuration(elapsed)} so far
      </p>
    </>
  ) : (
    <>
      <p className="now-summary__big num">
        <TickingText text={clockDuration(elapsed)} />
      </p>
      <p className="small muted">since {clockTime(shown.since, zone)}</p>
    </>
  );
}

/** The question of a passed target with its answers ("15 more" only while it is not late). */
export function CountdownQuestion({ question, block, title }: { question: TimeUpQuestion; block: Block; title: string }) {
  const answer = useCountdownAnswer();
  const [busy, setBusy] = useState(false);
  const run = async (kind: "done" | "more" | "keep") => {
    if (busy) return;
    setBusy(true);
    try {
      await answer(question, kind, block, title);
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="now-question" role="group" aria-label="Time’s up">
      <Button variant="primary" disabled={busy} onClick={() => void run("done")}>
        Done
      </Button>
      {!question.late && (
        <Button disabled={busy} onClick={() => void run("more")}>
          15 more
        </Button>
      )}
      <Button variant="quiet" disabled={busy} onClick={() => void run("keep")}>
        Keep going
      </Button>
    </div>
  );
}

/** The top of the Now sheet: what runs (or the pause, or nothing) and what can be done about it. */
export function NowSummary({
  onOpenBlock,
  onOpenReading,
  shortcutKeys,
}: {
  onOpenBlock?: (block: Block) => void;
  /** Opens what a log still being read started, before its block has come. */
  onOpenReading?: () => void;
  shortcutKeys?: readonly string[] | null;
}) {
  const model = useNow();
  const actions = useNowActions();
  const { shown, paused, timeUp, offer, last, timeZone: zone } = model;

  let head;
  if (paused) {
    head = (
      <>
        <p className="xs muted">Paused on every device</p>
        <h3 className="now-summary__title">Tracking paused</h3>
        {paused.since !== null && (
          <p className="small muted">
            since {clockTime(paused.since, zone)}
            {paused.what && `, after ${paused.what}`}
          </p>
        )}
      </>
    );
  } else if (shown) {
    head = (
      <>
        <p className="xs muted">
          {typeLabel(shown.type)}
          {shown.target !== null && ` · till ${clockTime(shown.target, zone)}`}
        </p>
        {shown.block ? (
          <button type="button" className="now-summary__title linkish press" onClick={() => shown.block && onOpenBlock?.(shown.block)}>
            {shown.title}
          </button>
        ) : onOpenReading ? (
          <button type="button" className="now-summary__title linkish press" onClick={onOpenReading}>
            {shown.title}
          </button>
        ) : (
          <h3 className="now-summary__title">{shown.title}</h3>
        )}
        <div className="now-summary__chips">
          {shown.project && <Chip>{shown.project}</Chip>}
          {shown.area && <Chip>{shown.area}</Chip>}
          {originWords[shown.origin] && <Chip>{originWords[shown.origin]}</Chip>}
        </div>
        <SummaryClock model={model} shown={shown} />
      </>
    );
  } else {
    head = (
      <>
        <h3 className="now-summary__title">Nothing running</h3>
        {last && (
          <p className="small muted">
            Last: {last.what}, until {clockTime(last.until, zone)}
          </p>
        )}
        {offer && <ChipButton onClick={offer.take}>Continue {offer.what}</ChipButton>}
      </>
    );
  }

  return (
    <section className="now-summary" aria-label="Now">
      {head}
      <div className="now-summary__actions">
        {paused ? (
          <Button variant="primary" disabled={actions.busy !== null} onClick={() => void actions.resume()}>
            Resume
          </Button>
        ) : timeUp && shown?.block ? (
          <CountdownQuestion question={timeUp} block={shown.block} title={shown.title} />
        ) : (
          <>
            {shown?.block && (
              <Button disabled={actions.busy !== null} onClick={() => shown.block && void actions.stop(shown.block, shown.title)}>
                Stop
              </Button>
            )}
            <Button variant="quiet" disabled={actions.busy !== null} onClick={() => void actions.pause()}>
              Pause tracking
            </Button>
          </>
        )}
      </div>
      {shortcutKeys && (
        <p className="xs muted now-summary__shortcut">
          Quick log from any app <KeyChips keys={shortcutKeys} />
        </p>
      )}
    </section>
  );
}
