// The sheet of one logged item: what it is made of (time, place, people, type, amount, estimate, areas, tags,
// reminders, screen time), each part a row that opens where it is changed. Type, amount, estimate, tags and reminders
// change here, in their own views; the rest opens the day at the item.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { ApiError } from "../../client/errors.ts";
import type { Reminder, Tag } from "../../client/schemas/catalogue.ts";
import { LOG_TYPES } from "../../client/schemas/logs.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { clockTime, shortDuration, timeRange } from "../../lib/time.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { useStore } from "../../lib/store.ts";
import { usePlaces } from "../../services/settings/hooks.ts";
import {
  addReminder,
  changeParts,
  createTag,
  itemId,
  itemParts,
  remindersKey,
  removeReminder,
  UNIT_MISMATCH,
  type LogItem,
  type ReminderKind,
} from "../../services/logs/log-parts.ts";
import {
  amountStep,
  amountText,
  endsLater,
  ESTIMATE_NAMES,
  estimateStart,
  estimateText,
  holdsGuess,
  itemName,
  logType,
  plannedReminders,
  remindersLabel,
  screenApps,
  screenLine,
  stepped,
} from "../../services/logs/log-sheet-model.ts";
import type { LogPartsPatch } from "../../client/schemas/logs.ts";
import type { Block, Moment } from "../../client/schemas/timeline.ts";
import { Button } from "../button.tsx";
import { Chip, ChipButton } from "../chips.tsx";
import { TextField } from "../fields.tsx";
import { Icon } from "../icons.tsx";
import { Segmented } from "../segmented.tsx";
import { Sheet, SheetFooter, SheetGroup, SheetRow, SheetRows } from "../sheet.tsx";
import { openLog } from "./log-pages.ts";
import { LogGlyph } from "./log-row.tsx";
import { areaTint, type RowItem } from "./rows.ts";
import "./log-sheet.css";

export const LOG_SHEET_TEXT = {
  stretch: "A stretch",
  guessNote: "Dashed is QUV's guess. Tap a part to change it.",
  guessed: "QUV's guess",
  yours: "yours",
  aMoment: "a moment",
  looksRight: "Looks right",
  done: "Done",
  openDay: "Open in the day",
  notNoted: "Not noted",
  addPeople: "Add people",
  addType: "Add a type",
  addAmount: "Add an amount",
  addArea: "Add an area",
  addTag: "Add a tag",
  aTag: "A tag",
  none: "None",
  likeliest: "The likeliest four. Any type goes with any area.",
  yoursNow: "Yours now",
  everyType: "Every type",
  openPage: "Open its page",
  noType: "No type",
  isNow: (item: string, type: string) => `${item} is now ${type}.`,
  noTypeNow: (item: string) => `${item} has no type now.`,
  less: (step: number, unit: string) => `Less, ${step} ${unit}`,
  more: (step: number, unit: string) => `More, ${step} ${unit}`,
  save: (amount: string) => `Save ${amount}`,
  noAmount: "No amount",
  typeHasNoAmount: (type: string) => `${type} has no amount.`,
  chooseTypeFirst: "Choose a type with an amount first.",
  amountSaved: (item: string, amount: string) => `${item}: ${amount}.`,
  amountGone: (item: string) => `${item} has no amount now.`,
  estimateNote: "QUV's estimate from your words, in pencil. Set your own figure, or take it off.",
  saveFigure: "Save",
  takeOff: "Take off QUV's estimate",
  takeOffSub: "QUV won't add it back to this log.",
  figureSaved: (item: string, figure: string) => `${item}: ${figure}, your figure.`,
  estimateGone: (item: string) => `QUV's estimate taken off ${item}.`,
  noTags: "Add a tag.",
  likely: "Likely",
  tags: "Tags",
  ownTag: "A tag of your own",
  add: "Add",
  takeTagOff: (tag: string) => `Take ${tag} off`,
  tagged: (tag: string) => `Tagged ${tag}.`,
  tagGone: (tag: string) => `${tag} taken off.`,
  noReminders: "No reminders on this log. Or say “remind me at 5”.",
  remindWith: "Remind me with",
  in15: "In 15 m",
  in1h: "In 1 h",
  whenEnds: "When it ends",
  takeReminderOff: (title: string) => `Take off ${title}`,
  screenNote: "What your devices showed during it. QUV's, so in pencil.",
  firstDevice: "Nothing recorded yet. Screen time shows here once a device of yours sends it.",
} as const;

