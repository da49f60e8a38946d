// The pieces every logging surface shares: the typed-log form, the type panel with its quick phrases, the talk panel
// with the voice ring, and the "Say a change" button of the block sheets.
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { useConsent } from "../core/consent.ts";
import { useAppCore, useTick } from "../core/context.tsx";
import type { SendContext, SendResult } from "../core/services.ts";
import { useLevelFeed, useRecorder, useTypedSend } from "../services/logs/hooks.ts";
import { NO_MICROPHONE_TEXT, ringPhaseOf } from "../services/logs/recording.ts";
import { useQuickLogShortcut } from "../services/settings/hooks.ts";
import { acceleratorKeys } from "../services/settings/shortcuts.ts";
import { Button } from "./button.tsx";
import { ChipButton } from "./chips.tsx";
import { cx } from "./class-join.ts";
import { KeyChips } from "./fields.tsx";
import { useMedia } from "./hooks.ts";
import { ConsentBlock } from "./titles.tsx";
import { createLevelChannel } from "./voice/level.ts";
import { MicButton, VoiceRing } from "./voice/voice-ring.tsx";
import { quickPhrases, TYPED_LOG_MAX } from "./quick-phrases.ts";

const settled = (result: SendResult) => result.kind === "sent" || result.kind === "queued";

export interface TypedLogFormProps {
  placeholder?: string;
  /** Shows "Cancel", and Escape cancels. */
  cancel?: boolean;
  onCancel?(): void;
  /** After a log was sent or queued: the field is empty again. */
  onDone?(result: SendResult): void;
  autoFocus?: boolean;
  capture?: SendContext["capture"];
  /** Controlled text, for quick phrases that fill the field. */
  text?: string;
  onTextChange?(text: string): void;
  describedBy?: string;
}

export function TypedLogForm({
  placeholder = "e.g. back from lunch, on abc",
  cancel = true,
  onCancel,
  onDone,
  autoFocus = true,
  capture,
  text: controlled,
  onTextChange,
  describedBy,
}: TypedLogFormProps) {
  const [own, setOwn] = useState("");
  const text = controlled ?? own;
  const setText = (next: string) => (onTextChange ? onTextChange(next) : setOwn(next));
  const field = useRef<HTMLInputElement>(null);
  const consent = useConsent();
  const { send, sending } = useTypedSend();

  useEffect(() => {
    if (autoFocus) field.current?.focus();
  }, [autoFocus]);

  const submit = async () => {
    if (!text.trim()) {
      field.current?.focus();
      return;
    }
    const result = await send(text, consent.state === "needed", capture);
    if (settled(result)) {
      setText("");
      onDone?.(result);
    }
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void submit();
    } else if (event.key === "Escape" && cancel) {
      event.preventDefault();
      event.stopPropagation();
      onCancel?.();
    }
  };

  return (
    <form
      className="log-form"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div className="field">
        <input
          ref={field}
          className="input"
          aria-label="Type a log"
          placeholder={placeholder}
          maxLength={TYPED_LOG_MAX}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
          aria-describedby={describedBy}
        />
      </div>
      <div className="log-form__actions">
        {cancel && (
          <Button variant="quiet" size="sm" onClick={onCancel}>
            Cancel
          </Button>
        )}
        <Button type="submit" variant="primary" size="sm" busy={sending}>
          Log
        </Button>
      </div>
    </form>
  );
}

/** The body of the type sheet ("What are you doing?"): quick phrases, then the form and the consent notice. */
export function TypePanel({ running, onDone }: { running: string | null; onDone?(result: SendResult): void }) {
  const [text, setText] = useState("");
  const noticeId = useId();
  const consent = useConsent();
  return (
    <div className="type-panel">
      <p className="muted">Type it as you’d say it.</p>
      <div className="chip-row" role="group" aria-label="Quick phrases">
        {quickPhrases(running).map((phrase) => (
          <ChipButton key={phrase.label} onClick={() => setText(phrase.text)}>
            {phrase.label}
          </ChipButton>
        ))}
      </div>
      <TypedLogForm
        placeholder="Say it in your words"
        cancel={false}
        text={text}
        onTextChange={setText}
        {...(onDone ? { onDone } : {})}
        {...(consent.state === "needed" ? { describedBy: noticeId } : {})}
      />
      <ConsentBlock id={noticeId} />
    </div>
  );
}

export const TYPE_PANEL_TITLE = "What are you doing?";

