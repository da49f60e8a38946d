// The quick-log box: opens listening (or typing, without a microphone), sends one log, shows what QUV understood,
// and closes itself once the log has settled.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import { useConsent } from "../../core/consent.ts";
import { useAppCore } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import type { SendContext, SendResult } from "../../core/services.ts";
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import { AskOnceDialog } from "../../kit/ask-once-dialog.tsx";
import { Button } from "../../kit/button.tsx";
import { Chip, ChipButton } from "../../kit/chips.tsx";
import { KeyChip } from "../../kit/fields.tsx";
import { useDebounced } from "../../kit/hooks.ts";
import { BlockGlyph } from "../../kit/icons.tsx";
import { quickPhrases, TYPED_LOG_MAX } from "../../kit/quick-phrases.ts";
import { ConsentBlock } from "../../kit/titles.tsx";
import { ToastRegion } from "../../kit/toast-region.tsx";
import { MicButton } from "../../kit/voice/mic-button.tsx";
import { isBlockType, blockTypeWords } from "../../lib/vocabulary.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { useStore } from "../../lib/store.ts";
import { nameList } from "../../lib/labels.ts";
import { useRecorder, useTypedSend, useVoiceLog } from "../../services/logs/hooks.ts";
import { useNow } from "../../services/now.ts";
import { CLOSE_ANYWAY_MS, closeDelay, meterFactors, PREVIEW_DELAY_MS, PREVIEW_MIN_CHARS, previewOf, type Preview } from "./quick-log.ts";

export const HOVER_RECHECK_MS = 1_000;

type Mode = "voice" | "type";
type Link = SendContext["capture"] | null;

const isPrintable = (event: KeyboardEvent) => event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey;
const inControl = (target: EventTarget | null) => target instanceof Element && target.closest("button, input, textarea, a") !== null;