const REMINDER_WORDS: Readonly<Record<string, string>> = { nudge: "A nudge", notification: "A notification", question: "A question" };
const REMINDER_KINDS = [
  { value: "notification", label: "Notification" },
  { value: "nudge", label: "Nudge" },
  { value: "question", label: "Question" },
] as const;
const MAX_TAGS = 10;
const LIKELY_SHOWN = 4;
const OTHER_TAGS_SHOWN = 24;

type View = "main" | "type" | "amount" | "estimate" | "tags" | "reminders" | "screen";

/** The item of a listed log row: lists of logs hold whole blocks and moments. */
export function logItemOf(row: RowItem): LogItem | null {
  if (row.kind === "block" && "block" in row) return { kind: "block", block: row.block as Block };
  if (row.kind === "moment" && "moment" in row) return { kind: "moment", moment: row.moment as Moment };
  return null;
}

/** A list's way to open its rows in the sheet: `open` takes a listed row, `sheet` is rendered once by the list. */
export function useLogSheet(): { open(row: RowItem): void; sheet: ReactNode } {
  const [opened, setOpened] = useState<LogItem | null>(null);
  return { open: (row) => setOpened(logItemOf(row)), sheet: <LogSheet item={opened} open={opened !== null} onClose={() => setOpened(null)} /> };
}

export interface LogSheetProps {
  item: LogItem | null;
  open: boolean;
  onClose(): void;
}

function useTags() {
  const core = useAppCore();
  return useQuery({ queryKey: queryKeys.tags(), queryFn: async () => (await core.api.tags()).tags });
}

/** A log the service no longer has reads as one without reminders or likely parts. */
async function emptyWhenGone<T>(read: () => Promise<T[]>): Promise<T[]> {
  try {
    return await read();
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return [];
    throw error;
  }
}

function useReminders(item: LogItem) {
  const core = useAppCore();
  return useQuery({
    queryKey: remindersKey(item),
    queryFn: () => emptyWhenGone(async () => (await core.api.reminders(item.kind === "block" ? { block_id: item.block.id } : { moment_id: item.moment.id })).reminders),
  });
}

function useLikely(item: LogItem, part: "type" | "tag", enabled: boolean) {
  const core = useAppCore();
  return useQuery({
    queryKey: ["logs", "likely", part, item.kind, itemId(item).toLowerCase()],
    queryFn: () => emptyWhenGone(async () => (await core.api.likely({ part, ...(item.kind === "block" ? { block_id: item.block.id } : { moment_id: item.moment.id }) })).items),
    enabled,
  });
}

export function LogSheet({ item, open, onClose }: LogSheetProps) {
  if (!item) return null;
  return <LogSheetBody key={`${item.kind}:${itemId(item)}`} start={item} open={open} onClose={onClose} />;
}

function LogSheetBody({ start, open, onClose }: { start: LogItem; open: boolean; onClose(): void }) {
  const core = useAppCore();
  const [item, setItem] = useState(start);
  const [view, setView] = useState<View>("main");
  useEffect(() => setItem(start), [start]);
  const name = itemName(item);
  const back = { label: name, onPress: () => setView("main") };
  const change = async (patch: LogPartsPatch, text: string): Promise<boolean> => {
    const next = await changeParts(core, item, patch, text, setItem);
    if (next) setItem(next);
    return next !== null;
  };
  const props = { item, name, change, done: () => setView("main") };
  const title = view === "main" ? name : undefined;
  return (
    <Sheet open={open} onOpenChange={(next) => !next && onClose()} label={name} title={title ?? name} back={view === "main" ? undefined : back} className="log-sheet">
      {view === "main" && <MainView item={item} show={setView} close={onClose} change={change} />}
      {view === "type" && <TypePicker {...props} />}
      {view === "amount" && <AmountForm {...props} />}
      {view === "estimate" && <EstimateForm {...props} />}
      {view === "tags" && <TagPicker {...props} />}
      {view === "reminders" && <Reminders item={item} name={name} />}
      {view === "screen" && <ScreenView item={item} />}
    </Sheet>
  );
}

