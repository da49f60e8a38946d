// The main window's status strip: one line that says when tracking is paused (with a way to resume) or when the
// computer cannot reach the service. Tracking goes on natively in every state; the strip only reports.
import { useEffect, useRef, useState } from "react";
import { Button } from "../../kit/button.tsx";
import { Icon } from "../../kit/icons.tsx";
import { LEAVING_MS } from "../../kit/toast-region.tsx";
import { clockTime, dayOf, resolvedZone } from "../../lib/time.ts";
import type { ConnectionState } from "../adapter/live.ts";
import type { TrackingAdapter, TrackingState } from "../adapter/types.ts";

/** The live connection counts as down for the strip after this long. */
export const RECONNECTING_AFTER_MS = 8_000;
const TICK_MS = 1_000;

export type StripStatus =
  | { kind: "paused"; until: number | null }
  | { kind: "offline" }
  | { kind: "reconnecting" }
  | null;

export interface StripInputs {
  tracking: TrackingState | null;
  online: boolean;
  downSince: number | null;
  now: number;
}

export function stripStatus({ tracking, online, downSince, now }: StripInputs): StripStatus {
  if (tracking?.paused && (tracking.until_ms === null || tracking.until_ms > now)) return { kind: "paused", until: tracking.until_ms };
  if (!online) return { kind: "offline" };
  return downSince !== null && now - downSince >= RECONNECTING_AFTER_MS ? { kind: "reconnecting" } : null;
}

export function stripTexts(status: Exclude<StripStatus, null>, now: number, zone: string, resumeFailed: boolean): { title: string; text: string } {
  switch (status.kind) {
    case "paused": {
      if (resumeFailed) return { title: "Tracking paused", text: "Couldn't resume. Try again." };
      if (status.until === null) return { title: "Tracking paused", text: "Until you resume" };
      if (dayOf(status.until, zone) !== dayOf(now, zone)) return { title: "Tracking paused", text: "Until tomorrow" };
      return { title: "Tracking paused", text: `Until ${clockTime(status.until, zone)}` };
    }
    case "offline":
      return { title: "You're offline", text: "Tracking goes on and syncs when you're back." };
    case "reconnecting":
      return { title: "Reconnecting…", text: "Tracking goes on and syncs when QUV answers." };
  }
}

export interface StatusStripProps {
  tracking: TrackingAdapter;
  watchConnection: (listener: (state: ConnectionState) => void) => () => void;
  now?: () => number;
  timeZone?: string;
}

const downStates = new Set(["connecting", "waiting", "offline"]);

export function StatusStrip({ tracking, watchConnection, now = Date.now, timeZone = resolvedZone() }: StatusStripProps) {
  const [trackingState, setTrackingState] = useState<TrackingState | null>(null);
  const [online, setOnline] = useState(() => (typeof navigator === "undefined" ? true : navigator.onLine));
  const [downSince, setDownSince] = useState<number | null>(null);
  const [time, setTime] = useState(now);
  const [resuming, setResuming] = useState(false);
  const [resumeFailed, setResumeFailed] = useState(false);

  useEffect(() => {
    let alive = true;
    void tracking.status().then((state) => {
      if (alive && state) setTrackingState(state);
    });
    const stop = tracking.subscribe(setTrackingState);
    return () => {
      alive = false;
      stop();
    };
  }, [tracking]);

  useEffect(() => {
    const up = () => setOnline(true);
    const down = () => setOnline(false);
    window.addEventListener("online", up);
    window.addEventListener("offline", down);
    return () => {
      window.removeEventListener("online", up);
      window.removeEventListener("offline", down);
    };
  }, []);

  useEffect(
    () =>
      watchConnection(({ state, since }) => {
        if (downStates.has(state)) setDownSince((current) => current ?? since);
        else setDownSince(null);
      }),
    [watchConnection],
  );

  const ticking = downSince !== null || (trackingState?.paused === true && trackingState.until_ms !== null);
  useEffect(() => {
    if (!ticking) return;
    setTime(now());
    const timer = setInterval(() => setTime(now()), TICK_MS);
    return () => clearInterval(timer);
  }, [ticking, now]);

  const status = stripStatus({ tracking: trackingState, online, downSince, now: ticking ? time : now() });
  const [shown, setShown] = useState<Exclude<StripStatus, null> | null>(status);
  const [leaving, setLeaving] = useState(false);
  const key = status ? `${status.kind}:${status.kind === "paused" ? status.until : ""}` : null;
  const latest = useRef(status);
  latest.current = status;
  // The key stands for the status: a new object with the same content changes nothing.
  useEffect(() => {
    const current = latest.current;
    if (current) {
      setShown(current);
      setLeaving(false);
      return;
    }
    setLeaving(true);
    const timer = setTimeout(() => {
      setShown(null);
      setLeaving(false);
    }, LEAVING_MS);
    return () => clearTimeout(timer);
  }, [key]);

  useEffect(() => {
    if (status?.kind !== "paused") setResumeFailed(false);
  }, [status?.kind]);

  if (!shown) return null;
  const texts = stripTexts(shown, time, timeZone, resumeFailed);
  const paused = shown.kind === "paused";
  const resume = async () => {
    setResuming(true);
    setResumeFailed(false);
    try {
      await tracking.resume();
      const state = await tracking.status();
      if (state) setTrackingState(state);
    } catch {
      setResumeFailed(true);
    } finally {
      setResuming(false);
    }
  };
  return (
    <div className="host-status" role="status" aria-live="polite" data-kind={shown.kind} data-leaving={leaving ? "true" : undefined}>
      <span className={`host-status__mark ${paused ? "host-status__mark--paused" : "host-status__mark--dot"}`} aria-hidden="true">
        {paused && <Icon name="pause" size={16} />}
      </span>
      <span className="host-status__text">
        <b>{texts.title}</b> <span className={paused && !resumeFailed ? "num" : undefined}>{texts.text}</span>
      </span>
      {paused && (
        <Button variant="ghost" size="sm" busy={resuming} onClick={() => void resume()}>
          Resume
        </Button>
      )}
    </div>
  );
}