export function QuickLogScreen() {
  const core = useAppCore();
  const platform = core.platform as Partial<PlatformAdapter>;
  const consent = useConsent();
  const catalog = useCatalog();
  const nowModel = useNow();
  const running = nowModel.shown;
  const [mode, setMode] = useState<Mode>("voice");
  const [logId, setLogId] = useState<string | null>(null);
  /** A recording the service could not take, waiting in the logs service for "Try again". */
  const [keptId, setKeptId] = useState<string | null>(null);
  const [text, setText] = useState("");
  /** Why the last typed send failed; the text stays for "Try again" until it is sent or changed. */
  const [failure, setFailure] = useState<string | null>(null);
  const [heard, setHeard] = useState<string | null>(null);
  const [leaving, setLeaving] = useState(false);
  const [peak, setPeak] = useState(0);
  const link = useRef<Link>(null);
  const hovered = useRef(false);
  const closing = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  const { send } = useTypedSend();
  const { log } = useVoiceLog(logId);
  const noticeShown = consent.state === "needed";

  const close = useCallback(() => {
    if (closing.current) return;
    closing.current = true;
    const attempt = () => {
      if (hovered.current) {
        core.timers.setTimeout(attempt, HOVER_RECHECK_MS);
        return;
      }
      setLeaving(true);
      void platform.windows?.closeSelf().catch(() => {});
    };
    attempt();
  }, [core, platform]);

  const onSent = useCallback(
    (result: SendResult) => {
      if (result.kind === "sent") setLogId(result.log.id);
      else if (result.kind === "queued") close();
      else if (result.kind === "kept") setKeptId(result.id);
    },
    [close],
  );
  const recorder = useRecorder({ onSent });
  const listening = recorder.phase === "starting" || recorder.phase === "listening";
  const sent = logId !== null;

  const startVoice = useCallback(() => {
    setMode("voice");
    void recorder.start(noticeShown, link.current ? { capture: link.current } : {});
  }, [recorder, noticeShown]);

  // First mount: take the note link, then listen at once where a microphone is.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void (async () => {
      link.current = platform.capture ? await platform.capture.takeNote().then((note) => (note ? { capture_id: note.capture_id, item_id: note.item_id ?? null } : null), () => null) : null;
      if (recorder.available) startVoice();
      else setMode("type");
    })();
  }, [platform, recorder.available, startVoice]);

  useEffect(() => {
    if (recorder.phase === "listening") setPeak((value) => Math.max(value, recorder.level));
  }, [recorder.phase, recorder.level]);

  const sendTyped = useCallback(
    async (value: string) => {
      const trimmed = value.trim();
      if (!trimmed || sent) return;
      if (listening) await recorder.cancel();
      setHeard(trimmed);
      setFailure(null);
      const result = await send(trimmed, noticeShown, link.current ?? undefined);
      if (result.kind === "sent") setLogId(result.log.id);
      else if (result.kind === "queued") close();
      else {
        // Nothing is lost: what failed (a typed text or a quick phrase) waits in the field for "Try again".
        setHeard(null);
        setMode("type");
        setText(trimmed);
        setFailure(result.message);
      }
    },
    [sent, listening, recorder, send, noticeShown, close],
  );

  // A kept recording leaves the list when it was sent (its log is cached by then) or discarded.
  const stillKept = useStore(core.logs.kept, (state) => keptId !== null && state.logs.some((entry) => entry.id === keptId));
  useEffect(() => {
    if (keptId === null || stillKept) return;
    setKeptId(null);
    if (core.queryClient.getQueryData(queryKeys.log(keptId))) setLogId(keptId);
    else close();
  }, [keptId, stillKept, core, close]);

  // Closing once the log settles.
  useEffect(() => {
    if (!logId) return;
    const timer = core.timers.setTimeout(close, CLOSE_ANYWAY_MS);
    return () => core.timers.clearTimeout(timer);
  }, [logId, core, close]);
  const delay = log ? closeDelay(log) : null;
  useEffect(() => {
    if (delay === null || delay === CLOSE_ANYWAY_MS) return;
    if (delay === 0) return close();
    const timer = core.timers.setTimeout(close, delay);
    return () => core.timers.clearTimeout(timer);
  }, [delay, core, close]);

  // The preview of what a typed text names, read once the typing rests; it goes at once when the text gets too short.
  const settledText = useDebounced(text, PREVIEW_DELAY_MS);
  const preview = useMemo(() => {
    const long = (value: string) => value.trim().length >= PREVIEW_MIN_CHARS;
    return mode === "type" && !sent && long(text) && long(settledText) ? previewOf(settledText, catalog.projects, catalog.people) : null;
  }, [mode, sent, text, settledText, catalog.projects, catalog.people]);

  // Keys anywhere in the window.
  const keys = useRef({ mode, sent, listening, recorder, startVoice, close });
  keys.current = { mode, sent, listening, recorder, startVoice, close };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const state = keys.current;
      if (event.key === "Escape") {
        event.preventDefault();
        void state.recorder.cancel();
        state.close();
      } else if (event.key === "Enter" && state.sent) {
        event.preventDefault();
        state.close();
      } else if (event.key === "Tab" && !state.sent) {
        event.preventDefault();
        if (state.mode === "voice") {
          if (state.listening) void state.recorder.cancel();
          setMode("type");
          queueMicrotask(() => field.current?.focus());
        } else {
          state.startVoice();
        }
      } else if (state.sent) {
        return;
      } else if (state.mode === "voice" && event.key === "Enter" && state.recorder.phase === "listening") {
        event.preventDefault();
        void state.recorder.stop();
      } else if (isPrintable(event) && (state.mode === "voice" || !inControl(event.target))) {
        event.preventDefault();
        if (state.mode === "voice") {
          if (state.listening) void state.recorder.cancel();
          setMode("type");
          setText(event.key);
        } else {
          setText((value) => (value + event.key).slice(0, TYPED_LOG_MAX));
          setFailure(null);
        }
        queueMicrotask(() => field.current?.focus());
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const logged = log?.status === "applied";
  const understanding = recorder.phase === "sending" || (sent && !logged);
  const status = logged
    ? "Logged"
    : understanding
      ? "Understanding…"
      : listening
        ? "Listening… stop talking, or press Enter"
        : stillKept
          ? "Not sent yet"
          : "Enter logs it";
  const meterLabel = logged ? "Logged" : understanding ? "Understanding…" : "Listening…";
  const showMeter = mode === "voice" || (sent && !heard);
  const words = log?.transcript || heard;

  return (
    <section
      className="surface-window ql quick-log"
      data-screen="quick-log"
      role="dialog"
      aria-label="Log what you’re doing"
      data-leaving={leaving ? "true" : undefined}
      onPointerEnter={() => (hovered.current = true)}
      onPointerLeave={() => (hovered.current = false)}
    >
      {/* The box shows no title of its own; a screen reader still hears what it is. */}
      <h1 className="sr-only">Log what you’re doing</h1>
      <div className="quick-log__entry">
        <MicButton
          phase={recorder.phase}
          size="tray"
          disabled={sent || !recorder.available}
          start={startVoice}
          stop={() => void recorder.stop()}
        />
        {showMeter ? (
          <LevelMeter level={listening ? recorder.level : logged ? peak : 0} thinking={understanding} label={meterLabel} />
        ) : (
          <div className="field quick-log__field">
            <input
              ref={field}
              className="input"
              aria-label="Type a log"
              placeholder="What are you doing? e.g. Lunch with Ilse"
              maxLength={TYPED_LOG_MAX}
              readOnly={sent}
              value={text}
              onChange={(event) => {
                setText(event.target.value);
                setFailure(null);
              }}
              onKeyDown={(event) => {
                if (event.key === "Enter" && !sent && !event.nativeEvent.isComposing) {
                  event.preventDefault();
                  event.stopPropagation();
                  void sendTyped(text);
                }
              }}
            />
          </div>
        )}
      </div>

      {!sent && preview && <PreviewChips preview={preview} areaName={(id) => catalog.area(id)?.name ?? null} />}

      {sent && words && (
        <div className="quick-log__result">
          <p className="quick-log__words">{words}</p>
          {log && <UnderstoodChips log={log} />}
        </div>
      )}

      {!sent && !listening && nowModel.status === "ready" && (
        <div className="quick-log__now">
          {running && <p className="small muted">Now: {running.also ? `${running.title} · ${running.also}` : running.title}</p>}
          <div className="chip-row" role="group" aria-label="Quick phrases">
            {quickPhrases(running?.title ?? null).map((phrase) => (
              <ChipButton key={phrase.label} onClick={() => void sendTyped(phrase.text)}>
                {phrase.label}
              </ChipButton>
            ))}
          </div>
        </div>
      )}

      <ConsentBlock />

      <footer className="quick-log__footer">
        {failure && !sent ? (
          <p className="small quick-log__failure" role="alert">
            {failure}
          </p>
        ) : (
          <p className="small" role="status" aria-live="polite">
            {status}
          </p>
        )}
        {!sent && (
          <p className="small muted quick-log__keys">
            <KeyChip>Tab</KeyChip> {mode === "voice" ? "type instead" : "talk instead"} <KeyChip>Esc</KeyChip> cancel
          </p>
        )}
        {logged && logId && (
          <Button
            size="sm"
            variant="quiet"
            onClick={() => {
              void core.logs.undo(logId).finally(close);
            }}
          >
            Undo
          </Button>
        )}
        {mode === "type" && text.trim() && !sent && (
          <Button size="sm" variant="primary" onClick={() => void sendTyped(text)}>
            {failure ? "Try again" : "Log it"} <KeyChip>Enter</KeyChip>
          </Button>
        )}
      </footer>
      <ToastRegion toasts={core.toasts} />
      <AskOnceDialog askOnce={core.askOnce} />
    </section>
  );
}

