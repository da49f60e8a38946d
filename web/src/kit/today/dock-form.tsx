// The inline form that answers a card of the question dock in words (said or typed), or says what a call was about.
// It loads once a card shows (./dock.tsx).
import { useState } from "react";
import type { Card } from "../../services/today/queue.ts";
import type { TodayQueue } from "../../services/today/queue-hook.ts";
import { Button } from "../button.tsx";
import { TextField } from "../fields.tsx";
import { MicButton } from "../voice/voice-ring.tsx";
import { useCardRecorder } from "./dock.tsx";

const TEXT_MAX = 1_000;

const FORM_WORDS = {
  say: { label: "Say or type it", placeholder: "Say or type it", send: "Send" },
  type: { label: "Type it", placeholder: "Type it", send: "Send" },
  call: { label: "What was the call about?", placeholder: "Type it as you'd say it", send: "Save" },
} as const;

export function WordsForm({ kind, card, queue, onSend, onCancel }: { kind: keyof typeof FORM_WORDS; card: Card; queue: TodayQueue; onSend(text: string): Promise<void>; onCancel(): void }) {
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const words = FORM_WORDS[kind];
  const voice = useCardRecorder(card, queue, { answers: card.log?.id });
  return (
    <form
      className="dock__form"
      onSubmit={(event) => {
        event.preventDefault();
        if (!text.trim() || sending) return;
        setSending(true);
        void onSend(text.trim()).finally(() => setSending(false));
      }}
    >
      <TextField aria-label={words.label} placeholder={words.placeholder} maxLength={TEXT_MAX} value={text} autoFocus onChange={(event) => setText(event.target.value)} />
      {kind === "say" && card.log && (
        <MicButton
          size="tray"
          phase={voice.phase}
          label={voice.listening ? "Listening… tap to send" : "Answer by voice"}
          disabled={voice.blocked}
          start={voice.start}
          stop={voice.stop}
        />
      )}
      <Button type="submit" size="sm" variant="primary" disabled={!text.trim() || sending}>
        {words.send}
      </Button>
      <Button
        size="sm"
        variant="quiet"
        onClick={() => {
          voice.cancel();
          onCancel();
        }}
      >
        Cancel
      </Button>
    </form>
  );
}
