// The text rules the caption pipeline judges captions by. Letters and digits are Unicode letters and numbers, so
// names and speech in any script are handled alike.

export function collapse(text: string): string {
  return text.replace(/\s+/gu, " ").trim();
}

/** Lower-cased, punctuation turned into blanks (underscores kept, for icon names), collapsed. */
export function phraseKey(text: string): string {
  return collapse(text.toLowerCase().replace(/[^\p{L}\p{N}_\s]/gu, " "));
}

/** Lower-cased words with their punctuation removed, not replaced: "don't" compares as "dont". */
export function comparisonWords(text: string): string[] {
  return text
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\s]/gu, "")
    .split(/\s+/u)
    .filter((word) => word !== "");
}

export function wordCount(text: string): number {
  const trimmed = text.trim();
  return trimmed === "" ? 0 : trimmed.split(/\s+/u).length;
}

export function hasSentencePunctuation(text: string): boolean {
  return /[.!?,;:…।॥]/u.test(text);
}

export function hasSentenceEnd(text: string): boolean {
  return /[.!?…।]["')\]]*$/u.test(text.trim());
}

export function wordCore(word: string): string {
  return word.replace(/^[([“”‘’"']+/u, "").replace(/[)\]“”‘’"'.]+$/u, "");
}

export const stopWords: ReadonlySet<string> = new Set(
  (
    "a all also am an and anyone are as at be been bill but can did do does everybody everyone everything for from get " +
    "got had has have he hello her here hey hi his how i if in is it its just let like mark may me mic my no nobody " +
    "not now of ok okay on one or our out please screen she so somebody someone sorry sound still thank thanks that " +
    "the their them then there these they this to up us was we were what when where which who why will with yeah yes " +
    "you your"
  ).split(" "),
);

function isCaseless(character: string): boolean {
  return character.toLowerCase() === character.toUpperCase();
}

function nameWords(text: string, wordPasses: (core: string) => boolean): boolean {
  const words = text.trim().split(/\s+/u).filter((word) => word !== "");
  if (words.length < 1 || words.length > 4) return false;
  return words.every((word) => {
    const core = wordCore(word);
    return core !== "" && !stopWords.has(core.toLowerCase()) && wordPasses(core);
  });
}

/** A name starts each word with a capital, or with a letter in scripts that have no case. */
export function looksLikeName(text: string): boolean {
  return nameWords(text, (core) => {
    const first = [...core][0]!;
    return isCaseless(first) ? /\p{L}/u.test(first) : /[\p{Lu}\p{Lt}]/u.test(first);
  });
}

/** The looser test of join notices, which often come lower-cased: each word need only hold a letter. */
export function looksLikeNames(text: string): boolean {
  return nameWords(text, (core) => /\p{L}/u.test(core));
}

/** "Anna's presentation" gives "Anna"; "'s presentation" gives ""; anything else null. */
export function possessivePresentation(text: string): string | null {
  const match = /^(.*?)\s*['’]s?\s+presentation$/iu.exec(text);
  return match ? match[1]!.trim() : null;
}

const roleSuffix =
  /[\s,·|/–—-]*\(?\s*(?<![\p{L}\p{N}])(?:meeting host|meeting owner|co-host|cohost|host|is presenting|are presenting|presenting|unmuted|muted|pinned)\s*\)?\s*$/iu;
const selfSuffix = /[\s,·|–—-]*\(\s*you\s*\)\s*$/iu;
const joinSuffix =
  /\s+(?:is\s+in\s+this\s+call|are\s+in\s+this\s+call|(?:has\s+)?joined(?:\s+the\s+(?:call|meeting))?|(?:has\s+)?left(?:\s+the\s+(?:call|meeting))?)$/iu;

export const removeRoleSuffix = (text: string): string => text.replace(roleSuffix, "");
export const removeSelfSuffix = (text: string): string => text.replace(selfSuffix, "");
export const removeJoinSuffix = (text: string): string => text.replace(joinSuffix, "");
export const hasRoleSuffix = (text: string): boolean => roleSuffix.test(text);

export function isSelfLabel(text: string): boolean {
  return /^\(?\s*you\s*\)?$/iu.test(text);
}

/** The speaker as a transcript shows it: "Ilse (you)" is "Ilse", a bare "(You)" is "You". */
export function displaySpeaker(speaker: string): string {
  const shown = speaker.trim().replace(/\s*\(\s*you\s*\)$/iu, "").trim();
  return shown === "" ? "You" : shown;
}
