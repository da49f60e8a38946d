// One call's caption pipeline: furniture filtered out, slots followed from snapshot to snapshot, lines assembled;
// with pause and resume, and the counts of what was filtered. Plain logic: the owner feeds it snapshots and ticks.
import { diffSnapshot, newSlotDiffState, type CaptionEntry } from "./caption-diff.ts";
import { phraseKey } from "./caption-text.ts";
import { classifyEntry, type EntryClass } from "./classify.ts";
import { LineAssembler, type ActiveLine, type CommittedLine } from "./line-assembler.ts";

export interface PipelineSnapshot {
  at: number;
  region: string;
  entries: readonly CaptionEntry[];
}

export class CaptionPipeline {
  private readonly assembler: LineAssembler;
  private diff = newSlotDiffState();
  private isPaused = false;
  private skipNext = false;
  private committed = 0;
  /** Phrase keys of the speakers seen in this call, by speaker. */
  private readonly knownNames = new Map<string, string>();
  private readonly counts: Partial<Record<EntryClass, number>> = {};

  constructor(newId: () => string, onLine: (line: CommittedLine) => void) {
    this.assembler = new LineAssembler(newId, (line) => {
      this.committed += 1;
      onLine(line);
    });
  }

  snapshot({ at, region, entries }: PipelineSnapshot): void {
    if (this.isPaused) return;
    const accepted: CaptionEntry[] = [];
    for (const entry of entries) {
      const kind = classifyEntry(entry.speaker, entry.text, this.knownNames.values(), region);
      if (kind !== null) {
        this.counts[kind] = (this.counts[kind] ?? 0) + 1;
        continue;
      }
      accepted.push(entry);
      // A speaker counts as a name at once, for the later entries of the same snapshot too.
      if (entry.speaker !== null && entry.speaker.trim() !== "" && !this.knownNames.has(entry.speaker)) {
        this.knownNames.set(entry.speaker, phraseKey(entry.speaker));
      }
    }
    const events = diffSnapshot(accepted, this.diff, at);
    if (this.skipNext) {
      this.skipNext = false;
      return;
    }
    for (const event of events) this.assembler.handle(event);
  }

  tick(at: number): void {
    if (!this.isPaused) this.assembler.handle({ type: "tick", at });
  }

  pause(at: number): void {
    if (this.isPaused) return;
    this.isPaused = true;
    this.assembler.commitAll(at);
  }

  /** What was said during the pause is never committed: the next snapshot only learns what is on screen. */
  resume(): void {
    if (!this.isPaused) return;
    this.isPaused = false;
    this.skipNext = true;
  }

  end(at: number): void {
    this.assembler.handle({ type: "end", at });
    this.diff = newSlotDiffState();
  }

  /** The open lines, the one opened first first (the assembler keeps them in that order). */
  activeLines(): ActiveLine[] {
    return this.assembler.activeLines();
  }

  get committedLines(): number {
    return this.committed;
  }

  rejections(): Partial<Record<EntryClass, number>> {
    return { ...this.counts };
  }

  get paused(): boolean {
    return this.isPaused;
  }
}
