// The sheet a found result opens: its words with the terms marked, who and what it was about, where it came from, and
// for a kept moment "Looks right" (ink a guess) and "Delete this moment", each told in a toast with its undo.
import { useEffect, useState } from "react";
import type { SearchResult } from "../../client/schemas/search.ts";
import { useAppCore } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { undoToast, type ToastStore } from "../../core/toasts.ts";
import { Sheet, SheetFooter, SheetGroup, SheetRow, SheetRows } from "../sheet.tsx";
import { freshResult } from "./found-day.ts";
import { useFoundDay, useSearchActions, type ActionMessage } from "./hooks.ts";
import { Marked, saidText } from "./parts.tsx";
import { searchTexts } from "./texts.ts";
import { inPencil, kindLabel, momentTime, sourceLine } from "./words.ts";

/** Tells what an action did; its undo, once pressed, speaks only when it fails. */
export function sayAction(toasts: ToastStore, message: ActionMessage): void {
  const { undo } = message;
  undoToast(
    toasts,
    { tone: message.ok ? "success" : "danger", text: message.text },
    undo &&
      (() =>
        undo().then((undone) => {
          if (undone.text !== "") sayAction(toasts, undone);
        })),
  );
}

const isActionable = (result: SearchResult) => result.source === "moment" && result.version !== null;

export function ResultSheet({ result, terms = [], zone, onClose }: { result: SearchResult; terms?: readonly string[]; zone: string; onClose(): void }) {
  const core = useAppCore();
  const catalog = useCatalog();
  const actions = useSearchActions();
  const day = useFoundDay(result.source === "moment" ? result.day : null, zone);
  // What this sheet itself did wins over the day as loaded before it.
  const [inked, setInked] = useState(false);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    setInked(false);
  }, [result.id]);

  const loaded = day.data ? freshResult(result, day.data.moments) : result;
  const shown: SearchResult = inked ? { ...loaded, status: "confirmed" } : loaded;
  const pencil = inPencil(shown) && isActionable(shown);
  const kind = kindLabel(shown.kind);
  const said = saidText(shown);
  const people = shown.people_ids.map((id) => catalog.person(id)?.name).filter((name): name is string => Boolean(name));
  const project = shown.project_id ? catalog.project(shown.project_id)?.name : undefined;
  const from = sourceLine(shown, zone);
  const summary = [momentTime(Date.parse(shown.at), core.now(), zone), shown.source !== "stretch" ? shown.during?.title : null]
    .filter(Boolean)
    .join(" · ");

  const ink = async () => {
    setBusy(true);
    const message = await actions.ink(shown);
    setBusy(false);
    const { undo } = message;
    if (!undo) return sayAction(core.toasts, message);
    setInked(true);
    sayAction(core.toasts, {
      ...message,
      undo: async () => {
        const undone = await undo();
        if (undone.ok) setInked(false);
        return undone;
      },
    });
  };
  const remove = async () => {
    const message = await actions.remove(shown);
    sayAction(core.toasts, message);
    if (message.ok) onClose();
  };

  return (
    <Sheet
      open
      onOpenChange={(next) => !next && onClose()}
      label={kind}
      title={kind}
      summary={summary}
      closeLabel={searchTexts.sheet.close}
      footer={
        <SheetFooter
          primary={pencil ? { label: searchTexts.sheet.looksRight, busy, onPress: () => void ink() } : { label: searchTexts.sheet.done, onPress: onClose }}
          moreLabel={searchTexts.sheet.more}
          more={
            isActionable(shown)
              ? [{ label: searchTexts.sheet.delete, sub: searchTexts.sheet.deleteSub(shown.log_id !== null), danger: true, onPress: () => void remove() }]
              : undefined
          }
        />
      }
    >
      <p className="search-sheet__words">
        {said.quoted && "“"}
        <Marked text={said.text} terms={terms} />
        {said.quoted && "”"}
      </p>
      {pencil && <p className="small muted">{searchTexts.sheet.pencil(kind.toLowerCase())}</p>}
      {(people.length > 0 || project || from) && (
        <SheetGroup>
          <SheetRows>
            {people.length > 0 && <SheetRow label={searchTexts.sheet.with} value={people.join(", ")} wrap />}
            {project && <SheetRow label={searchTexts.sheet.for} value={project} />}
            {from && <SheetRow label={searchTexts.sheet.from} value={from} />}
          </SheetRows>
        </SheetGroup>
      )}
    </Sheet>
  );
}
