// What runs now at the foot of the shell's pages but Today's, which shows it in its own card: the shell loads it once
// its first screen is up.
import { useAppCore } from "../../core/context.tsx";
import { timerOf } from "../../services/now-model.ts";
import { useNow, useNowActions, type NowModel } from "../../services/now.ts";
import { useStore } from "../../lib/store.ts";
import { clockTime } from "../../lib/time.ts";
import { Button } from "../button.tsx";
import { ChipButton } from "../chips.tsx";
import { useNowOpener } from "../contexts.ts";
import { Icon } from "../icons.tsx";
import { SecondsText } from "../ticking-text.tsx";
import { TimerPill, TypeGlyph } from "./now-bar.tsx";

function spokenNow(model: NowModel): string {
  if (model.paused) return model.paused.since !== null ? `Tracking paused since ${clockTime(model.paused.since, model.timeZone)}.` : "Tracking paused.";
  if (model.shown) return `What’s running: ${model.shown.title}.`;
  return "Nothing running.";
}

/** The running time as the bar shows it, its seconds written by the text itself. */
function TimerBar({ model }: { model: NowModel }) {
  if (!model.shown) return null;
  const { since, target } = model.shown;
  const { shows } = model.timerPrefs;
  return <SecondsText floor={model.now} text={(now) => timerOf(since, target, now, shows).bar} />;
}

/** The now bar: what runs, paused or nothing, and the button that opens the Now sheet. */
export function NowBar() {
  const model = useNow();
  const core = useAppCore();
  const opener = useNowOpener();
  const actions = useNowActions();
  const recorder = useStore(core.view, (state) => state.recorder);

  if (model.status === "loading") {
    return (
      <div className="nowbar__inner">
        <span className="skeleton nowbar__skeleton" aria-hidden="true" />
        <span className="sr-only" role="status">
          Loading…
        </span>
      </div>
    );
  }
  if (model.status === "error") {
    return (
      <div className="nowbar__inner">
        <span>Couldn’t load what’s running</span>
        <Button size="sm" onClick={model.retry}>
          Try again
        </Button>
      </div>
    );
  }

  const { shown, paused, timer, offer } = model;
  const meta =
    recorder === "starting" || recorder === "listening"
      ? "Listening…"
      : recorder === "sending"
        ? "Sending…"
        : null;
  return (
    <div className="nowbar__inner">
      <button type="button" className="nowbar__main press" aria-label={`${spokenNow(model)} Open Now.`} onClick={opener.openNow}>
        {paused ? (
          <>
            <Icon name="pause" size={18} />
            <span className="nowbar__text">
              <span className="nowbar__title">Tracking paused</span>
              {paused.since !== null && <span className="nowbar__meta xs muted">since {clockTime(paused.since, model.timeZone)}</span>}
            </span>
          </>
        ) : shown ? (
          <>
            <TypeGlyph type={shown.type} />
            <span className="nowbar__text">
              <span className="nowbar__title">
                {shown.title}
                {shown.also && ` · ${shown.also}`}
              </span>
              <span className="nowbar__meta xs muted num">
                {meta ?? (
                  <>
                    {shown.project && shown.project !== shown.title && `${shown.project} · `}
                    {!timer?.countdown && <TimerBar model={model} />}
                  </>
                )}
              </span>
            </span>
          </>
        ) : (
          <>
            <Icon name="mic" size={18} />
            <span className="nowbar__text">
              <span className="nowbar__title">Nothing running</span>
              <span className="nowbar__meta xs muted">{meta ?? "Say what you’re doing"}</span>
            </span>
          </>
        )}
      </button>
      {shown && !meta && <TimerPill model={model} />}
      {offer && (
        <ChipButton onClick={offer.take}>
          Continue {offer.what}
        </ChipButton>
      )}
      {paused && (
        <Button size="sm" disabled={actions.busy !== null} onClick={() => void actions.resume()}>
          Resume
        </Button>
      )}
    </div>
  );
}
