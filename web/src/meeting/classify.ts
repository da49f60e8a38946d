// Tells speech from the screen furniture that meeting apps mix into their caption area: buttons, tile labels, role
// and join notices, names shown alone. Short texts without punctuation are the only ones that can be furniture;
// anything that reads as a sentence is speech.
import {
  collapse,
  hasRoleSuffix,
  hasSentencePunctuation,
  isSelfLabel,
  looksLikeName,
  looksLikeNames,
  phraseKey,
  possessivePresentation,
  removeJoinSuffix,
  removeRoleSuffix,
  removeSelfSuffix,
  stopWords,
  wordCount,
} from "./caption-text.ts";

export type EntryClass =
  | "ui_chrome"
  | "tile_speaker"
  | "self_label"
  | "role_label"
  | "join_announce"
  | "participant_name"
  | "weak_region";

const SHORT_ENTRY_WORDS = 6;
const NAME_PART_MIN_CHARS = 3;
const WEAK_ENTRY_WORDS = 3;

const chromePhrases = new Set([
  "jump to bottom",
  "jump to the bottom",
  "jump to latest",
  "jump to the latest",
  "jump to most recent captions",
  "jump to the most recent captions",
  "arrow_downward",
  "arrow_upward",
  "more_vert",
  "expand_more",
  "expand_less",
  "close",
  "captions",
  "captions on",
  "captions off",
  "turn on captions",
  "turn off captions",
  "live captions",
  "turn on live captions",
  "turn off live captions",
  "caption settings",
  "caption language",
  "captions settings",
  "show captions",
  "hide captions",
]);

const rolePhrases = new Set([
  "meeting host",
  "meeting owner",
  "host",
  "co host",
  "cohost",
  "presenting",
  "is presenting",
  "are presenting",
  "you are presenting",
  "muted",
  "unmuted",
  "pinned",
]);

const presentationPhrases = new Set([
  "presentation",
  "your presentation",
  "my presentation",
  "their presentation",
  "presentation screen",
  "screen share",
  "shared screen",
  "screen sharing",
]);

/** Region strategies that find the caption area itself; any other may pick up stray labels. */
const strongRegions = new Set(["configured", "aria-region", "aria-label", "teams-data-tid", "zoom-subtitle", "native"]);

/** An icon font's ligature name, such as "more_vert". */
const iconName = /^[a-z][a-z0-9]*(?:_[a-z0-9]+)+$/;

function isChrome(key: string): boolean {
  return chromePhrases.has(key) || iconName.test(key);
}

/** Speaker fields of video tiles ("Anton's presentation", "Ilse (Host)") rather than of captions. */
export function isTileLabel(speaker: string): boolean {
  const label = collapse(speaker);
  if (label === "" || hasSentencePunctuation(label) || wordCount(label) > SHORT_ENTRY_WORDS) return false;
  const key = phraseKey(label);
  return presentationPhrases.has(key) || rolePhrases.has(key) || possessivePresentation(label) !== null || hasRoleSuffix(label);
}

/** What is left of the text once `remove` took a suffix off, or null when it took nothing. */
function withoutSuffix(text: string, remove: (text: string) => string): string | null {
  const rest = remove(text);
  return rest === text ? null : rest.trim();
}

function isParticipantName(key: string, knownNameKeys: Iterable<string>): boolean {
  const singleWord = !key.includes(" ") && [...key].length >= NAME_PART_MIN_CHARS && !stopWords.has(key);
  for (const nameKey of knownNameKeys) {
    if (key === nameKey) return true;
    if (singleWord && nameKey.split(" ").includes(key)) return true;
  }
  return false;
}

/**
 * The class of furniture an entry is, or null for speech. `knownNameKeys` are the phrase keys of the speakers seen
 * in this call; `region` is how the caption area was found.
 */
export function classifyEntry(
  speaker: string | null,
  rawText: string,
  knownNameKeys: Iterable<string>,
  region: string,
): EntryClass | null {
  const text = collapse(rawText);
  if (text === "") return null;
  if (speaker !== null && collapse(speaker) !== "") {
    if (isChrome(phraseKey(speaker))) return "ui_chrome";
    if (isTileLabel(speaker)) return "tile_speaker";
  }
  const key = phraseKey(text);
  if (isChrome(key)) return "ui_chrome";
  if (isSelfLabel(text)) return "self_label";
  if (rolePhrases.has(key)) return "role_label";

  const punctuated = hasSentencePunctuation(text);
  const words = wordCount(text);
  if (!punctuated && words <= SHORT_ENTRY_WORDS) {
    const withoutSelf = withoutSuffix(text, removeSelfSuffix);
    if (withoutSelf !== null && (withoutSelf === "" || looksLikeName(withoutSelf))) return "self_label";
    const withoutRole = withoutSuffix(text, removeRoleSuffix);
    if (withoutRole !== null && (withoutRole === "" || looksLikeName(withoutRole))) return "role_label";
    const withoutJoin = withoutSuffix(text, removeJoinSuffix);
    if (withoutJoin && looksLikeNames(withoutJoin)) return "join_announce";
    const presenter = possessivePresentation(text);
    if (presenter && looksLikeName(presenter)) return "role_label";
    if (isParticipantName(key, knownNameKeys)) return "participant_name";
  }
  if (!strongRegions.has(region) && !punctuated && words < WEAK_ENTRY_WORDS) return "weak_region";
  return null;
}
