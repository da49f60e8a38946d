// The two global shortcuts: each shown as key caps, recorded from a key press, checked against what the system and
// common apps already use, and registered through the desktop.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useRef, useState, type KeyboardEvent } from "react";
import type { Shortcut } from "../../host/contract/schemas.ts";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { KeyChips } from "../../kit/fields.tsx";
import { acceleratorKeys, acceleratorText, DEFAULT_SHORTCUTS, pressedCombination, PROBLEM_TEXTS, shortcutProblem } from "../../services/settings/shortcuts.ts";
import { modifierLabel } from "../../shell/navigation.ts";
import { ShortcutsDialog } from "../../shell/shortcuts-dialog.tsx";
import { Row, RowGroup, SettingsBlock } from "./rows.tsx";

interface ShortcutPlace {
  get(): Promise<Shortcut>;
  set(accelerator: string | null): Promise<Shortcut>;
}

interface ShortcutRowProps {
  which: string;
  title: string;
  sub: string;
  place: ShortcutPlace;
  fallback: string;
  /** The wide layout's key caps start recording too. */
  capsButton: boolean;
}

function ShortcutRow({ which, title, sub, place, fallback, capsButton }: ShortcutRowProps) {
  const queryClient = useQueryClient();
  const key = ["shortcut", which];
  const state = useQuery({ queryKey: key, queryFn: () => place.get(), staleTime: Infinity }).data;
  const [recording, setRecording] = useState(false);
  const [held, setHeld] = useState<string[]>([]);
  const [note, setNote] = useState<{ ok: boolean; text: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  const send = async (accelerator: string | null) => {
    setBusy(true);
    try {
      const answer = await place.set(accelerator);
      if (answer.registered) {
        queryClient.setQueryData(key, answer);
        setNote({ ok: true, text: "Saved. Press it anywhere to log." });
        setRecording(false);
      } else {
        queryClient.setQueryData(key, await place.get().catch(() => state));
        setNote({ ok: false, text: PROBLEM_TEXTS.taken });
      }
    } catch {
      setNote({ ok: false, text: PROBLEM_TEXTS.taken });
    } finally {
      setBusy(false);
    }
  };

  const start = () => {
    setRecording(true);
    setHeld([]);
    setNote(null);
    queueMicrotask(() => box.current?.focus());
  };

  const onKeyDown = (event: KeyboardEvent) => {
    event.preventDefault();
    event.stopPropagation();
    if (busy) return;
    const pressed = pressedCombination(event);
    if (event.code === "Escape" && !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey) {
      setRecording(false);
      return;
    }
    if ("held" in pressed) {
      setHeld(pressed.held.map((modifier) => (modifier === "Super" ? "Win" : modifier)));
      return;
    }
    const problem = shortcutProblem(pressed);
    if (problem) {
      setNote({ ok: false, text: PROBLEM_TEXTS[problem] });
      return;
    }
    void send(acceleratorText(pressed));
  };

  const current = state?.accelerator ?? fallback;
  return (
    <Row title={title} sub={sub}>
      {recording ? (
        <div
          ref={box}
          className="set-keys set-keys--recording"
          tabIndex={0}
          role="textbox"
          aria-label={`${title}: press the keys you want`}
          aria-busy={busy || undefined}
          onKeyDown={onKeyDown}
          onBlur={() => {
            if (!busy) setRecording(false);
          }}
        >
          {held.length > 0 ? <KeyChips keys={held} /> : "Press the keys you want"}
          <span className="xs muted">Hold Ctrl, Alt or Shift and press a key. Esc cancels.</span>
        </div>
      ) : (
        <span className="set-row__end">
          {capsButton ? (
            <button type="button" className="set-caps press" aria-label={`Change ${title}: now ${acceleratorKeys(current).join(" + ")}`} onClick={start}>
              <KeyChips keys={acceleratorKeys(current)} />
            </button>
          ) : (
            <KeyChips keys={acceleratorKeys(current)} />
          )}
          <Button size="sm" onClick={start}>
            Change
          </Button>
          {current !== fallback && (
            <Button size="sm" variant="quiet" busy={busy} onClick={() => void send(null)}>
              Use the default
            </Button>
          )}
        </span>
      )}
      {!recording && state && !state.registered && <p className="small">Not working right now: another app holds it. Choose another.</p>}
      {note && (
        <p className="small" role={note.ok ? "status" : "alert"}>
          {note.text}
        </p>
      )}
    </Row>
  );
}

export function ShortcutSection({ wide }: { wide: boolean }) {
  const platform = useAppCore().platform as { quickLogShortcut?: ShortcutPlace; capture?: { shortcut: ShortcutPlace }; desktop?: { info: { os: string } } };
  const [all, setAll] = useState(false);
  const quickLog = platform.quickLogShortcut && (
    <ShortcutRow
      which="quick-log"
      title={wide ? "Log" : "Quick log shortcut"}
      sub={wide ? "Opens the quick-log box over any app, listening at once" : "Opens the quick-log box over any app."}
      place={platform.quickLogShortcut}
      fallback={DEFAULT_SHORTCUTS.quickLog}
      capsButton={wide}
    />
  );
  const capture = platform.capture && (
    <ShortcutRow which="capture" title="Capture this" sub="Marks the moment and what’s on screen" place={platform.capture.shortcut} fallback={DEFAULT_SHORTCUTS.capture} capsButton={wide} />
  );
  if (!wide)
    return (
      <>
        {quickLog && <RowGroup>{quickLog}</RowGroup>}
        {capture && <RowGroup>{capture}</RowGroup>}
      </>
    );
  return (
    <SettingsBlock title="Shortcuts" sub="The first two work over any app. Pick another if one clashes; QUV checks the system’s own first.">
      <RowGroup>
        {quickLog}
        {capture}
        <Row
          title="All shortcuts in the app"
          sub="Press ? anywhere"
          end={
            <Button size="sm" onClick={() => setAll(true)}>
              Show
            </Button>
          }
        />
      </RowGroup>
      <ShortcutsDialog open={all} onOpenChange={setAll} mod={modifierLabel(platform.desktop?.info.os)} />
    </SettingsBlock>
  );
}
