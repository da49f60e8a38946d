// The pictures of a screen shared in the meeting: a strip of up to twelve, what each moment showed and the text read
// from it, and asking for the slides to be described. The service's answer is read leniently: a field it leaves out
// or shapes otherwise drops that part, never the page. The desktop's request proxy carries answers as text only, so a
// picture can reach the page only as base64 JPEG text; raw bytes arrive mangled and leave an empty tile, never a
// broken image.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { clockTime } from "../../lib/time.ts";
import { failure } from "../../services/meetings/data.ts";
import { backedOffPeriod } from "../../core/backoff.ts";

export const SCREEN_TEXT = {
  describing: "Describing the slides…",
  consent: "These wait until you agree to send logs to OpenAI.",
  failed: "Couldn't describe them. Try again.",
  describe: "Describe the slides",
  describeNote: "Sends the pictures to OpenAI to describe them.",
  noText: "TEXT: none",
} as const;

export const STRIP_MAX = 12;
const DESCRIBE_POLL_MS = 5_000;

interface Frame {
  id: string;
  at: string;
  described: boolean;
}
interface Moment {
  frame_id: string;
  at: string;
  shown: string;
  text: string[];
}
export interface ScreenData {
  frames: Frame[];
  moments: Moment[];
  describe: string | null;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);
const textOf = (value: unknown) => (typeof value === "string" ? value : "");

export function readScreen(answer: unknown): ScreenData {
  const record = isObject(answer) ? answer : {};
  const frames = (Array.isArray(record.frames) ? record.frames : []).filter(isObject).flatMap((frame) =>
    typeof frame.id === "string" ? [{ id: frame.id, at: textOf(frame.at) || textOf(frame.captured_at), described: frame.described === true }] : [],
  );
  const moments = (Array.isArray(record.moments) ? record.moments : []).filter(isObject).map((moment) => ({
    frame_id: textOf(moment.frame_id),
    at: textOf(moment.at),
    shown: textOf(moment.shown),
    text: Array.isArray(moment.text) ? moment.text.filter((entry): entry is string => typeof entry === "string") : textOf(moment.text) ? [textOf(moment.text)] : [],
  }));
  return { frames, moments, describe: describeState(record.describe) };
}

function describeState(value: unknown): string | null {
  if (typeof value === "string") return value;
  if (isObject(value) && typeof value.status === "string") return value.status;
  return null;
}

/** At most twelve frames, picked evenly from first to last. */
export function stripOf<T>(frames: readonly T[]): T[] {
  if (frames.length <= STRIP_MAX) return [...frames];
  return Array.from({ length: STRIP_MAX }, (_, index) => frames[Math.round((index * (frames.length - 1)) / (STRIP_MAX - 1))]!);
}

const screenKey = (meetingId: string) => ["meetings", "one", meetingId.toLowerCase(), "screen"] as const;
const running = (state: string | null) => state === "waiting" || state === "writing";

const JPEG_BASE64 = /^[A-Za-z0-9+/]+={0,2}$/;

/**
 * The picture a frame's answer carries, as a data URL, or null. Taken: a JSON object whose `data` (or `base64`) is
 * base64 JPEG (a `mime`, when given, must be image/jpeg), a JPEG data URL, or the base64 text alone. Anything whose
 * bytes do not begin as a JPEG does is no picture.
 */
export function pictureOf(body: string): string | null {
  let text = body.trim();
  if (text.startsWith("{")) {
    let record: unknown = null;
    try {
      record = JSON.parse(text);
    } catch {
      return null;
    }
    if (!isObject(record)) return null;
    const mime = record.mime ?? record.content_type;
    if (mime !== undefined && mime !== "image/jpeg") return null;
    const data = record.data ?? record.base64;
    if (typeof data !== "string") return null;
    text = data.trim();
  }
  const prefix = "data:image/jpeg;base64,";
  if (text.toLowerCase().startsWith(prefix)) text = text.slice(prefix.length);
  text = text.replace(/\s+/g, "");
  if (text.length < 8 || text.length % 4 !== 0 || !JPEG_BASE64.test(text)) return null;
  const head = atob(text.slice(0, 4));
  if (head.charCodeAt(0) !== 0xff || head.charCodeAt(1) !== 0xd8 || head.charCodeAt(2) !== 0xff) return null;
  return prefix + text;
}

