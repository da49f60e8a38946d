// The capture card: the window in front was marked as a moment; the card says so, offers a note or an undo, and
// closes by itself a little later (not while the pointer rests on it).
import { useEffect, useRef, useState } from "react";
import { uuidv7 } from "../../client/ids.ts";
import { Button } from "../../kit/button.tsx";
import { Icon } from "../../kit/icons.tsx";
import { clockTime } from "../../lib/time.ts";
import { CAPTURE_TITLES_KEY, captureLine, capturePut, withTitle, type WindowCapture } from "./capture.ts";
import { useCaptureDeps } from "./deps.ts";

type Marked = { captureId: string; itemId: string; at: number; line: string; capture: WindowCapture };
export type CaptureState =
  | { kind: "waiting" }
  | ({ kind: "marked" } & Marked)
  | ({ kind: "failed" } & Marked)
  | ({ kind: "removed" } & Marked)
  | { kind: "private"; at: number }
  | { kind: "nothing"; at: number };

export const CLOSE_AFTER_MS = 8_000;
export const CLOSE_AFTER_REMOVED_MS = 1_600;
export const HOVER_RECHECK_MS = 1_000;

export function CaptureScreen() {
  const { api, platform, clock, timers, zone } = useCaptureDeps();
  const [state, setState] = useState<CaptureState>({ kind: "waiting" });
  const hovered = useRef(false);
  const close = () => void platform.windows?.closeSelf().catch(() => {});

  const send = async (marked: Marked) => {
    try {
      await api.putCapture(marked.captureId, capturePut(marked.capture, marked.itemId));
    } catch {
      setState((current) => (current.kind === "marked" && current.captureId === marked.captureId ? { ...marked, kind: "failed" } : current));
    }
  };

  useEffect(() => {
    let gone = false;
    const take = async () => {
      const capture = platform.capture ? await platform.capture.take().catch(() => null) : null;
      if (gone) return;
      if (!capture) return close();
      if (capture.kind !== "window") return setState({ kind: capture.kind, at: capture.at_ms });
      const window: WindowCapture = { ...capture, kind: "window" };
      const marked: Marked = { captureId: uuidv7(clock), itemId: uuidv7(clock), at: capture.at_ms, line: captureLine(window), capture: window };
      setState({ kind: "marked", ...marked });
      if (capture.title.trim()) {
        const stored = await platform.kv.get(CAPTURE_TITLES_KEY).catch(() => null);
        await platform.kv.set(CAPTURE_TITLES_KEY, withTitle(stored ?? null, marked.captureId, capture.title)).catch(() => {});
      }
      await send(marked);
    };
    void take();
    return () => {
      gone = true;
    };
    // The pending capture is taken once per mount: the window mounts a fresh card each time it is shown.
  }, []);

  const settledKind = state.kind === "waiting" || state.kind === "failed" ? null : state.kind;
  useEffect(() => {
    if (settledKind === null) return;
    let timer: unknown;
    const check = () => {
      if (hovered.current) timer = timers.setTimeout(check, HOVER_RECHECK_MS);
      else close();
    };
    timer = timers.setTimeout(check, settledKind === "removed" ? CLOSE_AFTER_REMOVED_MS : CLOSE_AFTER_MS);
    return () => timers.clearTimeout(timer);
  }, [settledKind, timers]);

  if (state.kind === "waiting") {
    return (
      <section className="surface-window capture-card" data-screen="capture" role="status" aria-label="Captured" aria-busy="true">
        <h1 className="sr-only">Captured</h1>
      </section>
    );
  }

  const time = clockTime(state.at, zone);
  const texts: Record<Exclude<CaptureState["kind"], "waiting">, [string, string]> = {
    marked: [`Moment marked · ${time}`, "line" in state ? state.line : ""],
    removed: ["Removed the moment", "line" in state ? state.line : ""],
    failed: ["Couldn’t mark the moment", "QUV couldn’t reach the server. Try again."],
    private: ["Not captured", "That app is private, so QUV never reads it."],
    nothing: ["Nothing to capture", "No window was in front."],
  };
  const [title, line] = texts[state.kind];

  return (
    <section
      className="surface-window capture-card"
      data-screen="capture"
      role="status"
      aria-label="Captured"
      data-state={state.kind}
      onPointerEnter={() => (hovered.current = true)}
      onPointerLeave={() => (hovered.current = false)}
    >
      <span className="capture-card__badge" aria-hidden="true">
        <Icon name={state.kind === "marked" ? "check" : "close"} size={16} />
      </span>
      <div className="capture-card__text">
        <h1 className="capture-card__title">{title}</h1>
        <p className="capture-card__line small muted">{line}</p>
      </div>
      <div className="capture-card__actions">
        {state.kind === "marked" && (
          <>
            <Button size="sm" onClick={() => platform.capture?.noteFor({ capture_id: state.captureId, item_id: state.itemId })}>
              <Icon name="mic" size={16} />
              Add a note
            </Button>
            <Button
              size="sm"
              variant="quiet"
              onClick={() => {
                setState({ ...state, kind: "removed" });
                void api.deleteCapture(state.captureId).catch(() => {});
              }}
            >
              Undo
            </Button>
          </>
        )}
        {state.kind === "failed" && (
          <Button
            size="sm"
            onClick={() => {
              const marked = { ...state, kind: "marked" as const };
              setState(marked);
              void send(marked);
            }}
          >
            Try again
          </Button>
        )}
        <Button size="sm" variant="primary" onClick={close}>
          Done
        </Button>
      </div>
    </section>
  );
}
