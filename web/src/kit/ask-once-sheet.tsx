// The sheet of a pending ask-once question: the question, "Turn on" and "Not now".
import { askText, type AskOnce, type AskedCount } from "../core/ask-once.ts";
import { Sheet, SheetFooter } from "./sheet.tsx";

export function AskOnceSheet({ askOnce, pending }: { askOnce: AskOnce; pending: AskedCount }) {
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
