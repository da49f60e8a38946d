// The plan drafting sheet as the shell mounts it once in the main window: it tells the drafting that a sheet can show
// it, and closes what it takes the place of at each opening. The sheet's code loads when it first opens.
import { useEffect, useRef } from "react";
import { useAppCore } from "../core/context.tsx";
import { useStore } from "../lib/store.ts";
import { onFirstOpen } from "./on-demand.tsx";

const PlanDraftingPanel = onFirstOpen(async () => (await import("./plan-drafting-sheet.tsx")).PlanDraftingPanel);

const detailPath = /^(\/today|\/timeline|\/day\/[^/]+)\/(blocks|plan)\/[^/]+$/;

/** The day page under an open block or plan detail ("/today/blocks/x" gives "/today"); null when none is open. */
export function withoutDetail(path: string): string | null {
  return detailPath.exec(path)?.[1] ?? null;
}

export interface PlanDraftingSheetProps {
  /** Called at each opening: the page closes what the sheet takes the place of. */
  onOpening?(): void;
}

export function PlanDraftingSheet({ onOpening }: PlanDraftingSheetProps) {
  const drafting = useAppCore().plans.drafting;
  const open = useStore(drafting.sheet, (sheet) => sheet.open);
  const opening = useStore(drafting.sheet, (sheet) => sheet.opening);

  useEffect(() => drafting.host(), [drafting]);
  const opened = useRef(onOpening);
  opened.current = onOpening;
  useEffect(() => {
    if (open) opened.current?.();
    // Only a new opening matters, not each change while open.
  }, [opening]);

  return <PlanDraftingPanel open={open} onOpenChange={(next) => !next && drafting.close()} />;
}
