// Turns caption events into finished transcript lines. Meeting apps rewrite a caption while it is spoken and keep
// showing it after it is done, so one utterance arrives as many growing or revised texts, and a finished one may be
// continued in place: each speaker has at most one open line that each new text replaces, and the memos of recent
// finished lines keep what was already committed from being committed again.
import type { CaptionEvent } from "./caption-diff.ts";
import { comparisonWords, displaySpeaker, hasSentenceEnd } from "./caption-text.ts";

export const STALE_MS = 1_500;
export const MEMO_AGE_MS = 20_000;
export const MEMOS_PER_SPEAKER = 8;
export const CONTINUATION_MS = 3_000;
export const SIMILARITY = 0.5;

export interface ActiveLine {
  speaker: string;
  text: string;
  firstSeen: number;
  lastMutated: number;
  slotId: string;
  /** What the slot showed of this utterance before the line opened: already committed. */
  committedPrefix: string | null;
}

export interface LineMemo {
  /** The full on-screen text of a committed line, its committed prefix included. */
  text: string;
  words: string[];
  slotId: string;
  at: number;
}

export interface CommittedLine {
  id: string;
  seq: number;
  speaker: string;
  text: string;
  startedAt: number;
  endedAt: number;
}

/**
 * Takes `prefix` off the front of `text`, word by word as they compare. Answers the rest, "" when nothing is left
 * (also when the text is still being written toward the prefix), or null when the text does not start with it.
 */
export function stripPrefix(prefix: string | readonly string[], text: string): string | null {
  const prefixWords = typeof prefix === "string" ? comparisonWords(prefix) : prefix;
  if (prefixWords.length === 0) return null;
  const tokens = text.trim().split(/\s+/u).filter((token) => token !== "");
  let index = 0;
  for (const word of prefixWords) {
    for (;;) {
      if (index >= tokens.length) return "";
      const tokenWord = comparisonWords(tokens[index]!)[0];
      index += 1;
      // A lone dash or other mark is passed over.
      if (tokenWord === undefined) continue;
      if (tokenWord === word) break;
      return index === tokens.length && word.startsWith(tokenWord) ? "" : null;
    }
  }
  return tokens.slice(index).join(" ");
}

function isPrefixOf(shorter: readonly string[], longer: readonly string[]): boolean {
  return shorter.length <= longer.length && shorter.every((word, index) => longer[index] === word);
}

/** Length of the longest common subsequence, with one row of counts. */
function commonSubsequence(a: readonly string[], b: readonly string[]): number {
  const [outer, inner] = a.length >= b.length ? [a, b] : [b, a];
  const row = new Array<number>(inner.length + 1).fill(0);
  for (const word of outer) {
    let diagonal = 0;
    for (let j = 1; j <= inner.length; j += 1) {
      const above = row[j]!;
      row[j] = word === inner[j - 1] ? diagonal + 1 : Math.max(above, row[j - 1]!);
      diagonal = above;
    }
  }
  return row[inner.length]!;
}

/** Whether `newer` is the same utterance as `older`, grown, cut back, revised at its end or mostly the same. */
export function sameUtterance(older: string, newer: string, sameSlot: boolean): boolean {
  const a = comparisonWords(older);
  const b = comparisonWords(newer);
  if (a.length === 0 || b.length === 0 || isPrefixOf(a, b) || isPrefixOf(b, a)) return true;
  if (sameSlot) {
    let common = 0;
    while (common < a.length && common < b.length && a[common] === b[common]) common += 1;
    const atLastOfA = common === a.length - 1;
    const atLastOfB = common === b.length - 1;
    if (
      (atLastOfA || atLastOfB) &&
      !(atLastOfA && hasSentenceEnd(older)) &&
      !(atLastOfB && hasSentenceEnd(newer))
    ) {
      const [x, y] = [a[common]!, b[common]!];
      if (x.length <= y.length ? y.startsWith(x) : x.startsWith(y)) return true;
    }
  }
  return commonSubsequence(a, b) / Math.max(a.length, b.length) >= SIMILARITY;
}

type MemoMatch = { tail: string; memo: LineMemo };

export class LineAssembler {
  private readonly open = new Map<string, ActiveLine>();
  private readonly slotOwners = new Map<string, string>();
  private readonly memos = new Map<string, LineMemo[]>();
  private seq = 0;

  constructor(
    private readonly newId: () => string,
    private readonly onCommit: (line: CommittedLine) => void,
  ) {}

  handle(event: CaptionEvent): void {
    switch (event.type) {
      case "caption":
        this.caption(event.at, event.speaker, event.text, event.slotId);
        return;
      case "slot_removed":
        this.slotRemoved(event.at, event.slotId);
        return;
      case "tick":
        for (const line of [...this.open.values()]) {
          if (event.at - line.lastMutated >= STALE_MS) this.commit(line.speaker, event.at);
        }
        return;
      case "end":
        this.commitAll(event.at);
        this.flushAll();
        return;
    }
  }

