// The block sheet: a block's name, its times, project, type, life area and people, what was said, and the actions on
// it (confirm, split, merge, delete); the clash panels when another device changed a field first, and the gone panel
// when the block was deleted elsewhere. Every change goes through the block edits, which show it at once.
import { useEffect, useMemo, useState, type KeyboardEvent } from "react";
import type { LifeArea, Person, Project } from "../../client/schemas/catalogue.ts";
import { pendingStatuses } from "../../services/logs/outcome.ts";
import { useVoiceLog } from "../../services/logs/hooks.ts";
import { usePlaces, useSwitches as useAccountSwitches } from "../../services/settings/hooks.ts";
import type { Block, Layer, LayerRelation } from "../../client/schemas/timeline.ts";
import { blockRunningAt } from "../../core/continue-offer.ts";
import { useAppCore, useTick } from "../../core/context.tsx";
import type { Catalog } from "../../core/day-data.ts";
import type { Clash } from "../../core/issues.ts";
import { BlockAreaRow } from "../../kit/block-area-row.tsx";
import { Button } from "../../kit/button.tsx";
import { DevicesSection, type DeviceApp, type DeviceLaneUse } from "../../kit/controls/devices-section.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { SayChangeButton } from "../../kit/log-entry.tsx";
import { Sheet, SheetFooter, SheetGroup, type MoreItem } from "../../kit/sheet.tsx";
import { blockTitle, alsoText, nameList } from "../../lib/labels.ts";
import { useStore } from "../../lib/store.ts";
import { clockTime, firstName, hoursDuration } from "../../lib/time.ts";
import { appDisplayName } from "../../lib/app-names.ts";
import { blockTypeWords, deviceLanes, pickableBlockTypes, relations, type DeviceLane } from "../../lib/vocabulary.ts";
import { blockEdits, canConfirm, guessedFacts, type BlockChanges } from "../../services/blocks/block-edits.ts";
import { areaWhy, byName, originText, pickChips, sayChangeExample, steppedEdge, typedEdge, withMainArea, type Edge } from "../../services/blocks/sheet-text.ts";
import { areaList } from "../../services/areas/areas-model.ts";
import { stopAt } from "../../services/now.ts";
import { TimeField } from "./time-field.tsx";
import "./sheets.css";

const MINUTE_MS = 60_000;
const NEEDS_CONNECTION = "This needs a connection: QUV checks names on the server. Try again when you’re back online.";

const FIELD_NAMES: Record<string, string> = {
  title: "name",
  start_at: "start",
  end_at: "end",
  type: "type",
  project_id: "project",
  people_ids: "people",
  areas: "life area",
};

export interface BlockSheetProps {
  block: Block;
  /** The other blocks of the day, for the chips and "Merge with next". */
  dayBlocks: readonly Block[];
  /** The day's app layers, for the devices view. */
  dayLayers?: readonly Layer[];
  catalog: Catalog;
  zone: string;
  /** Off the timeline page (Today's desk), the life area shows why it is so and the areas to pick from, in place of
   * the timeline's area row. */
  offTimeline?: boolean;
  onClose(): void;
}

function waitingLine(down: boolean, waiting: number): string | null {
  if (down) return `Offline. Changes stay on this device and sync when you’re back${waiting ? ` (${waiting} waiting)` : ""}.`;
  if (waiting === 0) return null;
  return waiting === 1 ? "1 change waiting" : `${waiting} changes waiting`;
}

function Rename({ title, onSave }: { title: string; onSave(next: string): void }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(title);
  if (!editing) {
    return (
      <button
        type="button"
        className="tl-rename press"
        aria-label={`${title}. Rename`}
        onClick={() => {
          setText(title);
          setEditing(true);
        }}
      >
        <h2 className="tl-sheet-title">{title}</h2>
      </button>
    );
  }
  const save = () => {
    setEditing(false);
    if (text.trim() !== title) onSave(text.trim());
  };
  return (
    <input
      className="tl-rename__field"
      aria-label="Name"
      value={text}
      maxLength={200}
      autoFocus
      onChange={(event) => setText(event.target.value)}
      onBlur={save}
      onKeyDown={(event: KeyboardEvent<HTMLInputElement>) => {
        if (event.key === "Enter") save();
        else if (event.key === "Escape") {
          event.preventDefault();
          event.stopPropagation();
          setEditing(false);
        }
      }}
    />
  );
}