interface ViewProps {
  item: LogItem;
  name: string;
  change(patch: LogPartsPatch, text: string): Promise<boolean>;
  done(): void;
}

function MainView({ item, show, close, change }: { item: LogItem; show(view: View): void; close(): void; change: ViewProps["change"] }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const navigate = useNavigate();
  const catalog = useCatalog();
  const places = usePlaces();
  const tags = useTags();
  const reminders = useReminders(item);
  const layers = useStore(core.timeline, (state) => state.rows.layers);
  const [busy, setBusy] = useState(false);
  const parts = itemParts(item);
  const type = logType(parts?.type);
  const guess = holdsGuess(item);
  const now = core.now();
  const openDay = () => {
    close();
    openLog(navigate, item, zone);
  };

  const block = item.kind === "block" ? item.block : null;
  const start = Date.parse(block ? block.start_at : item.kind === "moment" ? item.moment.at : "");
  const end = block ? Date.parse(block.end_at) : start;
  const time = block
    ? `${timeRange(clockTime(start, zone), clockTime(end, zone))}${end - start >= 60_000 ? ` · ${shortDuration(end - start)}` : ""}`
    : clockTime(start, zone);
  const kindWord = block ? (block.status === "suggested" ? LOG_SHEET_TEXT.guessed : LOG_SHEET_TEXT.yours) : LOG_SHEET_TEXT.aMoment;

  const placeId = block ? block.place_id : item.kind === "moment" ? item.moment.place_id : null;
  const place = placeId ? places.data?.find((entry) => entry.id.toLowerCase() === placeId.toLowerCase()) : undefined;
  const peopleIds = block ? block.people_ids : item.kind === "moment" ? item.moment.people_ids : [];
  const people = peopleIds.map((id) => catalog.person(id)?.name).filter((entry): entry is string => Boolean(entry));
  const areas = (block?.areas ?? []).map((area) => ({ area: catalog.area(area.area_id), guessed: area.origin !== "manual" && block?.status === "suggested" }));
  const tagName = (id: string) => tags.data?.find((tag) => tag.id.toLowerCase() === id.toLowerCase())?.name ?? LOG_SHEET_TEXT.aTag;
  const planned = plannedReminders(reminders.data ?? [], now);
  const apps = block ? screenApps([...layers.values()], start, end) : [];

  const confirm = async () => {
    setBusy(true);
    const ok = await change({ confirm: true }, `${itemName(item)} is yours now.`);
    setBusy(false);
    if (ok) close();
  };

  return (
    <>
      <p className="small muted">
        {time} · {kindWord}
      </p>
      {guess && <p className="small muted">{LOG_SHEET_TEXT.guessNote}</p>}
      <SheetRows>
        <SheetRow label="Time" value={time} onPress={openDay} />
        <SheetRow label="Location" value={place?.name ?? LOG_SHEET_TEXT.notNoted} onPress={openDay} />
        <SheetRow label="People" value={people.length > 0 ? people.join(", ") : LOG_SHEET_TEXT.addPeople} onPress={openDay} />
        <SheetRow
          label="Type"
          value={
            type ? (
              <span className="chip-row">
                <Chip tone={parts?.type_by === "you" ? "plain" : "dashed"}>{type.name}</Chip>
                {parts?.amount && <Chip tone={parts.amount.by === "you" ? "plain" : "dashed"}>{amountText(parts.amount)}</Chip>}
              </span>
            ) : (
              LOG_SHEET_TEXT.addType
            )
          }
          onPress={() => show("type")}
        />
        {block && type?.unit && (
          <SheetRow label="Amount" value={parts?.amount ? amountText(parts.amount) : LOG_SHEET_TEXT.addAmount} pencil={parts?.amount != null && parts.amount.by !== "you"} onPress={() => show("amount")} />
        )}
        {parts?.estimate && (
          <SheetRow label={ESTIMATE_NAMES[parts.estimate.kind] ?? parts.estimate.kind} value={estimateText(parts.estimate)} pencil={parts.estimate.by !== "you"} onPress={() => show("estimate")} />
        )}
        <SheetRow
          label="Areas"
          value={
            areas.length > 0 ? (
              <span className="chip-row">
                {areas.map(({ area, guessed }, index) => (
                  <span key={area?.id ?? index} className={guessed ? "chip chip--dashed" : "chip"} style={areaTint(area ?? null)}>
                    {area?.name ?? "An area"}
                  </span>
                ))}
              </span>
            ) : (
              LOG_SHEET_TEXT.addArea
            )
          }
          onPress={openDay}
        />
        <SheetRow
          label="Tags"
          value={
            parts && parts.tags.length > 0 ? (
              <span className="chip-row">
                {parts.tags.map((tag) => (
                  <Chip key={tag.id} tone={tag.by === "you" ? "plain" : "dashed"}>
                    {tagName(tag.id)}
                  </Chip>
                ))}
              </span>
            ) : (
              LOG_SHEET_TEXT.addTag
            )
          }
          onPress={() => show("tags")}
        />
        <SheetRow label="Reminders" value={planned.length > 0 ? `${planned.length} · ${planned[0]!.title}, ${clockTime(Date.parse(planned[0]!.at), zone)}` : LOG_SHEET_TEXT.none} onPress={() => show("reminders")} />
        {block && <SheetRow label="Screen time" value={screenLine(apps)} pencil={apps.length > 0} onPress={() => show("screen")} />}
      </SheetRows>
      <SheetFooter
        primary={guess ? { label: LOG_SHEET_TEXT.looksRight, busy, onPress: () => void confirm() } : { label: LOG_SHEET_TEXT.done, onPress: close }}
        secondary={[{ label: LOG_SHEET_TEXT.openDay, onPress: openDay }]}
      />
    </>
  );
}

