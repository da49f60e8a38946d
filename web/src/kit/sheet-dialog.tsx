// The sheet's panel over the dialog library: focus kept inside, Escape and a click outside as the sheet's kind wants
// them, the head with its title, back and close, and the body marked "under" while it scrolls further. Loaded by
// ./sheet.tsx when a sheet first opens.
import * as Dialog from "@radix-ui/react-dialog";
import { useContext, useRef, useState } from "react";
import { Button } from "./button.tsx";
import { cx } from "./class-join.ts";
import { NARROW_QUERY, useMedia } from "./hooks.ts";
import { Icon } from "./icons.tsx";
import { useScrollEdges } from "./scroll-edges.ts";
import { SheetHostContext, type SheetProps } from "./sheet.tsx";

export function SheetDialog({ open, onOpenChange, label, closeLabel = "Close", title, summary, back, footer, header, actions, modal = false, className, children }: SheetProps) {
  const narrow = useMedia(NARROW_QUERY);
  const host = useContext(SheetHostContext);
  const isModal = modal || narrow;
  const hosted = !isModal && host !== null;
  const content = useRef<HTMLDivElement>(null);
  const [body, setBody] = useState<HTMLDivElement | null>(null);
  // Marked "under" while its body can scroll further.
  const under = useScrollEdges(body).below;

  const closeButton = (size: number) => (
    <Dialog.Close asChild>
      <Button variant="quiet" icon size="sm" className="sheet__close" aria-label={closeLabel}>
        <Icon name="close" size={size} />
      </Button>
    </Dialog.Close>
  );
  const panel = (
    <Dialog.Content
      ref={content}
      className={cx("sheet panel", hosted && "panel--hosted", isModal && "sheet--modal", className)}
      data-under={under ? "true" : undefined}
      aria-describedby={undefined}
      tabIndex={-1}
      onOpenAutoFocus={(event) => {
        event.preventDefault();
        content.current?.focus();
      }}
      onEscapeKeyDown={(event) => {
        if ((event.target as Element | null)?.closest?.("[data-own-escape]")) event.preventDefault();
      }}
      onInteractOutside={(event) => {
        // Only a narrow window's own modal sheet closes on a click outside it.
        if (!(narrow && !modal)) event.preventDefault();
      }}
    >
      {title !== undefined ? (
        <div className="sheet__head">
          {back && (
            <button type="button" className="sheet__back press" onClick={back.onPress}>
              <Icon name="chevronLeft" size={18} />
              {back.label}
            </button>
          )}
          <Dialog.Title className="sheet__title">{title}</Dialog.Title>
          {summary !== undefined && <Dialog.Description className="sheet__summary small muted">{summary}</Dialog.Description>}
          {closeButton(18)}
        </div>
      ) : (
        <div className="sheet__head sheet__head--plain">
          <Dialog.Title className="sr-only">{label}</Dialog.Title>
          {header}
          {actions}
          {closeButton(16)}
        </div>
      )}
      <div className="sheet__body" ref={setBody}>
        {children}
      </div>
      {footer}
    </Dialog.Content>
  );

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange} modal={isModal}>
      <Dialog.Portal {...(hosted && host ? { container: host } : {})}>
        {isModal && <Dialog.Overlay className="scrim" />}
        {panel}
      </Dialog.Portal>
    </Dialog.Root>
  );
}