function ClashPanel({ block, clash, catalog, zone }: { block: Block; clash: Clash; catalog: Catalog; zone: string }) {
  const core = useAppCore();
  const edits = blockEdits(core);
  const text = (value: unknown): string => {
    if (value === null || value === undefined || value === "") return "None";
    if (clash.field === "start_at" || clash.field === "end_at") return clockTime(Date.parse(String(value)), zone);
    if (clash.field === "project_id") return catalog.project(String(value))?.name ?? "A project";
    if (clash.field === "people_ids" && Array.isArray(value)) return nameList(value.map((id) => catalog.person(String(id))?.name ?? "Someone"));
    if (clash.field === "areas" && Array.isArray(value)) {
      const main = (value as { area_id: string; role: string }[]).find((area) => area.role === "main");
      return catalog.area(main?.area_id)?.name ?? "None";
    }
    if (clash.field === "type") return blockTypeWords[value as keyof typeof blockTypeWords]?.label ?? String(value);
    return String(value);
  };
  return (
    <section className="tl-clash" role="group" aria-label={`Another device changed the ${FIELD_NAMES[clash.field] ?? clash.field} first`}>
      <p className="small">{`Another device changed the ${FIELD_NAMES[clash.field] ?? clash.field} first. Which one is right?`}</p>
      <div className="tl-clash__choices">
        <Button onClick={() => void edits.keepMine(block, clash, text(clash.yours))}>{`On this device: ${text(clash.yours)}`}</Button>
        <Button onClick={() => edits.keepTheirs(clash, text(clash.kept))}>{`On your other device: ${text(clash.kept)}`}</Button>
      </div>
      <p className="xs muted">Nothing else on it changed. Your other edits are kept.</p>
    </section>
  );
}

function GonePanel({ gone, zone, onClose }: { gone: { block: Block; by: "quv" | "person"; key: string }; zone: string; onClose(): void }) {
  const core = useAppCore();
  const at = gone.block.deleted_at ? Date.parse(gone.block.deleted_at) : core.now();
  return (
    <div className="tl-gone">
      <p>{`Deleted at ${clockTime(at, zone)}`}</p>
      <p className="small">{gone.by === "quv" ? "QUV redrew this part of your day, so the change you made wasn’t kept." : "It was deleted, so the change you made wasn’t kept."}</p>
      <p className="small muted">It’s gone from your timeline on every device; the time goes back to what your devices saw.</p>
      <div className="tl-gone__actions">
        {gone.by === "person" && (
          <Button variant="primary" onClick={() => void blockEdits(core).bringBack(gone.block).then((back) => back && onClose())}>
            Bring it back
          </Button>
        )}
        <Button onClick={onClose}>Close</Button>
      </div>
    </div>
  );
}

/** Chips of projects or people with a search that can add a new one by name. */
function Picker<T extends { id: string; name: string; archived: boolean }>({
  label,
  searchLabel,
  all,
  current,
  dayBlocks,
  idsOf,
  limit,
  none,
  onPick,
  onCreate,
}: {
  label: string;
  searchLabel: string;
  all: readonly T[];
  current: readonly string[];
  dayBlocks: readonly Block[];
  idsOf(block: Block): readonly string[];
  limit: number;
  none?: { label: string; onPick(): void };
  onPick(entry: T): void;
  onCreate(name: string): Promise<void>;
}) {
  const [search, setSearch] = useState("");
  const chips = pickChips(all, current, dayBlocks, idsOf, search, limit);
  const chosen = new Set(current.map((id) => id.toLowerCase()));
  const add = async () => {
    const name = search.trim().replace(/\s+/g, " ");
    if (!name) return;
    const found = byName(all, name);
    if (found) onPick(found);
    else await onCreate(name);
    setSearch("");
  };
  return (
    <div className="tl-picker" role="group" aria-label={label}>
      <div className="tl-picker__chips">
        {chips.map((entry) => (
          <ChipButton key={entry.id} selected={chosen.has(entry.id.toLowerCase())} onClick={() => onPick(entry)}>
            {entry.name}
          </ChipButton>
        ))}
        {none && !search && (
          <ChipButton selected={current.length === 0} onClick={none.onPick}>
            {none.label}
          </ChipButton>
        )}
      </div>
      <input
        className="tl-picker__search"
        aria-label={searchLabel}
        placeholder={searchLabel}
        value={search}
        maxLength={100}
        onChange={(event) => setSearch(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            void add();
          }
        }}
      />
    </div>
  );
}

