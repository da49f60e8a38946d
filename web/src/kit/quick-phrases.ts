// What every typed log shares, the quick-log box among them: the longest text a log takes and the quick phrases.

export const TYPED_LOG_MAX = 1_000;

/** The quick phrases: what each chip is called and what it writes. */
export function quickPhrases(running: string | null): { label: string; text: string }[] {
  return [
    ...(running ? [{ label: `Continue: ${running}`, text: `continuing ${running}` }] : []),
    { label: "Break", text: "taking a break" },
    { label: "Meeting", text: "in a meeting" },
    { label: "Done for today", text: "done for today" },
  ];
}
