// The answer panel: asks the service a question and shows, in turn, a waiting placeholder, the answer (sentence,
// picture, links and the user's own words when the service could not tell) or the failure with a retry. An answer
// that arrives after a newer question, or after the panel closed, is dropped.
import { Link, useNavigate } from "@tanstack/react-router";
import { useCallback, useEffect, useRef, useState } from "react";
import { ApiError, NetworkError } from "../../client/errors.ts";
import { uuidv7 } from "../../client/ids.ts";
import { QUESTION_MAX_CHARS, type Ask, type Bars, type Picture, type Sparkline, type Strip } from "../../client/schemas/ask.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { valueText } from "../../lib/value-text.ts";
import { Button } from "../../kit/button.tsx";
import { Icon } from "../../kit/icons.tsx";
import { areaTint } from "../../kit/log/rows.ts";
import { ResultRow } from "../../kit/search/parts.tsx";
import { answerArea, askTexts, barShares, boldPart, refDestination, resultDestination, SPARK, sparkGeometry, STRIP, stripGeometry, type AskFailure } from "./answer.ts";

export type AnswerPanel =
  | { state: "idle" }
  | { state: "asking"; question: string }
  | { state: "answered"; question: string; answer: Ask }
  | { state: "failed"; question: string; failure: AskFailure };

export function failureOf(error: unknown): AskFailure {
  if (error instanceof NetworkError) return "offline";
  if (error instanceof ApiError && error.status === 429) return "too_many";
  return "failed";
}

/** Asks the question whenever it changes; retry asks again with the same id and text. */
export function useAnswerPanel(question: string): { panel: AnswerPanel; retry(): void } {
  const core = useAppCore();
  const zone = useTimeZone();
  const [panel, setPanel] = useState<AnswerPanel>({ state: "idle" });
  const asks = useRef(0);
  const last = useRef<{ id: string; q: string } | null>(null);

  const send = useCallback(
    (id: string, q: string) => {
      const mine = ++asks.current;
      last.current = { id, q };
      setPanel({ state: "asking", question: q });
      core.api.ask({ id, q, tz: zone }).then(
        ({ ask }) => {
          if (asks.current === mine) setPanel({ state: "answered", question: q, answer: ask });
        },
        (error: unknown) => {
          if (asks.current === mine) setPanel({ state: "failed", question: q, failure: failureOf(error) });
        },
      );
    },
    [core, zone],
  );

  useEffect(() => {
    const q = question.trim().slice(0, QUESTION_MAX_CHARS);
    if (q === "") {
      asks.current += 1;
      setPanel({ state: "idle" });
      return;
    }
    send(uuidv7(core.clock), q);
    return () => {
      // A newer question, or the panel going away, leaves this one's answer unread.
      asks.current += 1;
    };
  }, [question, send, core]);

  const retry = useCallback(() => {
    if (last.current) send(last.current.id, last.current.q);
  }, [send]);
  return { panel, retry };
}

function Sentence({ text }: { text: string }) {
  const parts = boldPart(text);
  return (
    <p className="answer__sentence" aria-live="polite">
      {parts ? (
        <>
          {parts.before}
          <strong>{parts.bold}</strong>
          {parts.after}
        </>
      ) : (
        text
      )}
    </p>
  );
}

function SparklinePicture({ picture }: { picture: Sparkline }) {
  const shape = sparkGeometry(picture);
  const unit = picture.unit;
  return (
    <figure className="answer-spark">
      <svg viewBox={`0 0 ${SPARK.width} ${SPARK.height}`} role="img" aria-label={picture.label}>
        <g transform={`translate(${SPARK.left} ${SPARK.top})`}>
          {shape.band && picture.band && (
            <>
              <rect x={0} y={shape.band.y} width={SPARK.plotWidth} height={shape.band.height} rx={4} className="answer-spark__band" fill="currentColor" opacity={0.12} />
              <text x={SPARK.plotWidth} y={Math.round((shape.band.highY + 4) * 10) / 10} className="xs">
                {valueText(picture.band.high, unit)}
              </text>
              <text x={SPARK.plotWidth} y={Math.round((shape.band.lowY + 4) * 10) / 10} className="xs">
                {valueText(picture.band.low, unit)}
              </text>
            </>
          )}
          <path d={shape.path} fill="none" stroke="currentColor" strokeWidth={1.75} />
          {shape.dots.map((dot, index) => (
            <circle key={index} cx={dot.x} cy={dot.y} r={dot.r} fill="currentColor" />
          ))}
        </g>
        <text x={10} y={94} className="xs">
          {picture.from_label}
        </text>
        <text x={236} y={94} className="xs" textAnchor="end">
          {picture.to_label}
        </text>
      </svg>
      {picture.band_label && (
        <figcaption className="xs muted">
          <span className="answer-spark__swatch" aria-hidden="true" /> {picture.band_label}
        </figcaption>
      )}
    </figure>
  );
}