function Thumbnail({ meetingId, frame, zone }: { meetingId: string; frame: Frame; zone: string }) {
  const core = useAppCore();
  // Bytes that begin as a JPEG may still not decode: the engine's refusal turns the picture into the empty tile too.
  const [undecodable, setUndecodable] = useState<string | null>(null);
  const picture = useQuery({
    queryKey: [...screenKey(meetingId), frame.id],
    queryFn: async () => {
      const response = await core.api.meetingScreenFrame(meetingId, frame.id);
      return pictureOf(await response.text());
    },
    retry: false,
  });
  const time = frame.at ? clockTime(Date.parse(frame.at), zone) : "";
  return (
    <figure className="meeting-screen__frame">
      {picture.data && picture.data !== undecodable ? (
        <img src={picture.data} alt={`The shared screen at ${time}`} onError={() => setUndecodable(picture.data ?? null)} />
      ) : (
        <div className="meeting-screen__empty" role="img" aria-label={`No picture of the shared screen at ${time}`} />
      )}
      <figcaption className="xs muted">{time}</figcaption>
    </figure>
  );
}

export function SharedScreen({ meetingId, ended, zone }: { meetingId: string; ended: boolean; zone: string }) {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const [asking, setAsking] = useState(false);
  const screen = useQuery({
    queryKey: screenKey(meetingId),
    queryFn: async () => readScreen(await core.api.getMeetingScreen(meetingId)),
    refetchInterval: (query) => backedOffPeriod(query, running(query.state.data?.describe ?? null) ? DESCRIBE_POLL_MS : false),
    retry: false,
  });
  const data = screen.data;
  if (!data || data.frames.length === 0) return null;
  const state = data.describe;
  const describe = async () => {
    setAsking(true);
    try {
      const answer = await core.api.describeMeetingScreen(meetingId);
      const next = describeState(isObject(answer) ? answer.describe : null) ?? "waiting";
      queryClient.setQueryData<ScreenData>(screenKey(meetingId), (current) => (current ? { ...current, describe: next } : current));
    } catch (error) {
      failure(core, error, SCREEN_TEXT.failed);
    } finally {
      setAsking(false);
    }
  };
  const count = data.frames.length;
  return (
    <section className="meetings-section meeting-screen" aria-label="Shared screen">
      <h2 className="meetings-section__title">
        Shared screen · {count} {count === 1 ? "frame" : "frames"}
      </h2>
      <div className="meeting-screen__strip">
        {stripOf(data.frames).map((frame, index) => (
          <Thumbnail key={`${frame.id}-${index}`} meetingId={meetingId} frame={frame} zone={zone} />
        ))}
      </div>
      {data.moments.length > 0 && (
        <ul className="meetings-rows">
          {data.moments.map((moment, index) => (
            <li key={index} className="small">
              <span className="muted">{moment.at ? clockTime(Date.parse(moment.at), zone) : ""}</span> {moment.shown}{" "}
              <span className="muted">{moment.text.length > 0 ? moment.text.join(" · ") : SCREEN_TEXT.noText}</span>
            </li>
          ))}
        </ul>
      )}
      {running(state) && (
        <p role="status" className="small muted">
          {SCREEN_TEXT.describing}
        </p>
      )}
      {state === "needs_consent" && <p className="small muted">{SCREEN_TEXT.consent}</p>}
      {state === "failed" && <p className="small">{SCREEN_TEXT.failed}</p>}
      {ended && !running(state) && data.frames.some((frame) => !frame.described) && (
        <p className="small">
          <Button size="sm" busy={asking} onClick={() => void describe()}>
            {SCREEN_TEXT.describe}
          </Button>{" "}
          <span className="muted">{SCREEN_TEXT.describeNote}</span>
        </p>
      )}
    </section>
  );
}
