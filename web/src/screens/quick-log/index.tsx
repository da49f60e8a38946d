// The quick-log box: opens listening (or typing, without a microphone), sends one log, shows what QUV understood,
// and closes itself once the log has settled.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import { useConsent } from "../../core/consent.ts";
import { useAppCore } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import type { SendContext, SendResult } from "../../core/services.ts";
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import { AskOnceDialog } from "../../kit/ask-once-dialog.tsx";
import { Button } from "../../kit/button.tsx";
import { Chip, ChipButton } from "../../kit/chips.tsx";
import { useDebounced } from "../../kit/hooks.ts";
import { BlockGlyph } from "../../kit/icons.tsx";
import { quickPhrases, TYPED_LOG_MAX } from "../../kit/quick-phrases.ts";
import { ConsentBlock } from "../../kit/titles.tsx";
import { ToastRegion } from "../../kit/toast-region.tsx";
import { isBlockType, blockTypeWords } from "../../lib/vocabulary.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { useStore } from "../../lib/store.ts";
import { nameList } from "../../lib/labels.ts";
import { useRecorder, useTypedSend, useVoiceLog } from "../../services/logs/hooks.ts";
import { useNow } from "../../services/now.ts";
import { peekEarly, takeEarly, type EntryMode } from "./early-input.ts";
import { askMicrophone, microphone } from "./microphone.ts";
import { LevelMeter, LogItButton, QuickLogBox, QuickLogEntry, QuickLogFooter, TypedField } from "./parts.tsx";
import {
  CLOSE_ANYWAY_MS,
  closeDelay,
  inControl,
  isPrintable,
  meterLabelOf,
  PREVIEW_DELAY_MS,
  PREVIEW_MIN_CHARS,
  previewOf,
  statusOf,
  type Preview,
} from "./quick-log.ts";

export const HOVER_RECHECK_MS = 1_000;

type Link = SendContext["capture"] | null;

