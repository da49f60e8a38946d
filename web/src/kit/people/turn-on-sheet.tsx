// The sheet that turns People on, opened from the People list's card and from the settings' People section.
import { useState } from "react";
import { useAppCore } from "../../core/context.tsx";
import { TextField } from "../fields.tsx";
import { Sheet, SheetFooter } from "../sheet.tsx";
import { connectionActions } from "../../services/people/connections.ts";

export const TURN_ON_TEXT = {
  cardTitle: "People on QUV",
  cardBody:
    "Connect with the people you spend time with. Meetings and calls you’re both in then show on both your days. Nothing else is shared, and it stays off until you turn it on.",
  turnOn: "Turn on People",
  summary: "See the people you spend time with on QUV.",
  does: [
    "Find people by their exact email, or invite them with a link.",
    "Once you both connect, meetings and calls you’re both in show on both your days, dashed until each of you confirms.",
    "People can find you by your exact email. “Let people find me” turns that off.",
  ],
  never: "Never",
  neverRest: "the rest of your day, your apps, places, health, journal or Insights, or how long anyone worked.",
  nameLabel: "Your name on QUV",
  namePlaceholder: "Your name",
  nameHint: "What people you connect with see. Without one, they see your email.",
  notNow: "Not now",
} as const;

const NAME_FIELD_MAX = 80;

export function TurnOnSheet({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  const core = useAppCore();
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const turnOn = async () => {
    setBusy(true);
    setError(null);
    const outcome = await connectionActions(core).turnOn(name);
    setBusy(false);
    if (outcome.ok) onOpenChange(false);
    else setError(outcome.message);
  };
  return (
    <Sheet
      open={open}
      onOpenChange={onOpenChange}
      modal
      label={TURN_ON_TEXT.turnOn}
      title={TURN_ON_TEXT.turnOn}
      summary={TURN_ON_TEXT.summary}
      footer={
        <SheetFooter
          primary={{ label: TURN_ON_TEXT.turnOn, busy, onPress: () => void turnOn() }}
          secondary={[{ label: TURN_ON_TEXT.notNow, onPress: () => onOpenChange(false) }]}
        />
      }
    >
      <ul className="people-does">
        {TURN_ON_TEXT.does.map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
      <p>
        <strong>{TURN_ON_TEXT.never}</strong> {TURN_ON_TEXT.neverRest}
      </p>
      <label className="label" htmlFor="people-my-name">
        {TURN_ON_TEXT.nameLabel}
      </label>
      <TextField
        id="people-my-name"
        autoComplete="name"
        placeholder={TURN_ON_TEXT.namePlaceholder}
        maxLength={NAME_FIELD_MAX}
        value={name}
        onChange={(event) => setName(event.target.value)}
      />
      <p className="small muted">{TURN_ON_TEXT.nameHint}</p>
      {error && (
        <p role="alert" className="people-danger">
          {error}
        </p>
      )}
    </Sheet>
  );
}
