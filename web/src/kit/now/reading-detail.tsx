// The detail of a log that is still being read: what it started, as the log said it, until its block is on the day.
// Once the block has come, the block's own detail takes its place.
import { useEffect } from "react";
import type { Block } from "../../client/schemas/timeline.ts";
import { typeLabel } from "../../lib/labels.ts";
import { clockDuration, clockTime } from "../../lib/time.ts";
import { useNow } from "../../services/now.ts";
import { Chip } from "../chips.tsx";

export const READING_SUMMARY = "Starting…";
export const READING_NOTE = "QUV is still reading your log. Its block, with everything you can change, shows here once it’s on your day.";

/** The sheet's title: what the log started. */
export function ReadingTitle() {
  const { shown } = useNow();
  return <>{shown?.title ?? READING_SUMMARY}</>;
}

export function ReadingDetail({ onOpenBlock, onClose }: { onOpenBlock(block: Block): void; onClose(): void }) {
  const model = useNow();
  const { shown, timeZone: zone, now } = model;
  const reading = model.state.kind === "logged";
  const block = shown?.block ?? null;

  // The block has come: its detail takes over. Anything else (a stop, a pause) ends this view.
  useEffect(() => {
    if (reading || model.status !== "ready") return;
    if (block) onOpenBlock(block);
    else onClose();
  }, [reading, block, model.status, onOpenBlock, onClose]);

  if (!shown || !reading) return null;
  return (
    <div className="reading-detail">
      <p className="xs muted">{typeLabel(shown.type)}</p>
      <div className="now-summary__chips">
        {shown.project && <Chip>{shown.project}</Chip>}
        {shown.area && <Chip>{shown.area}</Chip>}
        <Chip>from your log</Chip>
      </div>
      <p className="now-summary__big num">{clockDuration(now - shown.since)}</p>
      <p className="small muted">
        since {clockTime(shown.since, zone)}
        {shown.target !== null && ` · till ${clockTime(shown.target, zone)}`}
      </p>
      <p className="small">{READING_NOTE}</p>
    </div>
  );
}