export function QuickLogScreen() {
  const core = useAppCore();
  const platform = core.platform as Partial<PlatformAdapter>;
  const consent = useConsent();
  const catalog = useCatalog();
  const nowModel = useNow();
  const running = nowModel.shown;
  // What the first look took before this screen came (early-input.ts): the first render goes on from it.
  const [typedEarly] = useState(() => peekEarly().input);
  const [logId, setLogId] = useState<string | null>(null);
  /** A recording the service could not take, waiting in the logs service for "Try again". */
  const [keptId, setKeptId] = useState<string | null>(null);
  /** Why the last typed send failed; the text stays for "Try again" until it is sent or changed. */
  const [failure, setFailure] = useState<string | null>(null);
  const [heard, setHeard] = useState<string | null>(null);
  const [leaving, setLeaving] = useState(false);
  const [peak, setPeak] = useState(0);
  const link = useRef<Link>(null);
  const mounted = useRef(false);
  const box = useRef<HTMLElement>(null);
  const closing = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  const { send } = useTypedSend();
  const { log } = useVoiceLog(logId);
  const noticeShown = consent.state === "needed";

  // Whether the pointer is over the box is asked of the page's hover state at each try, not kept from the box's
  // pointer events: when the row under a resting pointer gives way to the log's reading, the web engine sends the
  // pointer's later leave to the row that went, and the box would wait for a leave that never comes.
  const close = useCallback(() => {
    if (closing.current) return;
    closing.current = true;
    const attempt = () => {
      if (box.current?.matches(":hover")) {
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
  // What the first look or an earlier opening learnt of the microphone, and what the recorder says since.
  const here = useStore(microphone, (state) => (platform.recorder ? state.here : "none"));
  const canTalk = recorder.available && here !== "none";
  const viewMicrophone = useStore(core.view, (state) => state.microphone);
  useEffect(() => {
    if (viewMicrophone !== "unknown") microphone.setState({ here: viewMicrophone === "none" ? "none" : "there" });
  }, [viewMicrophone]);
  const [mode, setMode] = useState<EntryMode>(() => typedEarly?.mode ?? (canTalk ? "voice" : "type"));
  // Read by the first mount's start after it waited: a key may have chosen typing meanwhile.
  const modeNow = useRef(mode);
  const switchTo = useCallback((next: EntryMode) => {
    modeNow.current = next;
    setMode(next);
  }, []);
  const [text, setText] = useState(() => typedEarly?.text ?? "");
  const [focusField, setFocusField] = useState(typedEarly?.mode === "type" || !canTalk);
  /** Typing from now on, with the caret in the field (a field already there is focused, a new one focuses itself). */
  const typeNow = useCallback(() => {
    switchTo("type");
    setFocusField(true);
    queueMicrotask(() => field.current?.focus());
  }, [switchTo]);
  // Until the first mount has taken the note link and started the recorder, the box shows it starting, as the first
  // look did, rather than a moment of "Enter logs it".
  const [opening, setOpening] = useState(true);
  const phase = opening && mode === "voice" && canTalk && recorder.phase === "idle" ? "starting" : recorder.phase;
  const listening = recorder.phase === "starting" || recorder.phase === "listening";
  const shownListening = phase === "starting" || phase === "listening";
  const sent = logId !== null;

  const startVoice = useCallback(async () => {
    switchTo("voice");
    const listening = await recorder.start(noticeShown, link.current ? { capture: link.current } : {});
    // A start that found no microphone, or one it may not use, leaves the box for typing; the recorder said why.
    if (!listening && mounted.current && !closing.current && modeNow.current === "voice" && core.view.getState().recorder === "idle") typeNow();
  }, [core, recorder, noticeShown, switchTo, typeNow]);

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
        switchTo("type");
        setText(trimmed);
        setFailure(result.message);
      }
    },
    [sent, listening, recorder, send, noticeShown, close, switchTo],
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
  const keys = useRef({ mode, sent, listening, recorder, canTalk, startVoice, close, sendTyped });
  keys.current = { mode, sent, listening, recorder, canTalk, startVoice, close, sendTyped };

  // First mount: go on from what the first look took, take the note link, then listen at once where a microphone
  // is, unless a key chose typing meanwhile, the box is closing, or the window went away.
  const started = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    // Keys may have come between the first render and now: what the first look holds now counts.
    const { input, closed } = takeEarly();
    if (closed) {
      setOpening(false);
      close();
      return;
    }
    if (input) {
      switchTo(input.mode);
      setText(input.text);
      if (input.mode === "type") setFocusField(true);
    }
    void (async () => {
      link.current = platform.capture ? await platform.capture.takeNote().then((note) => (note ? { capture_id: note.capture_id, item_id: note.item_id ?? null } : null), () => null) : null;
      // A microphone known to be there is asked again by the start; one not known to be there is asked now, so a
      // box without one never starts listening (a microphone plugged in since is found here too).
      const found = microphone.getState().here === "there" ? "there" : await askMicrophone(platform.recorder);
      // The recorder hook reads the same answer: the microphone button goes off with it.
      if (found === "none") core.view.set({ microphone: "none" });
      setOpening(false);
      if (!mounted.current || closing.current) return;
      const latest = keys.current;
      if (input?.send) void latest.sendTyped(input.text);
      else if (modeNow.current === "voice" && found === "there" && platform.recorder) void latest.startVoice();
      else typeNow();
    })();
  }, [core, platform, close, switchTo, typeNow]);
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
          switchTo("type");
          queueMicrotask(() => field.current?.focus());
        } else if (state.canTalk) {
          void state.startVoice();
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
          switchTo("type");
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
  }, [switchTo]);

  const logged = log?.status === "applied";
  const understanding = recorder.phase === "sending" || (sent && !logged);
  const status = statusOf({ logged, understanding, listening: shownListening, kept: stillKept });
  const showMeter = mode === "voice" || (sent && !heard);
  const words = log?.transcript || heard;

  return (
    <QuickLogBox leaving={leaving} boxRef={box}>
      <QuickLogEntry mic={{ phase, disabled: sent || !canTalk, start: () => void startVoice(), stop: () => void recorder.stop() }}>
        {showMeter ? (
          <LevelMeter level={listening ? recorder.level : logged ? peak : 0} thinking={understanding} label={meterLabelOf({ logged, understanding })} />
        ) : (
          <TypedField
            fieldRef={field}
            value={text}
            readOnly={sent}
            autoFocus={focusField}
            onChange={(value) => {
              setText(value);
              setFailure(null);
            }}
            onEnter={() => void sendTyped(text)}
          />
        )}
      </QuickLogEntry>

      {!sent && preview && <PreviewChips preview={preview} areaName={(id) => catalog.area(id)?.name ?? null} />}

      {sent && words && (
        <div className="quick-log__result">
          <p className="quick-log__words">{words}</p>
          {log && <UnderstoodChips log={log} />}
        </div>
      )}

      {!sent && !shownListening && nowModel.status === "ready" && (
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

      <QuickLogFooter status={status} failure={sent ? null : failure} keysFor={sent ? null : mode} talk={canTalk}>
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
        {mode === "type" && text.trim() && !sent && <LogItButton retry={Boolean(failure)} onClick={() => void sendTyped(text)} />}
      </QuickLogFooter>
      <ToastRegion toasts={core.toasts} />
      <AskOnceDialog askOnce={core.askOnce} />
    </QuickLogBox>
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
