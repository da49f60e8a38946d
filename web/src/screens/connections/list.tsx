// The list of connections: the sections from the model, the meeting capture row, the suggestions with their own
// "Turn on", more sources, and the sheet a connection that has no page of its own opens in.
import { Link, useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { Button } from "../../kit/button.tsx";
import { cx } from "../../kit/class-join.ts";
import { Icon } from "../../kit/icons.tsx";
import { MeetingIcon } from "../../kit/meeting-icon.tsx";
import { Sheet } from "../../kit/sheet.tsx";
import { useMeetingSettings, useMeetingsList } from "../../services/meetings/data.ts";
import { entryOf, isIntegration, MEETING_CAPTURE, sortConnections, suggestionLine, type ConnectionId, type ConnectionView, type Suggestion } from "../../services/connections/model.ts";
import { useConnectionsScreen } from "./context.tsx";
import { MoreSources } from "./more-sources.tsx";
import { ConnectionFailed, ConnectionTile, StatusMark } from "./parts.tsx";
import { ConnectionSheet } from "./sheet.tsx";
import { LIST_COPY, WHY_COPY } from "./texts.ts";

function Skeleton() {
  return (
    <div className="conn-skeleton" role="status" aria-busy="true" aria-label={LIST_COPY.title}>
      {Array.from({ length: 6 }, (_, row) => (
        <div key={row} className="conn-skeleton__row" />
      ))}
    </div>
  );
}

function Section({ title, aside, children }: { title: string; aside?: string; children?: React.ReactNode }) {
  return (
    <section className="conn-section" aria-label={title}>
      <h2 className="conn-section__title">
        {title}
        {aside && <span className="small muted"> {aside}</span>}
      </h2>
      <ul className="conn-rows">{children}</ul>
    </section>
  );
}

function Row({ view, suggestion, current, onOpen }: { view: ConnectionView; suggestion?: Suggestion; current: boolean; onOpen(): void }) {
  const { integrations } = useConnectionsScreen();
  const entry = entryOf(view.id);
  const sub = suggestion ? suggestionLine(suggestion, entry.name) : entry.short;
  return (
    <li className="conn-row-item">
      <button
        type="button"
        className={cx("conn-row press", current && "conn-row--current")}
        aria-current={current ? "page" : undefined}
        aria-label={`${entry.name}: ${sub}. ${view.spoken}`}
        onClick={onOpen}
      >
        <ConnectionTile id={view.id} />
        <span className="conn-row__text">
          <span className="conn-row__name">{entry.name}</span>
          <span className="conn-row__sub small muted">{sub}</span>
        </span>
        {!suggestion && (
          <>
            <StatusMark state={view.state} word={view.word} />
            <Icon name="chevronRight" size={16} />
          </>
        )}
      </button>
      {suggestion && (
        <Button
          size="sm"
          aria-label={`Turn on ${entry.name}`}
          busy={integrations.connecting === view.id}
          onClick={() => (isIntegration(view.id) ? void integrations.connect(view.id) : onOpen())}
        >
          {LIST_COPY.turnOn}
        </Button>
      )}
    </li>
  );
}

function CaptureRow({ on, count, current }: { on: boolean; count: number; current: boolean }) {
  return (
    <li className="conn-row-item">
      <Link to="/connections/meeting-capture" className={cx("conn-row press", current && "conn-row--current")} aria-current={current ? "page" : undefined}>
        <span className="conn-tile" aria-hidden="true">
          <MeetingIcon name="cc" size={20} />
        </span>
        <span className="conn-row__text">
          <span className="conn-row__name">{LIST_COPY.capture}</span>
          <span className="conn-row__sub small muted">{on ? LIST_COPY.captureOn(count) : LIST_COPY.captureOff}</span>
        </span>
        <StatusMark state={on ? "on" : "off"} word={on ? "On" : "Off"} />
        <Icon name="chevronRight" size={16} />
      </Link>
    </li>
  );
}

function WhySheet({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  return (
    <Sheet open={open} onOpenChange={onOpenChange} modal label={WHY_COPY.title} title={WHY_COPY.title} summary={WHY_COPY.summary} closeLabel="Close">
      <dl className="conn-why">
        {WHY_COPY.rows.map(([name, reason]) => (
          <div key={name} className="conn-why__row">
            <dt>{name}</dt>
            <dd className="small muted">{reason}</dd>
          </div>
        ))}
      </dl>
      <p className="small muted">{WHY_COPY.foot}</p>
    </Sheet>
  );
}

export function ConnectionsList({ openId }: { openId: string | null }) {
  const { model } = useConnectionsScreen();
  const navigate = useNavigate();
  const [sheetId, setSheetId] = useState<ConnectionId | null>(null);
  const [why, setWhy] = useState(false);
  const capture = useMeetingSettings();
  const captureOn = capture.settings?.on === true;
  const meetings = useMeetingsList("all", captureOn);

  if (model.views.length > 0 && model.views.every((view) => view.state === "checking")) return <Skeleton />;

  const sections = sortConnections(model.views, model.suggestions);
  const open = (view: ConnectionView) => {
    if (isIntegration(view.id)) void navigate({ to: "/connections/$id", params: { id: view.id } });
    else setSheetId(view.id);
  };
  const rows = (views: readonly ConnectionView[], suggestions?: ReadonlyMap<ConnectionId, Suggestion>) =>
    views.map((view) => <Row key={view.id} view={view} suggestion={suggestions?.get(view.id)} current={openId === view.id} onOpen={() => open(view)} />);
  const captureRow = <CaptureRow on={captureOn} count={meetings.meetings.length} current={openId === MEETING_CAPTURE} />;
  const section = (key: (typeof sections)[number]["key"]) => sections.find((entry) => entry.key === key);
  const meetingsSection = section("meetings");

  // A list that could not be checked says so once, above the rows that read "Couldn’t check", with the way to ask
  // again; an integration's page open beside it says so itself.
  const failed = model.views.some((view) => view.state === "unknown") && !(openId !== null && isIntegration(openId));

  return (
    <div className="conn-list">
      {failed && <ConnectionFailed retry={model.refresh} />}
      <Section title={LIST_COPY.sections.on}>
        {captureOn && captureRow}
        {rows(section("on")?.views ?? [])}
      </Section>
      {section("save") && (
        <Section title={LIST_COPY.sections.save} aside={LIST_COPY.saveAside}>
          {rows(section("save")!.views, section("save")!.suggestions)}
        </Section>
      )}
      {(meetingsSection || !captureOn) && (
        <Section title={LIST_COPY.sections.meetings}>
          {!captureOn && captureRow}
          {rows(meetingsSection?.views ?? [])}
        </Section>
      )}
      {(["health", "work", "ai"] as const).map(
        (key) =>
          section(key) && (
            <Section key={key} title={LIST_COPY.sections[key]}>
              {rows(section(key)!.views)}
            </Section>
          ),
      )}
      <MoreSources />
      {section("soon") && (
        <Section title={LIST_COPY.sections.soon} aside={LIST_COPY.soonAside}>
          {rows(section("soon")!.views)}
        </Section>
      )}
      {section("devices") && <Section title={LIST_COPY.sections.devices}>{rows(section("devices")!.views)}</Section>}
      <button type="button" className="conn-row conn-row--why press" onClick={() => setWhy(true)}>
        <span className="conn-row__text">
          <span className="conn-row__name">{LIST_COPY.why}</span>
          <span className="conn-row__sub small muted">{LIST_COPY.whySub}</span>
        </span>
        <Icon name="chevronRight" size={16} />
      </button>
      {sheetId && model.views.some((view) => view.id === sheetId) && <ConnectionSheet id={sheetId} onClose={() => setSheetId(null)} />}
      <WhySheet open={why} onOpenChange={setWhy} />
    </div>
  );
}
