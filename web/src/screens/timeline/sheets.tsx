// The timeline's own sheets: the walk through QUV's guesses, a calendar meeting, and an app group of a device lane
// with the apps it is made of.
import { useEffect, useState } from "react";
import type { Block, Layer } from "../../client/schemas/timeline.ts";
import type { MeetingAhead } from "../../core/day-data.ts";
import { useCatalog } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { Glyph } from "../../kit/icons.tsx";
import { Sheet, SheetFooter, SheetGroup, SheetRow, SheetRows } from "../../kit/sheet.tsx";
import { appDisplayName } from "../../lib/app-names.ts";
import { blockTitle } from "../../lib/labels.ts";
import { clockTime, hoursDuration } from "../../lib/time.ts";
import { relationWords, type Relation } from "../../lib/vocabulary.ts";
import { spanText, type Piece } from "./model.ts";
import "./sheets.css";

export const CHECK_TEXT = {
  title: "To check",
  hint: "Dashed is QUV's guess. Tap a part to change it.",
  looksRight: "Looks right",
  skip: "Skip",
  allChecked: "All checked. Nothing else is QUV's guess today.",
  nothing: "Nothing to check. Every part of today is yours.",
  close: "Close",
} as const;

export interface CheckSheetProps {
  open: boolean;
  blocks: readonly Block[];
  zone: string;
  onOpen(block: Block): void;
  /** Confirms a guessed block; resolves whether it was taken. */
  onConfirm?(block: Block): Promise<boolean>;
  onClose(): void;
}

/** Walks through the guesses one at a time. The list is taken when the sheet opens, so confirmed blocks that leave
 * the day's guesses do not shift the walk. */
export function CheckSheet({ open, blocks, zone, onOpen, onConfirm, onClose }: CheckSheetProps) {
  const catalog = useCatalog();
  const [walk, setWalk] = useState<{ list: Block[]; index: number } | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (open) setWalk((current) => current ?? { list: [...blocks], index: 0 });
    else setWalk(null);
  }, [open, blocks]);
  const list = walk?.list ?? [];
  const index = walk?.index ?? 0;
  const block = list[index];
  const next = () => setWalk((current) => current && { ...current, index: current.index + 1 });
  const confirm = async () => {
    if (!block || !onConfirm) return next();
    setBusy(true);
    try {
      if (await onConfirm(block)) next();
    } finally {
      setBusy(false);
    }
  };
  const footer = block ? (
    <SheetFooter
      primary={{ label: CHECK_TEXT.looksRight, onPress: () => void confirm(), busy }}
      secondary={[{ label: CHECK_TEXT.skip, onPress: next }]}
    />
  ) : (
    <SheetFooter primary={{ label: CHECK_TEXT.close, onPress: onClose }} />
  );
  return (
    <Sheet open={open} onOpenChange={(value) => !value && onClose()} label={CHECK_TEXT.title} title={CHECK_TEXT.title} footer={footer}>
      {block ? (
        <div className="tl-walk">
          <p className="small muted">{`${index + 1} of ${list.length}`}</p>
          <ol className="tl-walk__steps" aria-hidden="true">
            {list.map((entry, at) => (
              <li key={entry.id} className={at < index ? "tl-walk__step tl-walk__step--done" : at === index ? "tl-walk__step tl-walk__step--now" : "tl-walk__step"} />
            ))}
          </ol>
          <Button variant="ghost" className="tl-walk__block" onClick={() => onOpen(block)}>
            {blockTitle(block, (id) => catalog.project(id)?.name)}
          </Button>
          <p className="small">
            {spanText(Date.parse(block.start_at), Date.parse(block.end_at), zone)} · {hoursDuration(Date.parse(block.end_at) - Date.parse(block.start_at))}
          </p>
          <p className="small muted">{CHECK_TEXT.hint}</p>
        </div>
      ) : (
        <p>{list.length > 0 ? CHECK_TEXT.allChecked : CHECK_TEXT.nothing}</p>
      )}
    </Sheet>
  );
}

export const MEETING_TEXT = { from: "From your calendar", close: "Close" } as const;

export function MeetingSheet({ meeting, zone, onClose }: { meeting: MeetingAhead; zone: string; onClose(): void }) {
  const start = Date.parse(meeting.start_at);
  const end = Date.parse(meeting.end_at);
  return (
    <Sheet
      open
      onOpenChange={(value) => !value && onClose()}
      label={meeting.title}
      header={
        <div className="tl-meeting-head">
          <Glyph name="pair" size={16} />
          <span className="small muted">{MEETING_TEXT.from}</span>
        </div>
      }
      footer={<SheetFooter primary={{ label: MEETING_TEXT.close, onPress: onClose }} />}
    >
      <h2 className="tl-sheet-title">{meeting.title}</h2>
      <p className="small">{`${clockTime(start, zone)} – ${clockTime(end, zone)} · ${hoursDuration(end - start)}`}</p>
    </Sheet>
  );
}

interface AppRow {
  app: string;
  fit: Relation;
  from: number;
  to: number;
}

/** The group's layers in order; touching or overlapping layers of one app and fit read as one row. */
export function appRows(layers: readonly Layer[]): AppRow[] {
  const rows: AppRow[] = [];
  const sorted = [...layers].sort((a, b) => Date.parse(a.start_at) - Date.parse(b.start_at) || a.id.localeCompare(b.id));
  for (const layer of sorted) {
    const app = appDisplayName(layer.app ?? layer.domain ?? "");
    const from = Date.parse(layer.start_at);
    const to = Date.parse(layer.end_at);
    const last = rows[rows.length - 1];
    if (last && last.app === app && last.fit === layer.relation && from <= last.to) last.to = Math.max(last.to, to);
    else rows.push({ app, fit: layer.relation, from, to });
  }
  return rows;
}

export function AppGroupSheet({ piece, laneName, zone, onClose }: { piece: Piece; laneName: string; zone: string; onClose(): void }) {
  const group = piece.group!;
  const apps = group.apps.length > 1 ? ` · ${group.apps.length} apps` : "";
  const summary = `${clockTime(group.from, zone)} – ${clockTime(group.to, zone)} · ${hoursDuration(group.to - group.from)}${apps}`;
  const rows = group.layers.length
    ? appRows(group.layers)
    : group.apps.map((app) => ({ app, fit: "neutral" as Relation, from: group.from, to: group.to }));
  return (
    <Sheet
      open
      onOpenChange={(value) => !value && onClose()}
      label={group.label}
      title={group.label}
      summary={summary}
      footer={<SheetFooter primary={{ label: MEETING_TEXT.close, onPress: onClose }} />}
    >
      <SheetGroup label={laneName}>
        <SheetRows list>
          {rows.map((row) => {
            const words = relationWords[row.fit];
            return (
              <SheetRow
                key={`${row.app}:${row.from}`}
                lead={words.glyph ? <Glyph name={words.glyph} size={14} /> : <span className="tl-fit-dot" aria-hidden="true" />}
                value={row.app}
                sub={`${clockTime(row.from, zone)}–${clockTime(row.to, zone)}`}
                end={<span className="xs muted">{words.short}</span>}
              />
            );
          })}
        </SheetRows>
      </SheetGroup>
    </Sheet>
  );
}
