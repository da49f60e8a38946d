// The goal sheet of a shared group: what the members will do, how often, and per week or month.
import { useEffect, useState } from "react";
import { SHARED_GROUP_LIMITS, type SharedGroup } from "../../client/schemas/shared-groups.ts";
import { useAppCore } from "../../core/context.tsx";
import { goalTimes, sharedGroupActions } from "../../services/shared-groups/shared-groups.ts";
import { Button } from "../button.tsx";
import { TextField } from "../fields.tsx";
import { Segmented } from "../segmented.tsx";
import { Sheet } from "../sheet.tsx";

export const goalTexts = {
  title: "A goal together",
  words: "What you’ll do",
  placeholder: "Like “Play together”",
  often: "How often",
  per: { week: "A week", month: "A month" },
  save: "Save",
  off: "Take the goal off",
} as const;

export function GoalSheet({ group, open, onOpenChange }: { group: SharedGroup; open: boolean; onOpenChange(open: boolean): void }) {
  const core = useAppCore();
  const [words, setWords] = useState("");
  const [often, setOften] = useState("2");
  const [per, setPer] = useState<"week" | "month">("week");
  const [busy, setBusy] = useState(false);
  const goal = group.goal;

  // The sheet starts from the group's goal each time that goal changes.
  useEffect(() => {
    setWords(goal?.words ?? "");
    setOften(String(goal?.times ?? 2));
    setPer(goal?.per ?? "week");
  }, [goal]);

  const run = async (next: { words: string; times: number; per: "week" | "month" } | null) => {
    setBusy(true);
    const done = await sharedGroupActions(core).setGoal(group, next);
    setBusy(false);
    if (done) onOpenChange(false);
  };

  return (
    <Sheet open={open} onOpenChange={onOpenChange} title={goalTexts.title} label={goalTexts.title}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (words.trim() !== "") void run({ words: words.trim(), times: goalTimes(often), per });
        }}
      >
        <label className="label">
          {goalTexts.words}
          <TextField value={words} maxLength={SHARED_GROUP_LIMITS.GOAL_WORDS_MAX_CHARS} placeholder={goalTexts.placeholder} onChange={(event) => setWords(event.target.value)} />
        </label>
        <label className="label">
          {goalTexts.often}
          <TextField
            inputMode="numeric"
            value={often}
            onChange={(event) => setOften(event.target.value)}
            onBlur={() => setOften(String(goalTimes(often)))}
          />
        </label>
        <Segmented label={goalTexts.often} value={per} options={[{ value: "week", label: goalTexts.per.week }, { value: "month", label: goalTexts.per.month }]} onChange={setPer} />
        <Button type="submit" variant="primary" busy={busy} disabled={words.trim() === ""}>
          {goalTexts.save}
        </Button>
        {goal && (
          <Button variant="quiet" disabled={busy} onClick={() => void run(null)}>
            {goalTexts.off}
          </Button>
        )}
      </form>
    </Sheet>
  );
}
