// One action item of a meeting's brief with its answers: accept, reassign (to someone of the meeting or a typed
// name), dismiss, and bring back a dismissed one.
import { Link } from "@tanstack/react-router";
import { useRef, useState, type ReactNode } from "react";
import type { MeetingAction } from "../../client/schemas/meetings.ts";
import { useMe } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { Icon } from "../../kit/icons.tsx";
import { NavIcon } from "../../kit/nav-icon.tsx";
import { useAnswerAction, type ActionAnswer } from "../../services/meetings/data.ts";
import { answeredLine, deskAnsweredLine, deskDueLabel, dueLabel, ownerLabel } from "../../services/meetings/texts.ts";
import { initialsOf } from "../../lib/labels.ts";

export const NAME_MAX = 120;

export interface ActionItemProps {
  meetingId: string;
  item: MeetingAction;
  today: string;
  nameOf: (personId: string) => string | undefined;
  choices: { id: string; name: string }[];
  /** The way to its meeting, in the list of items over all meetings. */
  meetingLink?: { title: string };
  chips?: ReactNode;
  /** On the desk an answered item says whose it is now. */
  desk?: boolean;
}

export function ActionItem({ meetingId, item, today, nameOf, choices, meetingLink, chips, desk = false }: ActionItemProps) {
  const { answer } = useAnswerAction(nameOf);
  const me = useMe().data;
  // The user's own items wear the user's face; the others their owner's.
  const faceName = (item.mine ? me?.user.name : item.owner_name)?.trim() ?? "";
  const [busy, setBusy] = useState(false);
  const [picking, setPicking] = useState(false);
  const [typed, setTyped] = useState("");
  const reassignButton = useRef<HTMLButtonElement>(null);
  const send = async (choice: ActionAnswer) => {
    setBusy(true);
    try {
      if (await answer(meetingId, item, choice)) setPicking(false);
    } finally {
      setBusy(false);
    }
  };
  const closePicker = () => {
    setPicking(false);
    reassignButton.current?.focus();
  };
  const answered = desk ? deskAnsweredLine(item, nameOf) : answeredLine(item, nameOf);
  const due = desk ? deskDueLabel(item.due, today) : dueLabel(item.due, today);
  return (
    <li className="meeting-action">
      <p className="meeting-action__text">
        {item.text}
        {item.status === "proposed" && <span className="sr-only"> (QUV’s guess)</span>}
      </p>
      <p className="meeting-action__meta small muted">
        <span className="meeting-face" aria-hidden="true">
          {desk ? initialsOf(faceName) : initials(faceName)}
        </span>
        <span>{ownerLabel(item)}</span>
        {due && <span> · {due}</span>}
        {meetingLink && (
          <>
            {" · "}
            <Link to="/meetings/$meetingId" params={{ meetingId }}>
              {meetingLink.title}
            </Link>
          </>
        )}
        {chips && <> {chips}</>}
      </p>
      {answered === null ? (
        <div className="meeting-action__answers">
          <Button size="sm" variant="primary" disabled={busy} onClick={() => void send({ status: "accepted" })}>
            Accept
          </Button>
          <Button size="sm" ref={reassignButton} disabled={busy} aria-expanded={picking} onClick={() => setPicking((open) => !open)}>
            Reassign
          </Button>
          <Button size="sm" variant="ghost" disabled={busy} onClick={() => void send({ status: "dismissed" })}>
            Dismiss
          </Button>
        </div>
      ) : (
        <p className="meeting-action__answered small">
          {item.status === "accepted" ? <NavIcon name="plan" size={16} /> : item.status === "reassigned" ? <NavIcon name="people" size={16} /> : null}
          <span>{answered}</span>
          {item.status === "dismissed" && !desk && (
            <Button size="sm" variant="ghost" disabled={busy} onClick={() => void send({ status: "proposed" })}>
              Bring it back
            </Button>
          )}
        </p>
      )}
      {picking && answered === null && (
        <div
          className="meeting-action__picker"
          role="group"
          aria-label="Who does it"
          onKeyDown={(event) => {
            if (event.key !== "Escape") return;
            event.stopPropagation();
            closePicker();
          }}
        >
          {choices.map((choice) => (
            <Button key={choice.id} size="sm" disabled={busy} onClick={() => void send({ status: "reassigned", personId: choice.id })}>
              <span className="meeting-face" aria-hidden="true">
                {initials(choice.name)}
              </span>
              {choice.name}
            </Button>
          ))}
          <form
            onSubmit={(event) => {
              event.preventDefault();
              if (typed.trim()) void send({ status: "reassigned", name: typed.trim() });
            }}
          >
            <input
              className="input"
              value={typed}
              maxLength={NAME_MAX}
              placeholder="Someone else’s name"
              aria-label="Someone else’s name"
              onChange={(event) => setTyped(event.target.value)}
            />
            <Button size="sm" type="submit" disabled={busy || !typed.trim()}>
              <Icon name="check" size={14} />
              Reassign
            </Button>
          </form>
        </div>
      )}
    </li>
  );
}


/** Initials in capitals: the first letters of the first and the last word, one for a single word, "?" for none. */
export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  const first = words[0]!.charAt(0);
  return (words.length === 1 ? first : first + words.at(-1)!.charAt(0)).toUpperCase();
}
