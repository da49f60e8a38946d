// The shell's log sheet: the Now sheet, the talk and type panels and the reading of what was logged, one at a time.
import type { Block } from "../client/schemas/timeline.ts";
import { useAppCore } from "../core/context.tsx";
import { TalkPanel, TypePanel, TYPE_PANEL_TITLE } from "../kit/log-entry.tsx";
import { useOpenBlock } from "../kit/now/now-bar.tsx";
import { NowSummary } from "../kit/now/now-summary.tsx";
import { READING_SUMMARY, ReadingDetail, ReadingTitle } from "../kit/now/reading-detail.tsx";
import { Sheet } from "../kit/sheet.tsx";
import { useNow } from "../services/now.ts";
import { quickLogKeys } from "./navigation.ts";

export type LogPanelKind = "mic" | "now" | "type" | "reading";

/** The type panel, offering to continue what runs now. */
function RunningTypePanel({ onDone }: { onDone(): void }) {
  const { shown } = useNow();
  return <TypePanel running={shown?.title ?? null} onDone={onDone} />;
}

/** The Now sheet: what runs and its actions, then the microphone and the typed log. */
function NowPanel({ onType, onReading, onClose }: { onType(): void; onReading(): void; onClose(): void }) {
  const core = useAppCore();
  const openBlock = useOpenBlock();
  return (
    <>
      <NowSummary
        shortcutKeys={quickLogKeys(core.platform)}
        onOpenBlock={(block) => {
          onClose();
          openBlock(block);
        }}
        onOpenReading={onReading}
      />
      <TalkPanel onType={onType} onClose={onClose} inNow />
    </>
  );
}

export interface LogPanelProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  panel: LogPanelKind | null;
  onType(): void;
  onReading(): void;
  /** The reading became a block: the sheet closes and the block opens. */
  onReadingBlock(block: Block): void;
  onClose(): void;
}

export function LogPanel({ open, onOpenChange, panel, onType, onReading, onReadingBlock, onClose }: LogPanelProps) {
  return (
    <Sheet
      open={open}
      onOpenChange={onOpenChange}
      label={panel === "type" ? TYPE_PANEL_TITLE : panel === "now" ? "Now" : panel === "reading" ? "Your log" : "Log"}
      title={panel === "type" ? TYPE_PANEL_TITLE : panel === "now" ? "Now" : panel === "reading" ? <ReadingTitle /> : "Log"}
      summary={panel === "reading" ? READING_SUMMARY : undefined}
    >
      {panel === "type" ? (
        <RunningTypePanel onDone={onClose} />
      ) : panel === "reading" ? (
        <ReadingDetail onOpenBlock={onReadingBlock} onClose={onClose} />
      ) : panel === "now" ? (
        <NowPanel onType={onType} onReading={onReading} onClose={onClose} />
      ) : panel !== null ? (
        <TalkPanel openedByMic={panel === "mic"} onType={onType} onClose={onClose} />
      ) : null}
    </Sheet>
  );
}