const SAID_MAX = 1_000;

/** What the user said that made the block: the log's words, which can be edited and are then read again. */
function SaidSection({ logId }: { logId: string }) {
  const core = useAppCore();
  const { log } = useVoiceLog(logId);
  const [draft, setDraft] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  if (!log?.transcript) return null;
  const save = async () => {
    if (draft === null || !draft.trim()) return;
    setSaving(true);
    try {
      if ((await core.logs.editText(log.id, draft)) === "sent") setDraft(null);
    } finally {
      setSaving(false);
    }
  };
  return (
    <SheetGroup label="You said">
      {draft === null ? (
        <div className="tl-said">
          <p className="tl-said__words">{`“${log.transcript}”`}</p>
          <Button size="sm" variant="ghost" onClick={() => setDraft(log.transcript ?? "")}>
            Edit
          </Button>
        </div>
      ) : (
        <div className="tl-said tl-said--editing">
          <textarea
            className="tl-said__field"
            aria-label="You said"
            rows={3}
            maxLength={SAID_MAX}
            value={draft}
            autoFocus
            onChange={(event) => setDraft(event.target.value)}
          />
          <div className="tl-said__actions">
            <Button size="sm" variant="primary" busy={saving} disabled={!draft.trim()} onClick={() => void save()}>
              Save
            </Button>
            <Button size="sm" variant="ghost" onClick={() => setDraft(null)}>
              Cancel
            </Button>
          </div>
        </div>
      )}
      {pendingStatuses.has(log.status) && <p className="small muted" role="status">Reading it again…</p>}
      {log.fallback && <p className="small muted">QUV couldn't fully understand this log, so it used your words. Check the time and project.</p>}
    </SheetGroup>
  );
}

/** Where the block was: shown when it has a place, or while places are on. */
function PlaceSection({ placeId }: { placeId: string | null }) {
  const places = usePlaces();
  const { switches } = useAccountSwitches();
  if (!placeId && switches?.places !== true) return null;
  const place = placeId ? places.data?.find((entry) => entry.id.toLowerCase() === placeId.toLowerCase()) : undefined;
  return (
    <SheetGroup label="Place">
      <p className="small">{place?.name ?? (placeId ? "A place" : "No place")}</p>
    </SheetGroup>
  );
}

/** The app layers seen during a block: its own, and any others that lie inside its span. */
export function layersDuring(layers: readonly Layer[], block: Block): Layer[] {
  const start = Date.parse(block.start_at);
  const end = Date.parse(block.end_at);
  const id = block.id.toLowerCase();
  return layers.filter(
    (layer) =>
      layer.deleted_at === null &&
      Boolean(layer.app || layer.domain) &&
      (layer.block_id?.toLowerCase() === id || (Date.parse(layer.start_at) >= start && Date.parse(layer.end_at) <= end)),
  );
}

const laneOrder = Object.keys(deviceLanes) as DeviceLane[];

/** The time the spans cover together, each moment once. */
function coveredMs(spans: { from: number; to: number }[]): number {
  let total = 0;
  let reach = -Infinity;
  for (const { from, to } of [...spans].sort((x, y) => x.from - y.from)) {
    const start = Math.max(from, reach);
    if (to > start) total += to - start;
    reach = Math.max(reach, to);
  }
  return total;
}

/**
 * The apps seen during a block, per device lane: each app's time counted once where its layers overlap, its fit the
 * one it held longest (with that fit's reason), the most-used app first.
 */
export function deviceUses(layers: readonly Layer[]): DeviceLaneUse[] {
  const uses: DeviceLaneUse[] = [];
  for (const lane of laneOrder) {
    const byApp = new Map<string, Layer[]>();
    for (const layer of layers) {
      if (layer.lane !== lane) continue;
      const app = appDisplayName(layer.app ?? layer.domain ?? "");
      byApp.set(app, [...(byApp.get(app) ?? []), layer]);
    }
    if (byApp.size === 0) continue;
    const apps: DeviceApp[] = [...byApp].map(([app, appLayers]) => {
      const span = (layer: Layer) => ({ from: Date.parse(layer.start_at), to: Date.parse(layer.end_at) });
      const held = (relation: LayerRelation) => coveredMs(appLayers.filter((layer) => layer.relation === relation).map(span));
      const relation = relations.reduce((best, next) => (held(next) > held(best) ? next : best));
      const longest = appLayers.filter((layer) => layer.relation === relation).reduce((x, y) => (span(y).to - span(y).from > span(x).to - span(x).from ? y : x));
      return { app, ms: coveredMs(appLayers.map(span)), relation, reason: longest.reason, layers: appLayers };
    });
    uses.push({ lane, apps: apps.sort((x, y) => y.ms - x.ms || x.app.localeCompare(y.app)) });
  }
  return uses;
}

function DevicesView({ block, layers, title, onBack, onClose }: { block: Block; layers: Layer[]; title: string; onBack(): void; onClose(): void }) {
  const core = useAppCore();
  const uses = useMemo(() => deviceUses(layers), [layers]);
  return (
    <Sheet
      open
      onOpenChange={(open) => !open && onClose()}
      label="On your devices"
      title="On your devices"
      summary="Mark how each app fit. QUV remembers it for next time."
      back={{ label: title, onPress: onBack }}
      footer={<SheetFooter primary={{ label: "Done", onPress: onBack }} />}
    >
      <DevicesSection uses={uses} block={block} setRelation={(rowLayers, current, fit) => void blockEdits(core).setRelation(rowLayers, current, fit)} />
    </Sheet>
  );
}

/** The life area off the timeline page: the area and why, then the areas that are on; one picked becomes the main. */
function LifeAreaPicker({ block, catalog, guessed, onPick }: { block: Block; catalog: Catalog; guessed: boolean; onPick(area: Pick<LifeArea, "id" | "name">): void }) {
  const main = block.areas.find((area) => area.role === "main");
  const current = catalog.area(main?.area_id);
  const why = areaWhy(current, catalog.project(block.project_id), guessed);
  return (
    <>
      <p className={guessed ? "tl-guess small" : "small"}>{current?.name ?? "Add a life area"}</p>
      {why && <p className="xs muted">{why}</p>}
      <div className="tl-picker__chips" role="group" aria-label="Life area">
        {areaList(catalog.areas)
          .filter((entry) => !entry.off)
          .map((area) => {
            const isCurrent = area.id.toLowerCase() === current?.id.toLowerCase();
            // The current area is picked again only to confirm a guess.
            const pick = () => {
              if (!isCurrent || guessed) onPick(area);
            };
            return (
              <ChipButton key={area.id} selected={isCurrent} onClick={pick}>
                {area.name}
              </ChipButton>
            );
          })}
      </div>
    </>
  );
}

export function BlockSheet({ block: given, dayBlocks, dayLayers = [], catalog, zone, offTimeline = false, onClose }: BlockSheetProps) {
  const core = useAppCore();
  const edits = blockEdits(core);
  // Everything the sheet shows of the time moves by minutes.
  const now = useTick(MINUTE_MS);
  const shown = useStore(core.timeline, (state) => state.rows.blocks.get(given.id.toLowerCase())) ?? given;
  const block = shown;
  const issues = useStore(core.issues, (state) => state);
  const sync = useStore(core.sync, (state) => state);
  const id = block.id.toLowerCase();
  const clashes = issues.clashes.filter((clash) => clash.blockId === id);
  const gone = issues.gone.find((entry) => entry.blockId === id);
  const projectName = (projectId: string) => catalog.project(projectId)?.name;
  const title = blockTitle(block, projectName);
  const running = blockRunningAt([block], now) !== null;
  const start = Date.parse(block.start_at);
  const end = Date.parse(block.end_at);
  const facts = guessedFacts(block);
  const anyGuess = facts.project || facts.area || facts.people;
  const others = useMemo(() => dayBlocks.filter((entry) => entry.id.toLowerCase() !== id && entry.deleted_at === null), [dayBlocks, id]);
  const next = useMemo(
    () => others.filter((entry) => entry.type !== "untracked" && Date.parse(entry.start_at) >= end).sort((a, b) => Date.parse(a.start_at) - Date.parse(b.start_at))[0],
    [others, end],
  );
  const finePointer = typeof matchMedia === "function" && matchMedia("(pointer: fine)").matches;

  // Closing the sheet of a block deleted elsewhere settles its gone entry.
  useEffect(() => () => {
    if (gone) core.issues.resolve(gone.key);
  }, [core, gone]);

  const patch = (changes: BlockChanges, note: string) => void edits.patch(block, changes, { note });

  const setEdge = (edge: Edge, at: number) => {
    const field = edge === "start" ? "start_at" : "end_at";
    const other = edge === "start" ? end : start;
    const [from, to] = edge === "start" ? [at, other] : [other, at];
    const note = edge === "start" ? `${title} started at ${clockTime(at, zone)}.` : `${title} is ${clockTime(from, zone)} – ${clockTime(to, zone)} now.`;
    patch({ [field]: new Date(at).toISOString() } as BlockChanges, note);
  };

  const createNamed = async <T,>(make: () => Promise<T>): Promise<T | null> => {
    try {
      return await make();
    } catch {
      core.toasts.push({ tone: "danger", text: NEEDS_CONNECTION, durationMs: 6_000 });
      return null;
    }
  };

  const pickProject = (project: Project | null) =>
    patch({ project_id: project?.id ?? null }, project ? `${title}: ${project.name}.` : `${title}: no project.`);
  const togglePerson = (person: Person) => {
    const has = block.people_ids.some((entry) => entry.toLowerCase() === person.id.toLowerCase());
    const people = has ? block.people_ids.filter((entry) => entry.toLowerCase() !== person.id.toLowerCase()) : [...block.people_ids, person.id];
    patch({ people_ids: people }, has ? `${person.name} taken off ${title}.` : `${person.name} added to ${title}.`);
  };

  const [view, setView] = useState<"main" | "devices">("main");
  const seen = useMemo(() => layersDuring(dayLayers, block), [dayLayers, block]);

  if (gone) {
    return (
      <Sheet open onOpenChange={(open) => !open && onClose()} label={title} title={title}>
        <GonePanel gone={gone} zone={zone} onClose={onClose} />
      </Sheet>
    );
  }

  const splitAt = running ? Math.floor(now / MINUTE_MS) * MINUTE_MS : Math.round((start + end) / 2 / MINUTE_MS) * MINUTE_MS;
  const also = alsoText(block.also, title);
  if (view === "devices") {
    return <DevicesView block={block} layers={seen} title={title} onBack={() => setView("main")} onClose={onClose} />;
  }
  const more: MoreItem[] = [];
  if (seen.length) more.push({ label: "On your devices", onPress: () => setView("devices") });
  if (splitAt > start && splitAt < end) more.push({ label: `Split at ${clockTime(splitAt, zone)}`, onPress: () => void edits.split(block, splitAt) });
  if (next) more.push({ label: "Merge with next", sub: `With ${blockTitle(next, projectName)}`, onPress: () => void edits.mergeWithNext(block, next) });
  if (also && block.also) {
    const main = block.also.trim().replace(/^with\s+/i, "");
    more.push({ label: `Make ${main} the main activity`, onPress: () => patch({ title: main, also: block.title }, `Renamed to ${main}.`) });
  }
  more.push({
    label: "Delete",
    sub: "The time goes back to what your devices saw. You can undo it.",
    danger: true,
    onPress: () => {
      onClose();
      void edits.remove(block, { undoable: { name: title } });
    },
  });
  const confirmable = canConfirm(block);
  const status = waitingLine(sync.down, sync.queuedEdits);
  const origin = originText(block.origin);
  const people = block.people_ids.map((personId) => catalog.person(personId)?.name).filter((name): name is string => Boolean(name));
  const project = catalog.project(block.project_id);

  return (
    <Sheet
      open
      onOpenChange={(open) => !open && onClose()}
      label={title}
      header={
        <div className="tl-sheet-head">
          <Rename title={title} onSave={(next) => patch({ title: next || null }, `Renamed to ${next || blockTitle({ ...block, title: null }, projectName)}.`)} />
          {origin && <p className="small muted">{origin}</p>}
        </div>
      }
      footer={
        <SheetFooter
          primary={
            confirmable
              ? {
                  label: "Looks right",
                  onPress: () => {
                    void edits.looksRight(block);
                    onClose();
                  },
                }
              : { label: "Done", onPress: onClose }
          }
          more={more}
        />
      }
    >
      {status && <p className="tl-status small muted">{status}</p>}
      {clashes.map((clash) => (
        <ClashPanel key={clash.key} block={block} clash={clash} catalog={catalog} zone={zone} />
      ))}
      {running ? (
        <SheetGroup label="Since">
          <div className="tl-when">
            <TimeField label="Since" value={start} zone={zone} onType={(text) => typedEdge({ start, end }, "start", text, zone)} onStep={(direction) => steppedEdge({ start, end }, "start", direction)} onCommit={(at) => setEdge("start", at)} />
            <span className="small muted">{hoursDuration(now - start)}</span>
            <Button size="sm" onClick={() => patch({ end_at: new Date(stopAt(block, core.now())).toISOString() }, `Stopped ${title}.`)}>
              Stop
            </Button>
          </div>
        </SheetGroup>
      ) : (
        <SheetGroup label="When">
          <div className="tl-when">
            <TimeField label="Start" value={start} zone={zone} onType={(text) => typedEdge({ start, end }, "start", text, zone)} onStep={(direction) => steppedEdge({ start, end }, "start", direction)} onCommit={(at) => setEdge("start", at)} />
            <span aria-hidden="true">–</span>
            <TimeField label="End" value={end} zone={zone} onType={(text) => typedEdge({ start, end }, "end", text, zone)} onStep={(direction) => steppedEdge({ start, end }, "end", direction)} onCommit={(at) => setEdge("end", at)} />
            <span className="small muted">{hoursDuration(end - start)}</span>
          </div>
          {finePointer && <p className="xs muted">Type a time, or nudge it with ↑ ↓ (5 minutes).</p>}
        </SheetGroup>
      )}
      <SheetGroup label="Project">
        <p className={facts.project ? "tl-guess small" : "small"}>
          {project && <span className="tl-dot" style={{ background: project.color ?? undefined }} aria-hidden="true" />}
          {project?.name ?? "Add a project"}
        </p>
        {facts.project && project && <p className="xs muted">{`QUV guessed ${project.name}.`}</p>}
        <Picker
          label="Project"
          searchLabel="Find or add a project"
          all={catalog.projects}
          current={block.project_id ? [block.project_id] : []}
          dayBlocks={others}
          idsOf={(entry) => (entry.project_id ? [entry.project_id] : [])}
          limit={5}
          none={{ label: "No project", onPick: () => pickProject(null) }}
          onPick={(entry) => pickProject(entry)}
          onCreate={async (name) => {
            const made = await createNamed(() => core.api.createProject({ name }));
            if (made) {
              void core.queryClient.invalidateQueries({ queryKey: ["catalog", "projects"] });
              pickProject(made.project);
            }
          }}
        />
      </SheetGroup>
      <SheetGroup label="Type">
        <div className="tl-picker__chips" role="group" aria-label="Type">
          {pickableBlockTypes
            .filter((type) => type !== "sleep")
            .map((type) => (
              <ChipButton key={type} selected={block.type === type} onClick={() => patch({ type }, `${title} is ${blockTypeWords[type].label.toLowerCase()} now.`)}>
                {blockTypeWords[type].label}
              </ChipButton>
            ))}
        </div>
      </SheetGroup>
      <SheetGroup label="Life area">
        {offTimeline ? (
          <LifeAreaPicker block={block} catalog={catalog} guessed={facts.area} onPick={(area) => patch({ areas: withMainArea(block.areas, area.id) }, `${title}: ${area.name}. QUV learns from this.`)} />
        ) : (
          <BlockAreaRow block={block} label={false} />
        )}
      </SheetGroup>
      <SheetGroup label="People">
        <p className={facts.people ? "tl-guess small" : "small"}>{people.length ? people.map(firstName).join(", ") : "Add someone"}</p>
        <Picker
          label="People"
          searchLabel="Find or add someone"
          all={catalog.people}
          current={block.people_ids}
          dayBlocks={others}
          idsOf={(entry) => entry.people_ids}
          limit={6}
          onPick={togglePerson}
          onCreate={async (name) => {
            const made = await createNamed(() => core.api.createPerson({ name }));
            if (made) {
              void core.queryClient.invalidateQueries({ queryKey: ["catalog", "people"] });
              togglePerson(made.person);
            }
          }}
        />
      </SheetGroup>
      <PlaceSection placeId={block.place_id ?? null} />
      {anyGuess && <p className="small muted">{`Dashed ones are QUV’s guesses. ${finePointer ? "Click" : "Tap"} one to change it.`}</p>}
      {block.voice_log_id && <SaidSection logId={block.voice_log_id} />}
      <SayChangeButton example={sayChangeExample(block, title, running, zone)} />
    </Sheet>
  );
}