function TypePicker({ item, name, change }: ViewProps) {
  const likely = useLikely(item, "type", true);
  const [every, setEvery] = useState(false);
  const parts = itemParts(item);
  const chosen = parts?.type ?? null;
  const likelyTypes = (likely.data ?? []).map((entry) => logType(entry.id)).filter((type) => type !== undefined);
  const four = [...(chosen && logType(chosen) ? [logType(chosen)!] : []), ...likelyTypes.filter((type) => type.id !== chosen)].slice(0, 4);
  const shown = every ? LOG_TYPES : four;
  const choose = (type: string | null) => {
    if (type === chosen) return;
    void change({ type }, type ? LOG_SHEET_TEXT.isNow(name, logType(type)!.name) : LOG_SHEET_TEXT.noTypeNow(name));
  };
  return (
    <>
      <SheetGroup label={every ? `${LOG_SHEET_TEXT.everyType} ${LOG_TYPES.length}` : LOG_SHEET_TEXT.likeliest}>
        <div role="radiogroup" aria-label="Type" className="sheet-rows">
          {shown.map((type) => (
            <label key={type.id} className="sheet-row press">
              <input type="radio" name="log-type" checked={type.id === chosen} onChange={() => choose(type.id)} />
              <span className="sheet-row__value">
                {type.name}
                {type.id === chosen && <span className="sheet-row__sub xs muted">{parts?.type_by === "you" ? LOG_SHEET_TEXT.yoursNow : LOG_SHEET_TEXT.guessed}</span>}
              </span>
            </label>
          ))}
        </div>
      </SheetGroup>
      <SheetRows>
        {!every && <SheetRow label={LOG_SHEET_TEXT.everyType} value={String(LOG_TYPES.length)} onPress={() => setEvery(true)} />}
        {chosen && logType(chosen) && (
          <Link to="/type/$typeId" params={{ typeId: chosen }} className="sheet-row press">
            <span className="sheet-row__value">
              {LOG_SHEET_TEXT.openPage}
              <span className="sheet-row__sub xs muted">{logType(chosen)!.name}</span>
            </span>
            <Icon name="chevronRight" size={16} className="sheet-row__chevron" />
          </Link>
        )}
      </SheetRows>
      {chosen && (
        <Button size="sm" variant="quiet" onClick={() => choose(null)}>
          {LOG_SHEET_TEXT.noType}
        </Button>
      )}
    </>
  );
}

