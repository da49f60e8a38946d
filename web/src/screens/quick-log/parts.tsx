// The quick-log box's layout, drawn alike by its screen and by its first look while the screen loads
// (first-look.tsx). Nothing here reaches the app core: the first look must show before the core has loaded.
import type { CSSProperties, ReactNode, Ref } from "react";
import { Button } from "../../kit/button.tsx";
import { KeyChip } from "../../kit/fields.tsx";
import { TYPED_LOG_MAX } from "../../kit/quick-phrases.ts";
import { MicButton, type MicButtonProps } from "../../kit/voice/mic-button.tsx";
import type { EntryMode } from "./early-input.ts";
import { meterFactors } from "./quick-log.ts";

export function QuickLogBox({
  firstLook = false,
  leaving = false,
  boxRef,
  children,
}: {
  firstLook?: boolean;
  leaving?: boolean;
  boxRef?: Ref<HTMLElement>;
  children: ReactNode;
}) {
  return (
    <section
      ref={boxRef}
      className="surface-window ql quick-log"
      data-screen="quick-log"
      data-first-look={firstLook ? "true" : undefined}
      role="dialog"
      aria-label="Log what you’re doing"
      data-leaving={leaving ? "true" : undefined}
    >
      {/* The box shows no title of its own; a screen reader still hears what it is. */}
      <h1 className="sr-only">Log what you’re doing</h1>
      {children}
    </section>
  );
}

/** The microphone and, beside it, the level meter or the typed field. */
export function QuickLogEntry({ mic, children }: { mic: Pick<MicButtonProps, "phase" | "disabled" | "start" | "stop">; children: ReactNode }) {
  return (
    <div className="quick-log__entry">
      <MicButton size="tray" {...mic} />
      {children}
    </div>
  );
}

export function LevelMeter({ level, thinking, label }: { level: number; thinking: boolean; label: string }) {
  return (
    <div className="quick-log__meter" role="img" aria-label={label} data-thinking={thinking ? "true" : undefined}>
      {meterFactors.map((factor, index) => (
        <span key={index} className="quick-log__bar" style={{ "--bar": (level * factor).toFixed(3) } as CSSProperties} />
      ))}
    </div>
  );
}

export function TypedField({
  fieldRef,
  value,
  readOnly,
  onChange,
  onEnter,
  autoFocus = false,
}: {
  fieldRef: Ref<HTMLInputElement>;
  value: string;
  readOnly: boolean;
  onChange: (value: string) => void;
  onEnter: () => void;
  /** Focused as it mounts: the keys typed before it went on into it. */
  autoFocus?: boolean;
}) {
  return (
    <div className="field quick-log__field">
      <input
        ref={fieldRef}
        className="input"
        aria-label="Type a log"
        placeholder="What are you doing? e.g. Lunch with Ilse"
        maxLength={TYPED_LOG_MAX}
        readOnly={readOnly}
        autoFocus={autoFocus}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !readOnly && !event.nativeEvent.isComposing) {
            event.preventDefault();
            event.stopPropagation();
            onEnter();
          }
        }}
      />
    </div>
  );
}

/** The status line (or why the last send failed), the keys while nothing is sent, and the box's buttons. */
export function QuickLogFooter({
  status,
  failure = null,
  keysFor,
  talk = true,
  children,
}: {
  status: string;
  failure?: string | null;
  /** The mode whose keys show; null once a log is sent. */
  keysFor: EntryMode | null;
  /** Whether Tab can switch to talking: not where there is no microphone. */
  talk?: boolean;
  children?: ReactNode;
}) {
  return (
    <footer className="quick-log__footer">
      {failure ? (
        <p className="small quick-log__failure" role="alert">
          {failure}
        </p>
      ) : (
        <p className="small" role="status" aria-live="polite">
          {status}
        </p>
      )}
      {keysFor && (
        <p className="small muted quick-log__keys">
          {(keysFor === "voice" || talk) && (
            <>
              <KeyChip>Tab</KeyChip> {keysFor === "voice" ? "type instead" : "talk instead"}{" "}
            </>
          )}
          <KeyChip>Esc</KeyChip> cancel
        </p>
      )}
      {children}
    </footer>
  );
}

export function LogItButton({ retry, onClick }: { retry: boolean; onClick: () => void }) {
  return (
    <Button size="sm" variant="primary" onClick={onClick}>
      {retry ? "Try again" : "Log it"} <KeyChip>Enter</KeyChip>
    </Button>
  );
}
