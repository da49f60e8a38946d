// The shortcuts dialog ("?" on wide windows): every key of the interface, with the two global shortcuts when set.
import { useQuery } from "@tanstack/react-query";
import { useAppCore } from "../core/context.tsx";
import { KeyChips } from "../kit/fields.tsx";
import { Sheet } from "../kit/sheet.tsx";
import { acceleratorKeys } from "./navigation.ts";

interface Row {
  action: string;
  keys: string[][];
}

type ShortcutOf = { accelerator: string; registered: boolean } | null | undefined;

export function shortcutRows(mod: string, quickLog: ShortcutOf, capture: ShortcutOf): Row[] {
  const rows: Row[] = [];
  if (quickLog?.accelerator) rows.push({ action: "Log over any app", keys: [acceleratorKeys(quickLog.accelerator)] });
  if (capture?.accelerator) rows.push({ action: "Capture this", keys: [acceleratorKeys(capture.accelerator)] });
  return [
    ...rows,
    { action: "Log in QUV", keys: [["L"]] },
    { action: "Pause or resume", keys: [["P"]] },
    { action: "Stop", keys: [["S"]] },
    { action: "Undo", keys: [[mod, "Z"]] },
    { action: "Search and ask", keys: [[mod, "K"]] },
    { action: "Day / week", keys: [["D"], ["W"]] },
    { action: "Previous / next day", keys: [["←"], ["→"]] },
    { action: "Back to today", keys: [["T"]] },
    { action: "Next / previous block", keys: [["J"], ["K"]] },
    { action: "Open the block", keys: [["↵"]] },
    { action: "Close", keys: [["Esc"]] },
    { action: "Today, Areas, People, You", keys: [[mod, "1–4"]] },
    { action: "Settings", keys: [[mod, ","]] },
    { action: "Fold the sidebar", keys: [[mod, "\\"]] },
  ];
}

export function ShortcutsDialog({ open, onOpenChange, mod }: { open: boolean; onOpenChange: (open: boolean) => void; mod: string }) {
  const { platform } = useAppCore();
  const desktop = (platform as { desktop?: { shortcut: ShortcutOf } }).desktop;
  const quickLogShortcut = (platform as { quickLogShortcut?: { get(): Promise<ShortcutOf> } }).quickLogShortcut;
  const captureShortcut = (platform as { capture?: { shortcut: { get(): Promise<ShortcutOf> } } }).capture?.shortcut;
  // The same caches as the shortcut settings, so a shortcut just changed there shows here with its new keys.
  const { data: quickLog } = useQuery({
    queryKey: ["shortcut", "quick-log"],
    queryFn: () => quickLogShortcut!.get(),
    enabled: open && quickLogShortcut !== undefined,
  });
  const { data: capture } = useQuery({
    queryKey: ["shortcut", "capture"],
    queryFn: () => captureShortcut!.get(),
    enabled: open && captureShortcut !== undefined,
  });
  const rows = shortcutRows(mod, quickLog ?? desktop?.shortcut, capture);
  return (
    <Sheet open={open} onOpenChange={onOpenChange} modal label="Shortcuts" title="Shortcuts" summary="Single keys work when you aren’t typing.">
      <dl className="shortcut-list">
        {rows.map((row) => (
          <div key={row.action} className="shortcut-row">
            <dt>{row.action}</dt>
            <dd>
              {row.keys.map((keys, index) => (
                <span key={keys.join("+")}>
                  {index > 0 && <span className="muted"> or </span>}
                  <KeyChips keys={keys} className="shortcut-keys" />
                  <span className="sr-only">{keys.join(" ")}</span>
                </span>
              ))}
            </dd>
          </div>
        ))}
      </dl>
    </Sheet>
  );
}
