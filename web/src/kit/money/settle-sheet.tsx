// The settle sheet: settle all of a balance at once, or a typed part of it.
import { useState } from "react";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../button.tsx";
import { TextField } from "../fields.tsx";
import { Sheet } from "../sheet.tsx";
import { balanceSentence, moneyText, moneyTexts, partAmount, settle } from "./money.ts";

export interface SettleSheetProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  personId: string;
  name: string | null;
  balance: number;
  currency: string;
}

export function SettleSheet({ open, onOpenChange, personId, name, balance, currency }: SettleSheetProps) {
  const core = useAppCore();
  const [text, setText] = useState("");
  const [refused, setRefused] = useState(false);
  const [busy, setBusy] = useState(false);
  const whole = moneyText(Math.abs(balance), currency);
  const who = name ?? "them";

  const close = () => {
    setText("");
    setRefused(false);
    onOpenChange(false);
  };
  const run = async (amount?: number) => {
    setBusy(true);
    const done = await settle(core, { personId, name: who, currency, ...(amount !== undefined ? { amount } : {}) });
    setBusy(false);
    if (done) close();
  };

  return (
    <Sheet
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : close())}
      title={moneyTexts.sheet.title(name)}
      label={moneyTexts.sheet.title(name)}
      summary={`${balanceSentence(who, balance, currency)}.`}
    >
      <Button variant="primary" busy={busy} onClick={() => void run()}>
        {moneyTexts.sheet.all(whole)}
      </Button>
      <form
        className="settle-part"
        aria-label={moneyTexts.sheet.part}
        onSubmit={(event) => {
          event.preventDefault();
          const amount = partAmount(text, balance);
          if (amount === null) {
            setRefused(true);
            return;
          }
          void run(amount);
        }}
      >
        <h3 className="label">{moneyTexts.sheet.part}</h3>
        <TextField
          inputMode="decimal"
          value={text}
          placeholder={moneyText(Math.round(Math.abs(balance) / 2), currency)}
          aria-label={moneyTexts.sheet.partField(whole)}
          onChange={(event) => {
            setText(event.target.value);
            setRefused(false);
          }}
        />
        {refused && (
          <p className="small" role="alert">
            {moneyTexts.sheet.tooMuch(whole)}
          </p>
        )}
        <Button type="submit" disabled={busy}>
          {moneyTexts.sheet.settlePart}
        </Button>
      </form>
    </Sheet>
  );
}