function Stepper({ value, step, unit, onChange, label }: { value: string; step: number; unit: string; onChange(value: string): void; label: string }) {
  const number = Number(value);
  const base = Number.isFinite(number) ? number : 0;
  return (
    <div className="log-sheet__stepper">
      <Button icon size="sm" aria-label={LOG_SHEET_TEXT.less(step, unit)} onClick={() => onChange(String(stepped(base, step, -1)))}>
        −
      </Button>
      <label className="log-sheet__figure">
        <span className="sr-only">{label}</span>
        <TextField inputMode="decimal" value={value} onChange={(event) => onChange(event.target.value)} />
        <span className="muted">{unit}</span>
      </label>
      <Button icon size="sm" aria-label={LOG_SHEET_TEXT.more(step, unit)} onClick={() => onChange(String(stepped(base, step, 1)))}>
        +
      </Button>
    </div>
  );
}

/** A figure typed in the field: a number from 0, or null. */
function figure(text: string): number | null {
  const value = Number(text.trim().replace(",", "."));
  return text.trim() !== "" && Number.isFinite(value) && value >= 0 ? value : null;
}

function AmountForm({ item, name, change, done }: ViewProps) {
  const parts = itemParts(item);
  const type = logType(parts?.type);
  const amount = parts?.amount ?? null;
  const [text, setText] = useState(amount ? String(amount.value) : "0");
  if (!type?.unit) return <p className="muted">{type ? LOG_SHEET_TEXT.typeHasNoAmount(type.name) : LOG_SHEET_TEXT.chooseTypeFirst}</p>;
  if (amount && amount.unit !== type.unit) {
    return (
      <>
        <p className="muted">{UNIT_MISMATCH}</p>
        <SheetFooter secondary={[{ label: LOG_SHEET_TEXT.noAmount, onPress: () => void change({ amount: null }, LOG_SHEET_TEXT.amountGone(name)).then((ok) => ok && done()) }]} />
      </>
    );
  }
  const unit = type.unit;
  const value = figure(text);
  const shown = value === null ? null : amountText({ value, unit });
  const save = async (event?: FormEvent) => {
    event?.preventDefault();
    if (value === null || shown === null) return;
    if (await change({ amount: { value, unit: unit as never } }, LOG_SHEET_TEXT.amountSaved(name, shown))) done();
  };
  return (
    <form onSubmit={(event) => void save(event)}>
      <Stepper value={text} step={amountStep(unit)} unit={unit} onChange={setText} label="Amount" />
      <SheetFooter
        primary={{ label: LOG_SHEET_TEXT.save(shown ?? ""), type: "submit", disabled: value === null }}
        secondary={amount ? [{ label: LOG_SHEET_TEXT.noAmount, onPress: () => void change({ amount: null }, LOG_SHEET_TEXT.amountGone(name)).then((ok) => ok && done()) }] : []}
      />
    </form>
  );
}

