// The quick-log box as it opens, shown while the app core and the screen load: the recorder about to listen, or,
// where there is no microphone, the empty typed field. Until the recorder has said which (a moment, on the window's
// first opening) it draws nothing rather than a listening box that may be wrong. What needs only the platform works
// at once (Esc closes the window); keys typed meanwhile wait in early-input.ts, and the screen goes on from them.
import { useEffect, useRef, useState } from "react";
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import { onWindowBlur } from "../../host/adapter/windows.ts";
import { listenTyped } from "../../host/contract/call.ts";
import { events } from "../../host/contract/names.ts";
import { shape } from "../../host/contract/shape.ts";
import { TYPED_LOG_MAX } from "../../kit/quick-phrases.ts";
import { useStore } from "../../lib/store.ts";
import { early, forgetEarly, type EarlyInput } from "./early-input.ts";
import { askMicrophone, microphone } from "./microphone.ts";
import { LevelMeter, LogItButton, QuickLogBox, QuickLogEntry, QuickLogFooter, TypedField } from "./parts.tsx";
import { inControl, isPrintable, meterLabelOf, statusOf } from "./quick-log.ts";

export function QuickLogFirstLook({ platform }: { platform: PlatformAdapter }) {
  const recorder = (platform as Partial<PlatformAdapter>).recorder;
  const here = useStore(microphone, (state) => (recorder ? state.here : "none"));
  const canRecord = here !== "none";
  const untouched: EarlyInput = { mode: canRecord ? "voice" : "type", text: "", send: false };
  const input = useStore(early, (state) => state.input) ?? untouched;
  const [leaving, setLeaving] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  // The window's root draws a new first look once the core is there: the field typed into before keeps the focus.
  const [typedBefore] = useState(() => early.getState().input?.mode === "type");

  const latest = useRef({ untouched, platform });
  latest.current = { untouched, platform };
  useEffect(() => {
    if (recorder && microphone.getState().here === "unknown") void askMicrophone(recorder);
  }, [recorder]);
  useEffect(() => {
    const current = () => early.getState().input ?? latest.current.untouched;
    const change = (next: Partial<EarlyInput>) => early.setState({ input: { ...current(), ...next } });
    const focusField = () => queueMicrotask(() => field.current?.focus());
    const onKey = (event: KeyboardEvent) => {
      const now = current();
      if (event.key === "Escape") {
        event.preventDefault();
        early.setState({ input: null, closed: true });
        setLeaving(true);
        void latest.current.platform.windows.closeSelf().catch(() => {});
      } else if (now.send) {
        // The text is on its way: the field takes nothing more.
      } else if (event.key === "Tab") {
        event.preventDefault();
        if (now.mode === "type" && latest.current.untouched.mode === "voice") change({ mode: "voice" });
        else if (now.mode === "voice") {
          change({ mode: "type" });
          focusField();
        }
      } else if (isPrintable(event) && (now.mode === "voice" || !inControl(event.target))) {
        event.preventDefault();
        change(now.mode === "voice" ? { mode: "type", text: event.key } : { text: (now.text + event.key).slice(0, TYPED_LOG_MAX) });
        focusField();
      }
    };
    window.addEventListener("keydown", onKey);
    // The window hides when it loses the focus, and each opening starts afresh: what was typed, or an Esc, is gone
    // with the opening it belonged to, as it is from the screen.
    const stops = [onWindowBlur(forgetEarly), listenTyped(events.tracker.quickLogOpen, shape.unknown(), forgetEarly)];
    return () => {
      window.removeEventListener("keydown", onKey);
      stops.forEach((stop) => stop());
    };
  }, []);

  if (here === "unknown") return null;
  const voice = input.mode === "voice";
  const send = () => {
    if (input.text.trim()) early.setState({ input: { ...input, send: true } });
  };
  return (
    <QuickLogBox firstLook leaving={leaving}>
      <QuickLogEntry
        mic={{
          phase: voice ? "starting" : "idle",
          disabled: !canRecord || input.send,
          start: () => early.setState({ input: { ...input, mode: "voice" } }),
          stop: () => {},
        }}
      >
        {voice ? (
          <LevelMeter level={0} thinking={false} label={meterLabelOf({ logged: false, understanding: false })} />
        ) : (
          <TypedField
            fieldRef={field}
            value={input.text}
            readOnly={input.send}
            autoFocus={typedBefore || !canRecord}
            onChange={(text) => early.setState({ input: { ...input, text } })}
            onEnter={send}
          />
        )}
      </QuickLogEntry>
      <QuickLogFooter status={statusOf({ logged: false, understanding: false, listening: voice, kept: false })} keysFor={input.mode} talk={canRecord}>
        {!voice && input.text.trim() && <LogItButton retry={false} onClick={send} />}
      </QuickLogFooter>
    </QuickLogBox>
  );
}