function BarsPicture({ picture }: { picture: Bars }) {
  const shares = barShares(picture);
  return (
    <figure className="answer-bars" role="img" aria-label={picture.label}>
      {picture.rows.map((row, index) => (
        <div key={`${index}:${row.label}`} className={row.now ? "answer-bars__row answer-bars__row--now" : "answer-bars__row"}>
          <span className="small">{row.label}</span>
          <span className="answer-bars__track">
            <span className="answer-bars__bar" style={{ display: "block", width: `${shares.rows[index]}%` }} />
            {shares.mark !== null && <span className="answer-bars__mark" style={{ left: `${shares.mark}%` }} />}
          </span>
          <span className="small num">{valueText(row.value, picture.unit)}</span>
        </div>
      ))}
      {picture.mark && <figcaption className="xs muted">| {picture.mark.label}</figcaption>}
    </figure>
  );
}

function StripPicture({ picture }: { picture: Strip }) {
  const shape = stripGeometry(picture);
  return (
    <svg className="answer-strip" viewBox={`0 0 ${STRIP.width} ${STRIP.height}`} role="img" aria-label={picture.label}>
      <line x1={shape.line.x1} x2={shape.line.x2} y1={STRIP.lineY} y2={STRIP.lineY} stroke="currentColor" strokeWidth={2} />
      {shape.dashed && <line x1={shape.dashed.x1} x2={shape.dashed.x2} y1={STRIP.lineY} y2={STRIP.lineY} stroke="currentColor" strokeWidth={2} strokeDasharray="4 4" />}
      <circle cx={STRIP.startX} cy={STRIP.lineY} r={4.5} fill="currentColor" />
      <circle cx={STRIP.endX} cy={STRIP.lineY} r={4.5} fill={picture.open ? "none" : "currentColor"} stroke="currentColor" strokeWidth={1.5} />
      <text x={STRIP.startX} y={STRIP.labelY} className="xs">
        {picture.from.label}
      </text>
      <text x={STRIP.toLabelX} y={STRIP.labelY} className="xs" textAnchor="end">
        {picture.to.label}
      </text>
    </svg>
  );
}

function PictureView({ picture }: { picture: Picture }) {
  if (picture.type === "sparkline") return <SparklinePicture picture={picture} />;
  if (picture.type === "bars") return <BarsPicture picture={picture} />;
  return <StripPicture picture={picture} />;
}

function Answered({ question, answer, onClose }: { question: string; answer: Ask; onClose(): void }) {
  const zone = useTimeZone();
  const catalog = useCatalog();
  const core = useAppCore();
  const navigate = useNavigate();
  const areaKey = answerArea(answer.kind);
  const area = areaKey ? (catalog.areas.find((entry) => entry.key === areaKey) ?? { key: areaKey }) : null;
  return (
    <section className="answer" aria-label={question} style={area ? areaTint(area) : undefined} data-kind={answer.kind ?? undefined}>
      <div className="answer__head">
        <Sentence text={answer.sentence} />
        <button type="button" className="btn btn--quiet btn--sm btn--icon press" aria-label={askTexts.close} onClick={onClose}>
          <Icon name="close" size={16} />
        </button>
      </div>
      {answer.picture && <PictureView picture={answer.picture} />}
      {answer.refs.length > 0 && (
        <nav className="answer__refs">
          {answer.refs.map((ref) => {
            const where = refDestination(ref, zone);
            return (
              <Link key={`${ref.kind}:${ref.id}:${ref.line_id ?? ""}`} to={where.to} params={where.params as never} search={(where.search ?? {}) as never} className="small">
                {ref.label} <Icon name="chevronRight" size={14} />
              </Link>
            );
          })}
        </nav>
      )}
      {!answer.can_tell && answer.found.length > 0 && (
        <section aria-label={askTexts.inYourWords}>
          <h3 className="label">{askTexts.inYourWords}</h3>
          {answer.found.map((result) => (
            <ResultRow key={result.id} result={result} terms={[]} now={core.now()} zone={zone} marks={false} onOpen={(found) => void navigate(resultDestination(found) as never)} />
          ))}
        </section>
      )}
    </section>
  );
}

/** The panel for a question; the shell's answer slot renders it. */
export function AnswerView({ question, onClose }: { question: string; onClose(): void }) {
  const { panel, retry } = useAnswerPanel(question);
  if (panel.state === "idle") return null;
  if (panel.state === "asking") {
    return (
      <div className="answer answer__waiting" role="status" aria-label={askTexts.waiting}>
        <span style={{ width: "90%" }} />
        <span style={{ width: "70%" }} />
        <span style={{ width: "40%" }} />
      </div>
    );
  }
  if (panel.state === "failed") {
    return (
      <div className="answer" role="alert">
        <p>{askTexts.failures[panel.failure]}</p>
        <Button size="sm" onClick={retry}>
          {askTexts.retry}
        </Button>
      </div>
    );
  }
  return <Answered question={panel.question} answer={panel.answer} onClose={onClose} />;
}