const minutesSeconds = (ms: number) => {
  const seconds = Math.max(0, Math.floor(ms / 1_000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
};

/** Since when the recorder has been listening; null while it does not. */
function useListeningSince(phase: string): number | null {
  const core = useAppCore();
  const [since, setSince] = useState<number | null>(null);
  useEffect(() => {
    if (phase === "starting" || phase === "listening") setSince((value) => value ?? core.now());
    else if (phase === "idle") setSince(null);
  }, [phase, core]);
  return since;
}

export interface TalkPanelProps {
  /** Cancels the recording, then opens the type panel. */
  onType(): void;
  /** Closes the sheet. */
  onClose(): void;
  /** Opened by the microphone: starts listening, and closes itself once the recorder is idle again. */
  openedByMic?: boolean;
  /** In the Now sheet: "or type a log" under the microphone, in place of the Type and Cancel buttons. */
  inNow?: boolean;
}

/** The body of the sheet the microphone opens. */
export function TalkPanel({ onType, onClose, openedByMic = false, inNow = false }: TalkPanelProps) {
  const recorder = useRecorder();
  const consent = useConsent();
  const touch = useMedia("(pointer: coarse)");
  const [channel] = useState(createLevelChannel);
  useLevelFeed(channel);
  const since = useListeningSince(recorder.phase);
  // The clock runs only while it is shown: from the start of listening.
  const now = Math.max(useTick(1_000, { enabled: since !== null }), since ?? 0);
  const active = recorder.phase !== "idle";
  const wasActive = useRef(false);
  const started = useRef(false);
  const noticeShown = consent.state === "needed";

  // Opened by "Log": record at once; when that cannot start (no microphone after all, or it failed), the panel turns
  // into the typing panel so the log still has somewhere to go.
  useEffect(() => {
    if (!openedByMic || started.current || !recorder.available) return;
    started.current = true;
    void recorder.start(noticeShown).then((listening) => {
      if (!listening) onType();
    });
  }, [openedByMic, recorder, noticeShown, onType]);
  // A recording that ran and ended closes the panel; a start that never listened leaves it to the typing panel.
  useEffect(() => {
    if (recorder.phase === "listening" || recorder.phase === "sending") wasActive.current = true;
    else if (!active && wasActive.current && openedByMic) onClose();
  }, [active, recorder.phase, openedByMic, onClose]);

  const listening = recorder.phase === "starting" || recorder.phase === "listening";
  const hint = listening
    ? "Tap the square to finish, or just stop talking."
    : recorder.phase === "sending"
      ? "Sending your log…"
      : touch
        ? "Tap to talk · Hold to type"
        : "Click to talk · Hold to type";

  return (
    <div className="talk-panel">
      <p className="talk-panel__status" role="status">
        {listening && (
          <>
            <span className="talk-panel__dot" aria-hidden="true" />
            Listening
          </>
        )}
        {recorder.phase === "sending" && "Understanding"}
        {since !== null && <span className="talk-panel__time"> {minutesSeconds(now - since)}</span>}
      </p>
      <VoiceRing phase={ringPhaseOf(recorder.phase)} channel={channel}>
        <MicButton
          phase={recorder.phase}
          size="phone"
          disabled={!recorder.available}
          start={() => void recorder.start(noticeShown)}
          stop={() => void recorder.stop()}
          onLongPress={onType}
        />
      </VoiceRing>
      <p className="talk-panel__prompt">{recorder.available ? "Say what you're doing…" : NO_MICROPHONE_TEXT}</p>
      <p className="talk-panel__hint small muted">{hint}</p>
      {inNow && (
        <button
          type="button"
          className="talk-panel__type linkish press small"
          onClick={() => {
            void recorder.cancel();
            onType();
          }}
        >
          or type a log
        </button>
      )}
      <ConsentBlock />
      {!inNow && <div className="talk-panel__footer">
        <Button
          variant="secondary"
          onClick={() => {
            void recorder.cancel();
            onType();
          }}
        >
          Type
        </Button>
        <Button
          variant="quiet"
          onClick={() => {
            void recorder.cancel();
            onClose();
          }}
        >
          Cancel
        </Button>
      </div>}
    </div>
  );
}

export interface SayChangeProps {
  /** The example shown under the button while idle. */
  example: string;
  context?: Omit<SendContext, "noticeShown">;
  className?: string;
}

/**
 * The block sheets' button that records a change as an ordinary voice log. While idle it names the quick-log
 * shortcut's keys whenever one is set, registered or not: the button itself is the way in, the keys only a hint.
 */
export function SayChangeButton({ example, context, className }: SayChangeProps) {
  const recorder = useRecorder();
  const consent = useConsent();
  const shortcut = useQuickLogShortcut();
  const shortcutKeys = shortcut?.accelerator ? acceleratorKeys(shortcut.accelerator) : null;
  const state = recorder.phase === "sending" ? "thinking" : recorder.phase === "idle" ? "idle" : "listening";
  const texts: Record<typeof state, { main: string; sub: ReactNode }> = {
    listening: { main: "Listening…", sub: "Tap to stop and send" },
    thinking: { main: "Understanding…", sub: `“${example}”` },
    idle: { main: "Say a change", sub: `“${example}”` },
  };
  return (
    <div className={cx("say-change", className)}>
      <ConsentBlock />
      <button
        type="button"
        className="say-change__button press"
        data-state={state}
        disabled={!recorder.available || state === "thinking"}
        onClick={() => {
          if (state === "listening") void recorder.stop();
          else void recorder.start(consent.state === "needed", context);
        }}
      >
        <span className="say-change__main">{texts[state].main}</span>
        <span className="say-change__sub small">{texts[state].sub}</span>
        {state === "listening" && (
          <span className="say-change__level" aria-hidden="true" style={{ transform: `scaleX(${Math.max(0.08, recorder.level)})` }} />
        )}
      </button>
      {state === "idle" && shortcutKeys && shortcutKeys.length > 0 && (
        <p className="say-change__keys small muted">
          or press <KeyChips keys={shortcutKeys} />
          <span className="sr-only">{shortcutKeys.join(" ")}</span>
        </p>
      )}
    </div>
  );
}
