// What the meeting window's cards share: the mark kinds and their buttons, the card head, whether lines wait
// offline and the note that the store lost part of the call.
import { Button } from "../../kit/button.tsx";
import { MeetingIcon } from "../../kit/meeting-icon.tsx";
import type { MeetingIconName } from "../../lib/meeting-icons.ts";
import type { MarkKind } from "../call-capture.ts";
import type { ControllerView, MeetingCaptureController } from "../controller.ts";
import type { LostReason } from "../op-queue.ts";

export type Props = { view: ControllerView; controller: MeetingCaptureController };

export const markLabels: Record<MarkKind, string> = { highlight: "Highlight", decision: "Decision", task: "Action" };
export const markKinds = Object.keys(markLabels) as MarkKind[];

export const offlineWaiting = (view: ControllerView) => view.offline && view.waiting > 0;

const lostTexts: Record<LostReason, string> = {
  signed_out: "You’re signed out, so QUV can’t keep this meeting’s lines. Sign in again to keep what comes next.",
  refused: "Part of this meeting couldn’t be kept on this computer. What comes next is kept.",
  unavailable: "Part of this meeting couldn’t be kept on this computer. QUV keeps trying with what comes next.",
};

/** Said in the capture card and the transcript while part of the followed call could not be kept. */
export function LostNote({ view }: { view: ControllerView }) {
  return view.lost === null ? null : (
    <p className="mc-problem" role="alert">
      {lostTexts[view.lost]}
    </p>
  );
}

export function CardHead({ title, sub, dot, onClose }: { title: string; sub: string; dot?: "live" | "still"; onClose: () => void }) {
  return (
    <header className="mc-head">
      <div className="mc-head__words">
        <h2 className="mc-title">
          {dot && <span className="mc-title-dot" data-live={dot === "live" || undefined} aria-hidden="true" />}
          {title}
        </h2>
        <p className="mc-sub">{sub}</p>
      </div>
      <button type="button" className="mc-close press" aria-label={`Close ${title.toLowerCase()}`} onClick={onClose}>
        <MeetingIcon name="close" />
      </button>
    </header>
  );
}

export function MarkButton({ kind, controller }: { kind: MarkKind; controller: MeetingCaptureController }) {
  return (
    <button type="button" className="mc-mark press" onClick={() => controller.mark(kind)}>
      <MeetingIcon name={kind} />
      <span>{markLabels[kind]}</span>
    </button>
  );
}

export function MarkMessage({ view, controller }: Props) {
  if (!view.marked) return null;
  const label = markLabels[view.marked.kind];
  return (
    <div className="mc-marked" role="status">
      <MeetingIcon name={view.marked.kind} size={16} />
      <span>Marked as {label.toLowerCase()}</span>
      <Button variant="quiet" size="sm" onClick={() => controller.unmark()}>
        Undo
      </Button>
    </div>
  );
}

/** Pause or Resume: a ghost button in the capture card's foot, a toggle beside the mark buttons in the panel. */
export function PauseButton({ view, controller, toggle = false }: Props & { toggle?: boolean }) {
  const icon: MeetingIconName = view.paused ? "play" : "pause";
  const onClick = () => (view.paused ? controller.resume() : controller.pause());
  const content = (
    <>
      <MeetingIcon name={icon} size={toggle ? 20 : 16} />
      <span>{view.paused ? "Resume" : "Pause"}</span>
    </>
  );
  return toggle ? (
    <button type="button" className="mc-mark press" aria-pressed={view.paused} onClick={onClick}>
      {content}
    </button>
  ) : (
    <Button variant="ghost" onClick={onClick}>
      {content}
    </Button>
  );
}
