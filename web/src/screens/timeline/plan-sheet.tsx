// The plan item sheet and its status actions. Changes go through the plans service, which shows them at once and
// sends them in order; the status actions offer their undo here.
import type { PlanItem } from "../../client/schemas/timeline.ts";
import { useAppCore } from "../../core/context.tsx";
import { undoToast } from "../../core/toasts.ts";
import { SayChangeButton } from "../../kit/log-entry.tsx";
import { Sheet, SheetFooter, SheetGroup } from "../../kit/sheet.tsx";
import { useStore } from "../../lib/store.ts";
import { hoursDuration, typedTime } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { planSayExample } from "../../services/blocks/sheet-text.ts";
import { TimeField } from "./time-field.tsx";
import "./sheets.css";

const MINUTE_MS = 60_000;

export function planSource(item: PlanItem): string | null {
  if (item.carried_from) return "Carried over from an earlier day";
  if (item.origin === "google") return "From your QUV plans calendar";
  if (item.source_log_id || item.origin === "log") return "From your log";
  return null;
}

function Rename({ title, onSave }: { title: string; onSave(next: string): void }) {
  return (
    <input
      className="tl-rename__field tl-sheet-title"
      aria-label={`${title}. Rename`}
      defaultValue={title}
      key={title}
      maxLength={200}
      onBlur={(event) => {
        if (event.target.value.trim() && event.target.value.trim() !== title) onSave(event.target.value);
        else event.target.value = title;
      }}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.currentTarget.blur();
        else if (event.key === "Escape") {
          event.preventDefault();
          event.stopPropagation();
          event.currentTarget.value = title;
          event.currentTarget.blur();
        }
      }}
    />
  );
}

export function PlanSheet({ item: given, zone, onClose }: { item: PlanItem; zone: string; onClose(): void }) {
  const core = useAppCore();
  const item = useStore(core.timeline, (state) => state.rows.plans.get(given.id.toLowerCase())) ?? given;
  const start = Date.parse(item.start_at);
  const end = Date.parse(item.end_at);
  const length = end - start;

  const setStatus = (status: PlanItem["status"], text: string) => {
    const before = item.status;
    void core.plans.setStatus(item, status);
    undoToast(core.toasts, { tone: "info", text }, () => core.plans.setStatus(item, before));
  };
  const summary = [`On your plan${item.status === "planned" ? "" : `: ${item.status}`}`, planSource(item)].filter(Boolean).join(" · ");
  const footer =
    item.status === "planned" ? (
      <SheetFooter
        primary={{ label: "Mark done", onPress: () => setStatus("done", `${item.title} is done.`) }}
        secondary={[{ label: "Skip", onPress: () => setStatus("skipped", `Skipped ${item.title}.`) }]}
        more={[{ label: "Remove from plan", danger: true, onPress: () => (onClose(), void core.plans.remove(item)) }]}
      />
    ) : (
      <SheetFooter
        primary={{ label: "Back to planned", onPress: () => setStatus("planned", "Back to planned") }}
        more={[{ label: "Remove from plan", danger: true, onPress: () => (onClose(), void core.plans.remove(item)) }]}
      />
    );
  const step = TIMING.EDGE_STEP_MS;
  return (
    <Sheet open onOpenChange={(open) => !open && onClose()} label={item.title} header={
        <div className="tl-sheet-head">
          <Rename title={item.title} onSave={(next) => void core.plans.rename(item, next)} />
          <p className="small muted">{summary}</p>
        </div>
      }
      footer={footer}
    >
      <SheetGroup label="When">
        <div className="tl-when">
          <TimeField
            label="Start"
            value={start}
            zone={zone}
            onType={(text) => {
              const at = typedStart(text, start, zone);
              return at === null || at === start ? null : at;
            }}
            onStep={(direction) => start + direction * step}
            onCommit={(at) => void core.plans.moveTo(item, at)}
          />
          <span aria-hidden="true">–</span>
          <TimeField
            label="End"
            value={end}
            zone={zone}
            onType={(text) => {
              const at = typedStart(text, end, zone);
              return at === null || at <= start || at === end ? null : at;
            }}
            onStep={(direction) => (end + direction * step > start ? end + direction * step : null)}
            onCommit={(at) => void core.plans.endAt(item, at)}
          />
          <span className="small muted">{hoursDuration(length)}</span>
        </div>
      </SheetGroup>
      <SayChangeButton example={planSayExample(item, zone)} />
    </Sheet>
  );
}

/** A typed time read against the field's own time, to the minute. */
function typedStart(text: string, reference: number, zone: string): number | null {
  const at = typedTime(reference, text, zone);
  return at === null ? null : Math.round(at / MINUTE_MS) * MINUTE_MS;
}
