// The ask-once question as a modal sheet, shown whenever the core has a question pending. The sheet's code loads
// with the first question: most windows never ask one.
import type { AskOnce } from "../core/ask-once.ts";
import { useStore } from "../lib/store.ts";
import { onDemand } from "./on-demand.tsx";

const AskOnceSheet = onDemand(async () => (await import("./ask-once-sheet.tsx")).AskOnceSheet);

export function AskOnceDialog({ askOnce }: { askOnce: AskOnce }) {
  const pending = useStore(askOnce, (state) => state.pending);
  if (pending === null) return null;
  return <AskOnceSheet askOnce={askOnce} pending={pending} />;
}
