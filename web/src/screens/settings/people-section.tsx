// The People section: with People on, finding me, my name on QUV, turning People off and who sees my status; with
// it off, what it does and the sheet that turns it on.
import { useState } from "react";
import { CONNECT_LIMITS, type ConnectMe } from "../../client/schemas/people.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { Chip } from "../../kit/chips.tsx";
import { FIND_ME_TITLE, FindMeSwitch, findMeText } from "../../kit/people/find-me.tsx";
import { TURN_ON_TEXT, TurnOnSheet } from "../../kit/people/turn-on-sheet.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Sheet, SheetFooter } from "../../kit/sheet.tsx";
import { TIMING } from "../../lib/timing.ts";
import { connectionActions, useConnectMe, useConnections, useGroups } from "../../services/people/connections.ts";
import { sharedGroupActions, statusWords, useMyStatus, useSharedGroups } from "../../services/shared-groups/shared-groups.ts";
import { LoadFailed, Loading, Row, RowGroup, SettingsBlock } from "./rows.tsx";

export const PEOPLE_TEXT = {
  title: "People on QUV",
  sub: "Connected people see only meetings and calls you’re both in. Never the rest of your day.",
  name: "Your name on QUV",
  noName: "Not set: people see your email",
  turnOff: "Turn off People",
  turnOffText: "Nothing is shared while it’s off. Your connections stay.",
  autoStart: "Start by itself when someone logs me in",
  status: "Your status",
  nothingRunning: "Nothing running now",
  audience: (n: number) => (n === 0 ? "Nobody sees it" : `${n} ${n === 1 ? "sees" : "see"} it`),
  sheetTitle: "Who sees your status",
  sheetSummary: "Only its kind and when it ends, like “In a meeting until 3 PM”.",
  sheetLead: "What the people you choose see while something runs: only its kind and when it ends, never what it is.",
  nobodyToChoose: "Nobody to choose yet. Connect with someone on QUV first.",
} as const;

type AudienceKind = "link" | "group" | "shared_group";
const entryKey = (kind: string, id: string) => `${kind}:${id.toLowerCase()}`;

function StatusSheet({ audience, onClose }: { audience: { kind: string; id: string }[]; onClose(): void }) {
  const core = useAppCore();
  const links = (useConnections(true).data ?? []).filter((link) => link.state === "connected");
  const groups = (useGroups().data ?? []).filter((group) => !group.archived);
  const shared = (useSharedGroups().data ?? []).filter((group) => group.my_state === "joined");
  const [chosen, setChosen] = useState(() => new Set(audience.map((entry) => entryKey(entry.kind, entry.id))));
  const [saving, setSaving] = useState(false);
  const lists: { label: string; kind: AudienceKind; items: { id: string; name: string }[] }[] = [
    { label: "People", kind: "link", items: links.map((link) => ({ id: link.id, name: link.name || link.email || "" })) },
    { label: "Your groups", kind: "group", items: groups },
    { label: "Shared groups", kind: "shared_group", items: shared },
  ];
  const toggle = (key: string) =>
    setChosen((before) => {
      const next = new Set(before);
      if (!next.delete(key)) next.add(key);
      return next;
    });
  const save = async () => {
    const entries = lists.flatMap(({ kind, items }) => items.filter((item) => chosen.has(entryKey(kind, item.id))).map((item) => ({ kind, id: item.id })));
    setSaving(true);
    const saved = await sharedGroupActions(core).setAudience(entries);
    setSaving(false);
    if (saved) onClose();
  };
  const anyone = lists.some((list) => list.items.length > 0);
  return (
    <Sheet
      open
      onOpenChange={(open) => !open && onClose()}
      label={PEOPLE_TEXT.sheetTitle}
      title={PEOPLE_TEXT.sheetTitle}
      summary={PEOPLE_TEXT.sheetSummary}
      footer={<SheetFooter primary={{ label: "Save", busy: saving, onPress: () => void save() }} />}
    >
      <p className="small">{PEOPLE_TEXT.sheetLead}</p>
      {!anyone && <p className="small muted">{PEOPLE_TEXT.nobodyToChoose}</p>}
      {lists
        .filter((list) => list.items.length > 0)
        .map(({ label, kind, items }) => (
          <fieldset key={kind} className="set-checks">
            <legend className="set-group__label xs">{label}</legend>
            {items.map((item) => (
              <label key={item.id} className="set-check">
                <input type="checkbox" checked={chosen.has(entryKey(kind, item.id))} onChange={() => toggle(entryKey(kind, item.id))} />
                {item.name}
              </label>
            ))}
          </fieldset>
        ))}
    </Sheet>
  );
}