function EstimateForm({ item, name, change, done }: ViewProps) {
  const estimate = itemParts(item)?.estimate ?? null;
  const [text, setText] = useState(estimate ? String(estimateStart(estimate)) : "0");
  if (!estimate) return null;
  const value = figure(text);
  const save = async (event?: FormEvent) => {
    event?.preventDefault();
    if (value === null) return;
    const shown = estimateText({ ...estimate, lo: value, hi: value });
    if (await change({ estimate: { lo: value, hi: value } }, LOG_SHEET_TEXT.figureSaved(name, shown))) done();
  };
  const takeOff = async () => {
    if (await change({ estimate: null }, LOG_SHEET_TEXT.estimateGone(name))) done();
  };
  return (
    <form onSubmit={(event) => void save(event)}>
      <p className="small muted">{LOG_SHEET_TEXT.estimateNote}</p>
      <Stepper value={text} step={10} unit={estimate.unit} onChange={setText} label={ESTIMATE_NAMES[estimate.kind] ?? estimate.kind} />
      <SheetRows>
        <SheetRow value={LOG_SHEET_TEXT.takeOff} sub={LOG_SHEET_TEXT.takeOffSub} onPress={() => void takeOff()} />
      </SheetRows>
      <SheetFooter primary={{ label: LOG_SHEET_TEXT.saveFigure, type: "submit", disabled: value === null }} />
    </form>
  );
}

function TagPicker({ item, change }: ViewProps) {
  const core = useAppCore();
  const tags = useTags();
  const likely = useLikely(item, "tag", true);
  const [own, setOwn] = useState("");
  const [adding, setAdding] = useState(false);
  const on = itemParts(item)?.tags ?? [];
  const onIds = new Set(on.map((tag) => tag.id.toLowerCase()));
  const byId = new Map((tags.data ?? []).map((tag) => [tag.id.toLowerCase(), tag]));
  const full = on.length >= MAX_TAGS;
  const ids = () => on.map((tag) => tag.id);
  const put = (tag: Tag) => change({ tag_ids: [...ids(), tag.id] }, LOG_SHEET_TEXT.tagged(tag.name));
  const likelyTags = (likely.data ?? [])
    .map((entry) => ({ tag: byId.get(entry.id.toLowerCase()), why: entry.why }))
    .filter((entry): entry is { tag: Tag; why: string } => entry.tag !== undefined && !onIds.has(entry.tag.id.toLowerCase()) && !entry.tag.archived)
    .slice(0, LIKELY_SHOWN);
  const likelyIds = new Set(likelyTags.map((entry) => entry.tag.id.toLowerCase()));
  const others = (tags.data ?? []).filter((tag) => !tag.archived && !onIds.has(tag.id.toLowerCase()) && !likelyIds.has(tag.id.toLowerCase())).slice(0, OTHER_TAGS_SHOWN);
  const addOwn = async (event: FormEvent) => {
    event.preventDefault();
    if (!own.trim() || full) return;
    setAdding(true);
    const tag = await createTag(core, own);
    if (tag && !onIds.has(tag.id.toLowerCase()) && (await put(tag))) setOwn("");
    setAdding(false);
  };
  return (
    <>
      <SheetGroup label="On this log" hideLabel>
        {on.length === 0 ? (
          <p className="muted">{LOG_SHEET_TEXT.noTags}</p>
        ) : (
          <ul className="sheet-rows">
            {on.map((entry) => {
              const tagName = byId.get(entry.id.toLowerCase())?.name ?? LOG_SHEET_TEXT.aTag;
              return (
                <li key={entry.id} className="sheet-row">
                  <Link to="/tag/$tagId" params={{ tagId: entry.id }} className={entry.by === "you" ? "chip press" : "chip chip--dashed press"}>
                    {tagName}
                  </Link>
                  <Button
                    size="sm"
                    variant="quiet"
                    icon
                    aria-label={LOG_SHEET_TEXT.takeTagOff(tagName)}
                    onClick={() => void change({ tag_ids: ids().filter((id) => id !== entry.id) }, LOG_SHEET_TEXT.tagGone(tagName))}
                  >
                    <Icon name="close" size={14} />
                  </Button>
                </li>
              );
            })}
          </ul>
        )}
      </SheetGroup>
      {likelyTags.length > 0 && (
        <SheetGroup label={LOG_SHEET_TEXT.likely}>
          <SheetRows>
            {likelyTags.map(({ tag, why }) => (
              <SheetRow key={tag.id} value={tag.name} sub={why} disabled={full} onPress={() => void put(tag)} />
            ))}
          </SheetRows>
        </SheetGroup>
      )}
      {others.length > 0 && (
        <SheetGroup label={LOG_SHEET_TEXT.tags}>
          <div className="chip-row">
            {others.map((tag) => (
              <ChipButton key={tag.id} disabled={full} onClick={() => void put(tag)}>
                {tag.name}
              </ChipButton>
            ))}
          </div>
        </SheetGroup>
      )}
      <form className="log-sheet__own" onSubmit={(event) => void addOwn(event)}>
        <label>
          <span className="small muted">{LOG_SHEET_TEXT.ownTag}</span>
          <TextField value={own} maxLength={60} onChange={(event) => setOwn(event.target.value)} />
        </label>
        <Button type="submit" size="sm" busy={adding} disabled={!own.trim() || full}>
          {LOG_SHEET_TEXT.add}
        </Button>
      </form>
    </>
  );
}