function LevelMeter({ level, thinking, label }: { level: number; thinking: boolean; label: string }) {
  return (
    <div className="quick-log__meter" role="img" aria-label={label} data-thinking={thinking ? "true" : undefined}>
      {meterFactors.map((factor, index) => (
        <span key={index} className="quick-log__bar" style={{ "--bar": (level * factor).toFixed(3) } as CSSProperties} />
      ))}
    </div>
  );
}

function PreviewChips({ preview, areaName }: { preview: Preview; areaName: (id: string) => string | null }) {
  const area = preview.project?.area_id ? areaName(preview.project.area_id) : null;
  return (
    <div className="chip-row quick-log__preview" aria-label="What QUV sees">
      {area && <Chip>{area}</Chip>}
      {preview.project && <Chip>{preview.project.name}</Chip>}
      {preview.people.length > 0 && <Chip>with {preview.people.map((person) => person.name).join(", ")}</Chip>}
    </div>
  );
}

function UnderstoodChips({ log }: { log: VoiceLog }) {
  const catalog = useCatalog();
  const parse = log.parse;
  if (!parse) return null;
  const mainArea = catalog.areas.find((area) => area.key === parse.areas.main || area.name.toLowerCase() === parse.areas.main.toLowerCase());
  const project = parse.project?.startsWith("new:") ? parse.project.slice(4) : catalog.project(parse.project)?.name;
  const type = parse.type && isBlockType(parse.type) ? parse.type : null;
  const parts = parse.activity.trim() ? [] : (log.parts ?? []).slice(0, 3);
  return (
    <div className="chip-row" aria-label="What QUV understood">
      {type && (
        <Chip>
          <BlockGlyph type={type} /> {blockTypeWords[type].label}
        </Chip>
      )}
      {mainArea && <Chip>{mainArea.name}</Chip>}
      {project && <Chip>{project}</Chip>}
      {parse.also && <Chip>{parse.also}</Chip>}
      {parse.people.length > 0 && <Chip>with {nameList(parse.people)}</Chip>}
      {parts.map((part, index) => (
        <Chip key={index}>
          {part.type && isBlockType(part.type) && <BlockGlyph type={part.type} />} {part.activity}
        </Chip>
      ))}
    </div>
  );
}
