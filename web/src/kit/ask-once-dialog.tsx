// The ask-once question as a modal sheet, shown whenever the core has a question pending.
import { askText, type AskOnce } from "../core/ask-once.ts";
import { useStore } from "../lib/store.ts";
import { Sheet, SheetFooter } from "./sheet.tsx";

export function AskOnceDialog({ askOnce }: { askOnce: AskOnce }) {
  const pending = useStore(askOnce, (state) => state.pending);
  if (pending === null) return null;
  const { title, text } = askText(pending);
  return (
    <Sheet
      open
      modal
      onOpenChange={(open) => {
        if (!open) askOnce.answer(false);
      }}
      label={title}
      title={title}
      footer={<SheetFooter primary={{ label: "Turn on", onPress: () => askOnce.answer(true) }} secondary={[{ label: "Not now", onPress: () => askOnce.answer(false) }]} />}
    >
      <p>{text}</p>
    </Sheet>
  );
}
