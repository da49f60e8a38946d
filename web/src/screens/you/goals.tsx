// Up to three goals in the user's words, each with how its weeks went.
import { useState } from "react";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Sheet, SheetFooter } from "../../kit/sheet.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { undoToast } from "../../core/toasts.ts";
import { useGoals } from "../../services/you/hooks.ts";
import { goalLine, type Goal } from "../../services/you/texts.ts";
import { failed, RowGroup, Row } from "./parts.tsx";

const MAX_GOALS = 3;

function GoalSheet({ onClose }: { onClose(): void }) {
  const core = useAppCore();
  const [words, setWords] = useState("");
  const [saving, setSaving] = useState(false);
  const add = async () => {
    setSaving(true);
    try {
      const added = (await core.api.addGoal({ words: words.trim() })) as Record<string, unknown>;
      const goal = (added.goal ?? added) as Goal;
      core.queryClient.setQueryData<Goal[]>(queryKeys.youGoals(), (goals = []) => [...goals, goal]);
      onClose();
      undoToast(core.toasts, { tone: "info", text: `Added: “${goal.words}”.` }, async () => {
        await core.api.removeGoal(goal.id);
        core.queryClient.setQueryData<Goal[]>(queryKeys.youGoals(), (goals = []) => goals.filter((entry) => entry.id !== goal.id));
      });
    } catch {
      setSaving(false);
      failed(core);
    }
  };
  return (
    <Sheet
      open
      onOpenChange={(open) => !open && onClose()}
      label="A goal"
      title="A goal"
      summary="In your own words. QUV shows how each week goes, plainly"
      footer={<SheetFooter primary={{ label: "Add the goal", busy: saving, disabled: words.trim() === "", onPress: () => void add() }} />}
    >
      <label className="you-field">
        <span>Your goal</span>
        <TextField value={words} maxLength={80} placeholder="Like “Read before bed”" onChange={(event) => setWords(event.currentTarget.value)} />
      </label>
      <p className="small muted">Up to three goals. No deadlines, streaks or scores.</p>
    </Sheet>
  );
}

export function Goals() {
  const core = useAppCore();
  const goals = useGoals().data;
  const [adding, setAdding] = useState(false);
  if (!goals) return null;
  const remove = async (goal: Goal) => {
    const before = goals;
    core.queryClient.setQueryData<Goal[]>(queryKeys.youGoals(), before.filter((entry) => entry.id !== goal.id));
    try {
      await core.api.removeGoal(goal.id);
    } catch {
      core.queryClient.setQueryData(queryKeys.youGoals(), before);
      return failed(core);
    }
    undoToast(core.toasts, { tone: "info", text: `“${goal.words}” is removed. Its logs stay.` }, async () => {
      const restored = (await core.api.restoreGoal(goal.id)) as Record<string, unknown>;
      const back = (restored.goal ?? restored) as Goal;
      core.queryClient.setQueryData<Goal[]>(queryKeys.youGoals(), (list = []) => {
        const next = [...list];
        next.splice(Math.min(before.indexOf(goal), next.length), 0, back.id ? back : goal);
        return next;
      });
    });
  };
  return (
    <RowGroup
      label="Your goals"
      aside={
        goals.length < MAX_GOALS ? (
          <Button size="sm" variant="ghost" onClick={() => setAdding(true)}>
            Add a goal
          </Button>
        ) : undefined
      }
    >
      {goals.length === 0 ? (
        <p className="small muted">Up to three, in your own words. QUV says how a week went, plainly. Never a score or a streak.</p>
      ) : (
        goals.map((goal) => (
          <Row
            key={goal.id}
            title={goal.words}
            sub={goalLine(goal) ?? "QUV couldn’t tell from your words. Pick what to measure it by."}
            end={
              <Button size="sm" variant="ghost" onClick={() => void remove(goal)}>
                Remove
              </Button>
            }
          />
        ))
      )}
      {adding && <GoalSheet onClose={() => setAdding(false)} />}
    </RowGroup>
  );
}
