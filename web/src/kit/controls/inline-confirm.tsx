// Asks before a destructive step, in place: a small button opens a panel with the question and two buttons. The
// focus moves to the confirm button on opening and back to the trigger on closing, so a keyboard user never loses it.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { Button, type ButtonVariant } from "../button.tsx";

export interface InlineConfirmProps {
  label: string;
  question: string;
  detail?: string;
  confirmLabel?: string;
  cancelLabel: string;
  tone?: ButtonVariant;
  triggerVariant?: ButtonVariant;
  busy?: boolean;
  onConfirm: () => void | Promise<void>;
}

export function InlineConfirm({
  label,
  question,
  detail,
  confirmLabel,
  cancelLabel,
  tone = "danger",
  triggerVariant = "quiet",
  busy = false,
  onConfirm,
}: InlineConfirmProps) {
  const [open, setOpen] = useState(false);
  const wasOpen = useRef(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const confirm = useRef<HTMLButtonElement>(null);
  const questionId = useId();

  useEffect(() => {
    if (open) confirm.current?.focus();
    else if (wasOpen.current) trigger.current?.focus();
    wasOpen.current = open;
  }, [open]);

  if (!open) {
    return (
      <Button ref={trigger} variant={triggerVariant} size="sm" onClick={() => setOpen(true)}>
        {label}
      </Button>
    );
  }

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.stopPropagation();
    setOpen(false);
  };

  return (
    <div className="confirm-panel" role="group" aria-labelledby={questionId} onKeyDown={onKeyDown}>
      <p id={questionId} className="confirm-panel__question">
        {question}
      </p>
      {detail && <p className="confirm-panel__detail">{detail}</p>}
      <div className="confirm-panel__actions">
        <Button
          ref={confirm}
          variant={tone}
          size="sm"
          busy={busy}
          onClick={async () => {
            try {
              await onConfirm();
            } catch {
              // The screen tells its own failure; the question stays open so the step can be tried again.
              return;
            }
            setOpen(false);
          }}
        >
          {confirmLabel ?? label}
        </Button>
        <Button variant="quiet" size="sm" onClick={() => setOpen(false)}>
          {cancelLabel}
        </Button>
      </div>
    </div>
  );
}
