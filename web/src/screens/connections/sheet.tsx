// The sheet of a connection without a page of its own: what it adds, its accounts or devices, what it reads and
// never reads, and its actions (the Google calendar's connect, an assistant's steps, turning off, deleting).
import { useEffect, useRef, useState } from "react";
import { useTick, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { Icon } from "../../kit/icons.tsx";
import { Sheet, SheetFooter, type FooterAction, type MoreItem } from "../../kit/sheet.tsx";
import { shortDayLabel, dayOf } from "../../lib/time.ts";
import { devicesOf, entryOf, type ConnectionId, type KnownAssistant } from "../../services/connections/model.ts";
import { useConnectionsScreen } from "./context.tsx";
import { NeverGlyph, StatusMark, syncedAgo } from "./parts.tsx";
import { ASSISTANT_STEPS, SHEET_COPY } from "./texts.ts";

const isKnownAssistant = (id: ConnectionId): id is KnownAssistant => id === "claude" || id === "chatgpt";

function Lists({ id }: { id: ConnectionId }) {
  const entry = entryOf(id);
  const list = (label: string, items: readonly string[], glyph: React.ReactNode) => (
    <section className="conn-facts" aria-label={label}>
      <h3 className="conn-facts__label xs">{label}</h3>
      <ul>
        {items.map((item) => (
          <li key={item}>
            {glyph}
            {item}
          </li>
        ))}
      </ul>
    </section>
  );
  return (
    <>
      {list(entry.reads.label, entry.reads.items, <Icon name="check" size={14} />)}
      {entry.writes && list(entry.writes.label, entry.writes.items, <Icon name="chevronRight" size={14} />)}
      {list(entry.never.label, entry.never.items, <NeverGlyph />)}
      <section className="conn-facts" aria-label={SHEET_COPY.needs}>
        <h3 className="conn-facts__label xs">{SHEET_COPY.needs}</h3>
        <dl>
          {entry.needs.map(([where, what]) => (
            <div key={where} className="conn-need">
              <dt>{where}</dt>
              <dd className="small muted">{what}</dd>
            </div>
          ))}
        </dl>
      </section>
    </>
  );
}

function AssistantSteps({ assistant, address, onOpen }: { assistant: KnownAssistant; address: string; onOpen(): Promise<string | null> }) {
  const name = entryOf(assistant).name;
  const steps = ASSISTANT_STEPS[assistant];
  const [copied, setCopied] = useState<"no" | "yes" | "failed">("no");
  const [notOpened, setNotOpened] = useState<string | null>(null);
  const list = useRef<HTMLOListElement>(null);
  useEffect(() => list.current?.focus(), []);
  const copy = async () => {
    try {
      if (!navigator.clipboard) throw new Error("no clipboard");
      await navigator.clipboard.writeText(address);
      setCopied("yes");
    } catch {
      setCopied("failed");
    }
  };
  return (
    <>
      <ol className="conn-steps" ref={list} tabIndex={-1} aria-label={SHEET_COPY.connect(name)}>
        <li>
          <p>{SHEET_COPY.copyLink}</p>
          <p className="conn-steps__link">
            <span className="sr-only">{SHEET_COPY.linkLabel}:</span> <code>{address}</code>
          </p>
          <Button size="sm" variant={copied === "yes" ? "secondary" : "primary"} onClick={() => void copy()}>
            {copied === "yes" && <Icon name="check" size={16} />}
            {copied === "yes" ? SHEET_COPY.copied : SHEET_COPY.copy}
          </Button>
          <span className="sr-only" role="status">
            {copied === "yes" ? SHEET_COPY.copiedSpoken : ""}
          </span>
          {copied === "failed" && <p role="alert">{SHEET_COPY.copyFailed}</p>}
        </li>
        <li>
          <p>{steps.first}</p>
          <Button size="sm" variant={copied === "yes" ? "primary" : "secondary"} onClick={() => void onOpen().then(setNotOpened)}>
            {SHEET_COPY.open(name)}
          </Button>
          {notOpened && <p role="alert">{notOpened}</p>}
        </li>
        <li>
          <p>{steps.second}</p>
        </li>
      </ol>
      <p className="small muted">{steps.note}</p>
    </>
  );
}

export function ConnectionSheet({ id, onClose }: { id: ConnectionId; onClose(): void }) {
  const { model } = useConnectionsScreen();
  const zone = useTimeZone();
  const now = useTick(60_000);
  const [steps, setSteps] = useState(false);
  const [another, setAnother] = useState(false);
  const view = model.views.find((candidate) => candidate.id === id)!;
  const entry = entryOf(id);
  const { calendar, reconnect } = model;
  const devices = isKnownAssistant(id) || id === "assistants" ? model.assistants.filter((device) => devicesOf(id, [device]).length > 0) : [];
  const checking = view.state === "checking";

  const stopWaiting = useRef<(() => void) | null>(null);
  useEffect(() => () => stopWaiting.current?.(), []);
  const startSteps = (assistant: KnownAssistant) => {
    stopWaiting.current?.();
    stopWaiting.current = model.awaitAssistant(assistant, () => setSteps(false));
    setSteps(true);
  };
  const leaveSteps = () => {
    stopWaiting.current?.();
    stopWaiting.current = null;
    setSteps(false);
  };

  // Body.
  const body: React.ReactNode[] = [<p key="adds">{entry.adds}</p>];
  if (id === "calendar") {
    for (const connection of calendar.connections) {
      const sub =
        connection.status === "needs_reconnect"
          ? SHEET_COPY.stoppedAnswering
          : connection.last_synced_at
            ? SHEET_COPY.synced(syncedAgo(Date.parse(connection.last_synced_at), now, zone))
            : SHEET_COPY.notSynced;
      body.push(
        <div key={connection.id} className="conn-account">
          <span>{connection.email}</span>
          <span className="small muted">{sub}</span>
        </div>,
      );
    }
  }
  for (const device of devices) {
    body.push(
      <div key={device.id} className="conn-account">
        <span>{device.name}</span>
        <span className="small muted">{SHEET_COPY.since(shortDayLabel(dayOf(Date.parse(device.created_at), zone)))}</span>
      </div>,
    );
  }
  if (id === "calendar" && reconnect) body.push(<p key="reconnect">{SHEET_COPY.reconnect[reconnect]}</p>);
  body.push(<Lists key="lists" id={id} />);
  const notes: string[] = [];
  if (view.group === "soon") notes.push(SHEET_COPY.soonNote);
  if (id === "calendar" && calendar.status.status === "failed" && view.state === "unknown")
    notes.push(calendar.status.offline ? "You're offline. Try again when you're back." : "Couldn’t check your connections.");
  if (id === "calendar" && view.state === "unavailable") notes.push(SHEET_COPY.notConfigured);
  if (id === "calls" && view.state === "unavailable") notes.push(SHEET_COPY.callsAndroid);

  const offeringCalendar = id === "calendar" && (view.state === "off" || ((view.state === "on" || view.state === "attention") && (reconnect !== null || another)));
  if (offeringCalendar && calendar.opened) notes.push(SHEET_COPY.finishGoogle);
  for (const note of notes) body.push(<p key={note} className="small muted">{note}</p>);
  if (offeringCalendar && calendar.error)
    body.push(
      <p key="error" role="alert" className="small">
        {calendar.error}
      </p>,
    );

  // Footer.
  let primary: FooterAction | undefined;
  const secondary: (FooterAction & { accent?: boolean })[] = [];
  let notice: React.ReactNode;
  if (steps) {
    secondary.push({ label: SHEET_COPY.back, onPress: leaveSteps });
  } else if (id === "calendar" && view.state === "unknown") {
    primary = { label: "Try again", onPress: model.refresh };
  } else if (offeringCalendar) {
    notice = <p className="small muted conn-notice">{SHEET_COPY.googleNotice}</p>;
    primary = { label: reconnect ? SHEET_COPY.connectAgain : SHEET_COPY.agree, busy: calendar.connecting, onPress: () => void calendar.connect() };
    if (calendar.opened) secondary.push({ label: SHEET_COPY.connectedIt, accent: true, onPress: calendar.refresh });
    if (another && !reconnect) secondary.push({ label: SHEET_COPY.notNow, onPress: () => setAnother(false) });
  } else if (id === "calendar" && (view.state === "on" || view.state === "attention")) {
    secondary.push({ label: SHEET_COPY.another, onPress: () => setAnother(true) });
  } else if (isKnownAssistant(id) && !checking) {
    if (view.state === "on") secondary.push({ label: SHEET_COPY.addAnother, onPress: () => startSteps(id) });
    else primary = { label: SHEET_COPY.connect(entry.name), onPress: () => startSteps(id) };
  }

  const more: MoreItem[] = [];
  if (!steps) {
    if (id === "calendar") {
      for (const connection of calendar.connections) {
        more.push({
          label: SHEET_COPY.disconnect,
          ariaLabel: SHEET_COPY.disconnectWho(connection.email),
          sub: connection.email,
          danger: true,
          confirm: { question: SHEET_COPY.disconnectAsk(connection.email), detail: SHEET_COPY.calendarGoes, confirmLabel: SHEET_COPY.disconnect, cancelLabel: SHEET_COPY.cancel },
          onPress: async () => {
            const only = calendar.connections.length === 1;
            if ((await calendar.disconnect(connection)) && only) onClose();
          },
        });
      }
    }
    if (view.turnOff) more.push({ label: SHEET_COPY.turnOff(entry.name), sub: SHEET_COPY.turnOffSub, onPress: () => model.actions.turnOff(id) });
    if (view.canDelete) more.push({ label: SHEET_COPY.deleteWhat(entry.name), sub: entry.deletes, danger: true, onPress: () => model.actions.purge(id) });
    for (const device of devices) {
      more.push({
        label: SHEET_COPY.disconnect,
        ariaLabel: SHEET_COPY.disconnectWho(device.name),
        sub: device.name,
        danger: true,
        confirm: { question: SHEET_COPY.disconnectAsk(device.name), detail: SHEET_COPY.assistantGoes, confirmLabel: SHEET_COPY.disconnect, cancelLabel: SHEET_COPY.cancel },
        onPress: async () => {
          const only = devices.length === 1;
          if ((await model.disconnectAssistant(device)) && only) onClose();
        },
      });
    }
  }

  return (
    <Sheet
      open
      onOpenChange={(open) => {
        if (open) return;
        leaveSteps();
        setAnother(false);
        onClose();
      }}
      label={entry.name}
      closeLabel={SHEET_COPY.close}
      title={steps ? SHEET_COPY.connect(entry.name) : entry.name}
      summary={steps || checking ? undefined : <StatusMark state={view.state} word={view.word} />}
      footer={<SheetFooter primary={primary} secondary={secondary} notice={notice} more={more.length > 0 ? more : undefined} />}
    >
      {steps && isKnownAssistant(id) ? (
        <AssistantSteps assistant={id} address={model.address} onOpen={() => model.openAssistant(id)} />
      ) : (
        body
      )}
    </Sheet>
  );
}
