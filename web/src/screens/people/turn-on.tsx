// Turning People on: the card in the list, which opens the shared turn-on sheet.
import { useState } from "react";
import { Button } from "../../kit/button.tsx";
import { TURN_ON_TEXT, TurnOnSheet } from "../../kit/people/turn-on-sheet.tsx";

export { TURN_ON_TEXT } from "../../kit/people/turn-on-sheet.tsx";

export function TurnOnCard() {
  const [open, setOpen] = useState(false);
  return (
    <section className="people-card" aria-label={TURN_ON_TEXT.cardTitle}>
      <p>
        <strong>{TURN_ON_TEXT.cardTitle}</strong>
      </p>
      <p className="small">{TURN_ON_TEXT.cardBody}</p>
      <Button size="sm" variant="primary" onClick={() => setOpen(true)}>
        {TURN_ON_TEXT.turnOn}
      </Button>
      <TurnOnSheet open={open} onOpenChange={setOpen} />
    </section>
  );
}
