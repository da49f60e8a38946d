// The small controls of the meeting page: a line's chip, cited lines, marked search hits, the More menu and the picker
// of a line's mark.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Button } from "../../../kit/button.tsx";
import { NavIcon } from "../../../kit/nav-icon.tsx";
import { MARK_LABELS, type MarkKind } from "../../../services/meetings/data.ts";
import { bareTime, hitsIn } from "../../../services/meetings/texts.ts";
import { byStart, PAGE_TEXT, type Line } from "./texts.ts";

export function LineChip({ line, zone, onJump }: { line: Line; zone: string; onJump: (id: string) => void }) {
  const time = bareTime(Date.parse(line.started_at), zone);
  const speaker = line.speaker.trim() || "Someone";
  return (
    <button type="button" className="chip press meeting-chip" aria-label={`Jump to ${time}, ${speaker}`} title="Show this line" onClick={() => onJump(line.id)}>
      {time} {speaker.split(/\s+/)[0]}
    </button>
  );
}

export function Chips({ ids, lines, zone, onJump }: { ids: readonly string[]; lines: Map<string, Line>; zone: string; onJump: (id: string) => void }) {
  const cited = ids
    .map((id) => lines.get(id.toLowerCase()))
    .filter((line): line is Line => line !== undefined)
    .sort(byStart);
  if (cited.length === 0) return null;
  return (
    <span className="meeting-chips">
      {cited.map((line) => (
        <LineChip key={line.id} line={line} zone={zone} onJump={onJump} />
      ))}
    </span>
  );
}

export function Marked({ text, query }: { text: string; query: string }) {
  const hits = hitsIn(text, query);
  if (hits.length === 0) return <>{text}</>;
  const parts: ReactNode[] = [];
  let from = 0;
  hits.forEach(([start, end], index) => {
    parts.push(text.slice(from, start), <mark key={index}>{text.slice(start, end)}</mark>);
    from = end;
  });
  parts.push(text.slice(from));
  return <>{parts}</>;
}

export function MoreMenu({
  items,
  note,
  compact = false,
}: {
  items: { label: string; disabled?: boolean; danger?: boolean; keepFocus?: boolean; run: () => void }[];
  note?: string;
  /** An icon button, as the desk's header has room for. */
  compact?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const enabled = () => [...(menu.current?.querySelectorAll<HTMLButtonElement>("button:not([disabled])") ?? [])];
  useEffect(() => {
    if (!open) return;
    enabled()[0]?.focus();
    const outside = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node) && !button.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [open]);
  const close = (focus: boolean) => {
    setOpen(false);
    if (focus) button.current?.focus();
  };
  return (
    <div className="meeting-more">
      <Button
        ref={button}
        size={compact ? "sm" : "md"}
        icon={compact}
        aria-label={compact ? PAGE_TEXT.more : undefined}
        title={compact ? PAGE_TEXT.more : undefined}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        {compact ? <NavIcon name="more" size={18} /> : PAGE_TEXT.more}
      </Button>
      {open && (
        <div
          ref={menu}
          role="menu"
          className="meeting-more__menu"
          onKeyDown={(event) => {
            const list = enabled();
            const at = list.indexOf(document.activeElement as HTMLButtonElement);
            if (event.key === "Escape") {
              event.stopPropagation();
              close(true);
            } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
              event.preventDefault();
              const step = event.key === "ArrowDown" ? 1 : -1;
              list[(at + step + list.length) % list.length]?.focus();
            }
          }}
        >
          {items.map((item) => (
            <button
              key={item.label}
              type="button"
              role="menuitem"
              className={item.danger ? "meeting-more__item meeting-more__item--danger" : "meeting-more__item"}
              disabled={item.disabled}
              onClick={() => {
                close(!item.keepFocus);
                item.run();
              }}
            >
              {item.label}
            </button>
          ))}
          {note && <p className="small muted">{note}</p>}
        </div>
      )}
    </div>
  );
}

export function MarkPicker({ onPick }: { onPick: (kind: MarkKind) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <span className="meeting-line__mark">
      <Button size="sm" variant="ghost" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
        {PAGE_TEXT.markLine}
      </Button>
      {open &&
        (Object.keys(MARK_LABELS) as MarkKind[]).map((kind) => (
          <Button
            key={kind}
            size="sm"
            onClick={() => {
              setOpen(false);
              onPick(kind);
            }}
          >
            {MARK_LABELS[kind]}
          </Button>
        ))}
    </span>
  );
}