function Reminders({ item, name }: { item: LogItem; name: string }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const reminders = useReminders(item);
  const [kind, setKind] = useState<ReminderKind>("notification");
  const [busy, setBusy] = useState(false);
  const now = core.now();
  const planned = plannedReminders(reminders.data ?? [], now);
  const end = endsLater(item, now);
  const add = async (at: number) => {
    setBusy(true);
    await addReminder(core, item, kind, at, name);
    setBusy(false);
  };
  return (
    <>
      {planned.length === 0 ? (
        <p className="muted">{LOG_SHEET_TEXT.noReminders}</p>
      ) : (
        <SheetGroup label={remindersLabel(planned.length)}>
          <ul className="sheet-rows">
            {planned.map((reminder: Reminder) => (
              <li key={reminder.id} className="sheet-row">
                <LogGlyph name="bell" size={16} />
                <span className="sheet-row__value">
                  {reminder.title}
                  <span className="sheet-row__sub xs muted">
                    {REMINDER_WORDS[reminder.kind] ?? REMINDER_WORDS.notification} · {clockTime(Date.parse(reminder.at), zone)}
                  </span>
                </span>
                <Button size="sm" variant="quiet" icon aria-label={LOG_SHEET_TEXT.takeReminderOff(reminder.title)} onClick={() => void removeReminder(core, item, reminder)}>
                  <Icon name="close" size={14} />
                </Button>
              </li>
            ))}
          </ul>
        </SheetGroup>
      )}
      <Segmented label={LOG_SHEET_TEXT.remindWith} value={kind} options={REMINDER_KINDS} onChange={setKind} />
      <div className="chip-row">
        <Button size="sm" busy={busy} onClick={() => void add(now + 15 * 60_000)}>
          {LOG_SHEET_TEXT.in15}
        </Button>
        <Button size="sm" busy={busy} onClick={() => void add(now + 60 * 60_000)}>
          {LOG_SHEET_TEXT.in1h}
        </Button>
        {end !== null && (
          <Button size="sm" busy={busy} onClick={() => void add(end)}>
            {LOG_SHEET_TEXT.whenEnds}
          </Button>
        )}
      </div>
    </>
  );
}

function ScreenView({ item }: { item: LogItem }) {
  const core = useAppCore();
  const layers = useStore(core.timeline, (state) => state.rows.layers);
  if (item.kind !== "block") return null;
  const apps = screenApps([...layers.values()], Date.parse(item.block.start_at), Date.parse(item.block.end_at));
  return (
    <>
      <p className="small muted">{LOG_SHEET_TEXT.screenNote}</p>
      {apps.length === 0 ? (
        <p className="muted">{LOG_SHEET_TEXT.firstDevice}</p>
      ) : (
        <SheetRows>
          {apps.map((app) => (
            <SheetRow key={app.app} label={app.app} value={shortDuration(app.ms)} pencil />
          ))}
        </SheetRows>
      )}
    </>
  );
}