  /** The open lines, in the order they were opened. */
  activeLines(): ActiveLine[] {
    return [...this.open.values()].map((line) => ({ ...line }));
  }

  commitAll(at: number): void {
    const lines = [...this.open.values()].sort((a, b) => a.firstSeen - b.firstSeen);
    for (const line of lines) this.commit(line.speaker, at);
  }

  flushAll(): void {
    this.memos.clear();
  }

  private caption(at: number, rawSpeaker: string, rawText: string, slotId: string): void {
    const speaker = rawSpeaker.trim();
    if (speaker === "" || rawText.trim() === "") return;
    const owner = this.slotOwners.get(slotId);
    if (owner !== undefined && owner !== speaker && this.open.get(owner)?.slotId === slotId) this.commit(owner, at);
    this.slotOwners.set(slotId, speaker);

    const line = this.open.get(speaker);
    if (!line) {
      this.openFrom(speaker, rawText, slotId, at);
      return;
    }
    let text = rawText;
    if (line.committedPrefix !== null) {
      const rest = stripPrefix(line.committedPrefix, text);
      if (rest === "") return;
      if (rest !== null) text = rest;
    }
    if (sameUtterance(line.text, text, line.slotId === slotId)) {
      line.text = text;
      line.lastMutated = at;
      line.slotId = slotId;
      return;
    }
    const match = this.memoMatch(speaker, text, slotId, at);
    if (match?.tail === "") return;
    this.commit(speaker, at);
    this.openLine(speaker, match ? match.tail : text, match ? match.memo.text : null, slotId, at);
    this.slotOwners.set(slotId, speaker);
  }

  private openFrom(speaker: string, text: string, slotId: string, at: number): void {
    const match = this.memoMatch(speaker, text, slotId, at);
    if (match?.tail === "") return;
    this.openLine(speaker, match ? match.tail : text, match ? match.memo.text : null, slotId, at);
  }

  private openLine(speaker: string, text: string, committedPrefix: string | null, slotId: string, at: number): void {
    this.open.set(speaker, { speaker, text, firstSeen: at, lastMutated: at, slotId, committedPrefix });
  }

  private slotRemoved(at: number, slotId: string): void {
    const owner = this.slotOwners.get(slotId);
    this.slotOwners.delete(slotId);
    if (owner !== undefined && this.open.get(owner)?.slotId === slotId) this.commit(owner, at);
    for (const [speaker, memos] of this.memos) {
      const kept = memos.filter((memo) => memo.slotId !== slotId);
      if (kept.length === 0) this.memos.delete(speaker);
      else this.memos.set(speaker, kept);
    }
  }

  private commit(speaker: string, at: number): void {
    const line = this.open.get(speaker);
    if (!line) return;
    this.open.delete(speaker);
    if (this.slotOwners.get(line.slotId) === speaker) this.slotOwners.delete(line.slotId);
    const text = line.text.trim();
    if (text === "") return;
    const onScreen = line.committedPrefix !== null ? `${line.committedPrefix} ${text}` : text;
    this.addMemo(speaker, { text: onScreen, words: comparisonWords(onScreen), slotId: line.slotId, at });
    const seq = this.seq;
    this.seq += 1;
    this.onCommit({
      id: this.newId(),
      seq,
      speaker: displaySpeaker(speaker),
      text,
      startedAt: line.firstSeen,
      endedAt: line.lastMutated,
    });
  }

  private addMemo(speaker: string, memo: LineMemo): void {
    const memos = [...(this.memos.get(speaker) ?? []), memo].filter((kept) => memo.at - kept.at <= MEMO_AGE_MS);
    this.memos.set(speaker, memos.slice(-MEMOS_PER_SPEAKER));
  }

  /** The recent committed line this text repeats or continues, and what is new in it. */
  private memoMatch(speaker: string, text: string, slotId: string, at: number): MemoMatch | null {
    const fresh = (this.memos.get(speaker) ?? []).filter((memo) => at - memo.at <= MEMO_AGE_MS);
    if (fresh.length === 0) this.memos.delete(speaker);
    else this.memos.set(speaker, fresh);
    // Longest first, so the fullest committed text is taken off; among equals the older, which came first.
    const byLength = fresh
      .map((memo, order) => ({ memo, order }))
      .sort((x, y) => y.memo.words.length - x.memo.words.length || x.memo.at - y.memo.at || x.order - y.order);
    for (const { memo } of byLength) {
      const tail = stripPrefix(memo.words, text);
      if (tail === null) continue;
      if (tail === "") {
        if (memo.slotId === slotId) return { tail, memo };
        continue;
      }
      if (memo.slotId === slotId || at - memo.at <= CONTINUATION_MS) return { tail, memo };
    }
    return null;
  }
}