function StatusRow() {
  const zone = useTimeZone();
  const mine = useMyStatus().data;
  const [open, setOpen] = useState(false);
  if (!mine) return null;
  const words = statusWords(mine.status, zone) ?? PEOPLE_TEXT.nothingRunning;
  return (
    <Row
      title={PEOPLE_TEXT.status}
      sub={`${words} · ${PEOPLE_TEXT.audience(mine.audience.length)}`}
      end={
        <Button size="sm" onClick={() => setOpen(true)}>
          Choose
        </Button>
      }
    >
      {open && <StatusSheet audience={mine.audience} onClose={() => setOpen(false)} />}
    </Row>
  );
}

function NameRow({ me }: { me: ConnectMe }) {
  const core = useAppCore();
  const [editing, setEditing] = useState<string | null>(null);
  const save = async () => {
    const name = (editing ?? "").trim();
    if (name === "" || name === me.name) return setEditing(null);
    const outcome = await connectionActions(core).update({ name });
    if (outcome.ok) setEditing(null);
    else core.toasts.push({ tone: "danger", text: outcome.message, durationMs: TIMING.NOTICE_TOAST_MS });
  };
  if (editing === null)
    return (
      <Row
        title={PEOPLE_TEXT.name}
        sub={me.name || PEOPLE_TEXT.noName}
        end={
          <Button size="sm" variant="ghost" onClick={() => setEditing(me.name ?? "")}>
            Edit
          </Button>
        }
      />
    );
  return (
    <Row title={PEOPLE_TEXT.name}>
      <form
        className="set-inline"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <TextField
          aria-label={PEOPLE_TEXT.name}
          autoComplete="name"
          placeholder={TURN_ON_TEXT.namePlaceholder}
          maxLength={CONNECT_LIMITS.NAME_MAX}
          value={editing}
          onChange={(event) => setEditing(event.currentTarget.value)}
        />
        <Button size="sm" variant="primary" type="submit" disabled={editing.trim() === ""}>
          Save
        </Button>
        <Button size="sm" variant="ghost" onClick={() => setEditing(null)}>
          Cancel
        </Button>
      </form>
    </Row>
  );
}

function PeopleOn({ me }: { me: ConnectMe }) {
  const core = useAppCore();
  const turnOff = async () => {
    const outcome = await connectionActions(core).update({ on: false });
    if (!outcome.ok) core.toasts.push({ tone: "danger", text: outcome.message, durationMs: TIMING.NOTICE_TOAST_MS });
  };
  return (
    <RowGroup>
      <Row title={FIND_ME_TITLE} sub={findMeText(me.find_me === true)} end={<FindMeSwitch me={me} />} />
      <NameRow me={me} />
      <StatusRow />
      <Row title={PEOPLE_TEXT.autoStart} end={<Chip>Soon</Chip>} />
      <Row
        title={PEOPLE_TEXT.turnOff}
        sub={PEOPLE_TEXT.turnOffText}
        end={
          <Button size="sm" onClick={() => void turnOff()}>
            Turn off
          </Button>
        }
      />
    </RowGroup>
  );
}

function PeopleOff() {
  const [open, setOpen] = useState(false);
  return (
    <RowGroup>
      <p className="small">{TURN_ON_TEXT.cardBody}</p>
      <div>
        <Button size="sm" variant="primary" onClick={() => setOpen(true)}>
          {TURN_ON_TEXT.turnOn}
        </Button>
      </div>
      <TurnOnSheet open={open} onOpenChange={setOpen} />
    </RowGroup>
  );
}

export function PeopleSection() {
  const me = useConnectMe();
  let body;
  if (me.data) body = me.data.on ? <PeopleOn me={me.data} /> : <PeopleOff />;
  else if (me.error) body = <LoadFailed error={me.error} retry={() => void me.refetch()} />;
  else body = <Loading label={PEOPLE_TEXT.title} />;
  return (
    <SettingsBlock title={PEOPLE_TEXT.title} sub={PEOPLE_TEXT.sub}>
      {body}
    </SettingsBlock>
  );
}
