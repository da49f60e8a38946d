// The add sheet: finding someone on QUV by their exact e-mail and asking to connect, making a group, and inviting
// someone with a one-time link copied to the clipboard.
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import type { FindMatch } from "../../client/schemas/people.ts";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { copyText } from "../../kit/copy-text.ts";
import { TextField } from "../../kit/fields.tsx";
import { Sheet, SheetRow, SheetRows } from "../../kit/sheet.tsx";
import { connectionActions } from "../../services/people/connections.ts";
import { TURN_ON_TEXT } from "./turn-on.tsx";

export const ADD_TEXT = {
  title: "Add",
  summaryOn: "Connected people see only meetings and calls you’re both in. Never the rest of your day.",
  find: "Find someone on QUV",
  email: "Their email",
  findButton: "Find",
  hint: "Only their exact email finds them, and only if they let people find them.",
  connected: "Connected",
  requested: "Requested",
  connect: "Connect",
  newGroup: "New group",
  newGroupSub: "Pick people, then name it",
  invite: "Invite someone",
  inviteSub: "A link to QUV you copy and send. It works once, for 14 days.",
  copied: "Copied. The link works once, for 14 days.",
  inviteText: (url: string) => `Join me on QUV. The link works once, for 14 days: ${url}`,
} as const;

function FindForm() {
  const core = useAppCore();
  const [email, setEmail] = useState("");
  const [match, setMatch] = useState<FindMatch | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const find = async () => {
    setBusy(true);
    setMatch(null);
    setMessage(null);
    const found = await connectionActions(core).find(email);
    setBusy(false);
    if (found.ok) setMatch(found.match);
    else setMessage(found.message);
  };
  const connect = async () => {
    if (!match) return;
    setBusy(true);
    const outcome = await connectionActions(core).connect(match.email);
    setBusy(false);
    if (outcome.ok) setMatch({ ...match, state: "requested" });
    setMessage(outcome.ok ? (outcome.message ?? null) : outcome.message);
  };
  return (
    <form
      className="people-find"
      aria-label={ADD_TEXT.find}
      onSubmit={(event) => {
        event.preventDefault();
        void find();
      }}
    >
      <h3 className="quv-heading">{ADD_TEXT.find}</h3>
      <TextField type="email" aria-label={ADD_TEXT.email} placeholder={ADD_TEXT.email} value={email} maxLength={254} onChange={(event) => setEmail(event.target.value)} />
      <Button type="submit" size="sm" busy={busy}>
        {ADD_TEXT.findButton}
      </Button>
      <p className="small muted">{ADD_TEXT.hint}</p>
      {match && (
        <div className="people-found">
          <span>
            {match.name} <span className="small muted">{match.email}</span>
          </span>
          {match.state === "connected" ? (
            <span className="small">{ADD_TEXT.connected}</span>
          ) : match.state === "requested" ? (
            <span className="small">{ADD_TEXT.requested}</span>
          ) : (
            <Button size="sm" variant="primary" onClick={() => void connect()}>
              {ADD_TEXT.connect}
            </Button>
          )}
        </div>
      )}
      {message && (
        <p className="small" role="status">
          {message}
        </p>
      )}
    </form>
  );
}

export function AddSheet({ open, onOpenChange, on }: { open: boolean; onOpenChange(open: boolean): void; on: boolean }) {
  const core = useAppCore();
  const navigate = useNavigate();
  const [inviteLine, setInviteLine] = useState<string>(ADD_TEXT.inviteSub);
  const invite = async () => {
    const made = await connectionActions(core).createInvite();
    if (!made.ok) return setInviteLine(made.message);
    setInviteLine((await copyText(ADD_TEXT.inviteText(made.url))) ? ADD_TEXT.copied : made.url);
  };
  return (
    <Sheet open={open} onOpenChange={onOpenChange} label={ADD_TEXT.title} title={ADD_TEXT.title} summary={on ? ADD_TEXT.summaryOn : TURN_ON_TEXT.cardBody}>
      {on && <FindForm />}
      <SheetRows>
        <SheetRow
          label={ADD_TEXT.newGroup}
          sub={ADD_TEXT.newGroupSub}
          onPress={() => {
            onOpenChange(false);
            void navigate({ to: "/people/new-group" });
          }}
        />
        {on && <SheetRow label={ADD_TEXT.invite} sub={inviteLine} wrap onPress={() => void invite()} />}
      </SheetRows>
    </Sheet>
  );
}
