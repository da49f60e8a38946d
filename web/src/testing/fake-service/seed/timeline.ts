// The demo account's last week up to now: blocks with their life areas and app layers (and the gaps a real day
// has), the plan of each day (done, skipped, and what is still to come today and tomorrow), and moments (notes,
// ideas, a promise, counts of coffee and water).
import type { Block, Layer, Moment, PlanItem } from "../../../client/schemas/timeline.ts";
import { stamp, type AccountState } from "../state.ts";
import { logsOf } from "../voice-logs.ts";
import { moment as momentRecord } from "../../fixtures/records.ts";
import { catalogueIds } from "./catalogue.ts";
import type { SeedContext } from "./context.ts";
import type { Seed } from "./index.ts";

type Ids = ReturnType<typeof catalogueIds>;

interface LayerPlan {
  from: string;
  to: string;
  app: string;
  domain?: string;
  words?: string[];
  relation: Layer["relation"];
  category?: string;
}

interface BlockPlan {
  from: string;
  to: string;
  type: Block["type"];
  title: string | null;
  project?: string;
  people?: string[];
  area: string;
  linked?: string[];
  place?: string;
  layers?: LayerPlan[];
  /** The tags the block's log carries, as the service gave them. */
  tags?: string[];
}

function workday(ids: Ids): BlockPlan[] {
  const { area, project, person, place, tag } = ids;
  return [
    { from: "00:00", to: "06:50", type: "sleep", title: "Sleep", area: area.health, place: place.home },
    { from: "07:10", to: "07:40", type: "personal", title: "Breakfast with Sofia", people: [person.sofia], area: area.family, place: place.home },
    {
      from: "09:00",
      to: "10:30",
      type: "focus",
      title: "Launch plan review",
      project: project.launch,
      area: area.work,
      place: place.office,
      tags: [tag.review, tag.deep],
      layers: [
        { from: "09:00", to: "09:50", app: "Code", words: ["launch", "plan"], relation: "supporting", category: "work" },
        { from: "09:50", to: "10:18", app: "Firefox", domain: "github.com", words: ["pull", "request"], relation: "supporting", category: "work" },
        { from: "10:18", to: "10:30", app: "Firefox", domain: "youtube.com", relation: "distracting", category: "entertainment" },
      ],
    },
    {
      from: "10:30",
      to: "11:00",
      type: "meeting",
      title: "Design crew sync",
      project: project.launch,
      people: [person.priya, person.tom, person.lena],
      area: area.work,
      place: place.office,
      tags: [tag.call],
      layers: [{ from: "10:30", to: "11:00", app: "Zoom", relation: "supporting", category: "meeting" }],
    },
    {
      from: "11:05",
      to: "12:30",
      type: "focus",
      title: "Onboarding flows",
      project: project.onboarding,
      area: area.work,
      linked: [area.learning],
      place: place.office,
      tags: [tag.deep],
      layers: [
        { from: "11:05", to: "12:05", app: "Figma", words: ["onboarding"], relation: "supporting", category: "design" },
        { from: "12:05", to: "12:30", app: "Slack", words: ["design-crew"], relation: "neutral", category: "chat" },
      ],
    },
    { from: "13:15", to: "13:50", type: "break", title: "Lunch", people: [person.tom], area: area.health, place: place.office },
    {
      from: "14:00",
      to: "15:20",
      type: "focus",
      title: "Review candidates",
      project: project.hiring,
      area: area.work,
      place: place.office,
      tags: [tag.review],
      layers: [{ from: "14:00", to: "15:20", app: "Firefox", domain: "linear.app", words: ["candidates"], relation: "supporting", category: "work" }],
    },
    { from: "15:30", to: "16:00", type: "meeting", title: "1:1 with Lena", people: [person.lena], area: area.work, place: place.office, tags: [tag.call] },
    {
      from: "16:05",
      to: "17:35",
      type: "focus",
      title: "Launch copy",
      project: project.launch,
      area: area.work,
      place: place.office,
      tags: [tag.deep],
      layers: [
        { from: "16:05", to: "17:10", app: "Code", words: ["copy"], relation: "supporting", category: "work" },
        { from: "17:10", to: "17:35", app: "Slack", relation: "neutral", category: "chat" },
      ],
    },
    { from: "18:30", to: "19:15", type: "personal", title: "Run", people: [person.arjun], area: area.health, place: place.gym },
    { from: "20:00", to: "20:40", type: "personal", title: "Spanish practice", project: project.spanish, area: area.learning, place: place.home },
    { from: "22:45", to: "23:59", type: "sleep", title: "Sleep", area: area.health, place: place.home },
  ];
}

function weekend(ids: Ids): BlockPlan[] {
  const { area, project, person, place } = ids;
  return [
    { from: "00:00", to: "08:20", type: "sleep", title: "Sleep", area: area.health, place: place.home },
    { from: "08:40", to: "09:30", type: "personal", title: "Sunday run", people: [person.arjun, person.sofia], area: area.health },
    { from: "10:00", to: "12:00", type: "personal", title: "Garden beds", project: project.garden, area: area.home, place: place.home },
    { from: "12:30", to: "13:30", type: "break", title: "Lunch with Dad", people: [person.dad], area: area.family },
    {
      from: "15:00",
      to: "16:00",
      type: "focus",
      title: "Spanish lesson",
      project: project.spanish,
      area: area.learning,
      place: place.home,
      layers: [{ from: "15:00", to: "16:00", app: "Firefox", domain: "duolingo.com", relation: "supporting", category: "learning" }],
    },
    { from: "19:00", to: "20:30", type: "personal", title: "Dinner with Sofia", people: [person.sofia], area: area.family, place: place.home },
    { from: "23:00", to: "23:59", type: "sleep", title: "Sleep", area: area.health, place: place.home },
  ];
}

export const isWeekend = (day: string) => [0, 6].includes(new Date(`${day}T12:00:00Z`).getUTCDay());
const minutes = (clock: string) => (clock === "23:59" ? 24 * 60 : Number(clock.slice(0, 2)) * 60 + Number(clock.slice(3, 5)));
const clockOf = (minute: number) => `${String(Math.floor(minute / 60)).padStart(2, "0")}:${String(minute % 60).padStart(2, "0")}`;

/** A block as it is made: minutes from the midnight that starts its day (negative: the evening before). */
interface Made {
  plan: BlockPlan;
  from: number;
  to: number;
  running: boolean;
}

// What fills a stretch the template leaves empty when the clock stands in it: the small hours, the evening, and
// the time before a meeting.
function night(ids: Ids): BlockPlan {
  return {
    from: "00:00",
    to: "23:59",
    type: "focus",
    title: "Launch notes",
    project: ids.project.launch,
    area: ids.area.work,
    place: ids.place.home,
    layers: [{ from: "00:00", to: "23:59", app: "Code", words: ["launch", "notes"], relation: "supporting", category: "work" }],
  };
}

function evening(ids: Ids): BlockPlan {
  return { from: "00:00", to: "23:59", type: "personal", title: "Reading", area: ids.area.learning, place: ids.place.home };
}

function inbox(ids: Ids): BlockPlan {
  return {
    from: "00:00",
    to: "23:59",
    type: "focus",
    title: "Messages and mail",
    area: ids.area.work,
    place: ids.place.office,
    layers: [{ from: "00:00", to: "23:59", app: "Slack", words: ["design-crew"], relation: "neutral", category: "chat" }],
  };
}

const GAP = 5;
/** A block that began less than this long ago has not really begun: what was before it still runs. */
const JUST_BEGUN = 3;
/** A stretch after a block shorter than this is that block going on, not a gap. */
const RUNS_ON = 8;
/** Less sleep than this before the clock means the night has not been slept yet. */
const SHORTEST_SLEEP = 60;

const made = (plan: BlockPlan, from = minutes(plan.from), to = minutes(plan.to), running = false): Made => ({ plan, from, to, running });

/**
 * Today's blocks up to `now` (minutes since midnight), whatever the hour: the template's blocks that ended, and one
 * block running now - the template's block the clock stands in, the one before it going on a little, the next one
 * begun early, or what fits the hour in a stretch the template leaves empty. `awakeAtMidnight` says the night was
 * not slept (yesterday then ends awake).
 */
function todayBlocks(template: readonly BlockPlan[], now: number, ids: Ids): { blocks: Made[]; awakeAtMidnight: boolean } {
  const all = template.map((plan) => made(plan));
  const at = all.findIndex((block) => block.from <= now && now < block.to);
  const holding = all[at];
  const done = (before: number) => all.slice(0, before).filter((block) => block.to <= now);
  // The small hours: the night's sleep ended a little before now (or never began), and the night's work runs.
  if (holding && holding.plan.type === "sleep" && holding.from === 0) {
    const sleepEnd = Math.min(holding.to, now - 3 * GAP);
    if (sleepEnd < SHORTEST_SLEEP) return { blocks: [made(night(ids), Math.min(0, now - GAP), now, true)], awakeAtMidnight: true };
    return { blocks: [made(holding.plan, 0, sleepEnd), made(night(ids), sleepEnd + GAP, now, true)], awakeAtMidnight: false };
  }
  if (holding && holding.plan.type !== "sleep" && now - holding.from >= JUST_BEGUN) return { blocks: [...done(at), { ...holding, to: now, running: true }], awakeAtMidnight: false };
  // Between blocks (or at the evening's sleep, not yet slept): the last block that ended, and what comes after it.
  const before = all.filter((block) => block.to <= now);
  const last = before.at(-1)!;
  const lastIndex = all.indexOf(last);
  const next = all[lastIndex + 1];
  const kept = done(lastIndex);
  if (now - last.to < RUNS_ON) {
    if (last.plan.type !== "sleep") return { blocks: [...kept, { ...last, to: now, running: true }], awakeAtMidnight: false };
    // Just up: the night ends a little earlier, so the morning's first block has begun.
    const woke = now - RUNS_ON;
    return { blocks: [...kept, { ...last, to: woke }, made(next?.plan ?? night(ids), woke + GAP, now, true)], awakeAtMidnight: false };
  }
  const begins = last.to + GAP;
  const early = next && next.plan.type !== "sleep" && next.plan.type !== "meeting" ? next.plan : now >= 18 * 60 ? evening(ids) : inbox(ids);
  return { blocks: [...kept, last, made(early, begins, now, true)], awakeAtMidnight: false };
}

function add<T extends { id: string; change_seq: string }>(account: AccountState, records: Map<string, T>, record: T): void {
  records.set(record.id.toLowerCase(), stamp(account, record));
}

export const seedTimeline: Seed = (account, context) => {
  const ids = catalogueIds(context);
  const device = account.deviceId;
  let blockNumber = 0;
  let layerNumber = 0;
  let planNumber = 0;
  const synced = (at: string) => ({ version: 1, change_seq: "0", created_at: at, updated_at: at, deleted_at: null });
  // Minutes from the midnight of the day `offset` as an instant (negative minutes fall on the day before).
  const instant = (offset: number, minute: number) => (minute < 0 ? context.at(offset - 1, clockOf(minute + 24 * 60)) : minute >= 24 * 60 ? context.at(offset + 1, clockOf(minute - 24 * 60)) : context.at(offset, clockOf(minute)));
  const templateOf = (offset: number) => (isWeekend(context.day(offset)) ? weekend(ids) : workday(ids));
  // Today's plan is told from the blocks made of it by identity, so both read one template.
  const todayTemplate = templateOf(0);
  const today = todayBlocks(todayTemplate, context.minuteOfDay, ids);

  for (let offset = -6; offset <= 1; offset += 1) {
    const day = context.day(offset);
    const plans = offset === 0 ? todayTemplate : templateOf(offset);
    // Today runs up to now: what lies ahead is still the plan. Tomorrow is only a plan.
    const limit = offset < 0 ? 24 * 60 : offset === 0 ? context.minuteOfDay : -1;
    const skippedIndex = (index: number, plan: BlockPlan) => offset < 0 && index === (offset + 10) % plans.length && plan.type === "focus";
    // Today's plan is done where a block was made of it (begun early, or not yet where the block before ran on).
    const begun = new Set(today.blocks.map((block) => block.plan));
    const happened = (plan: BlockPlan) => (offset === 0 ? begun.has(plan) : offset < 0 && minutes(plan.from) < limit);
    for (const [index, plan] of plans.entries()) {
      const planned = offset >= 0 && plan.type !== "sleep" && !happened(plan) && minutes(plan.to) > limit;
      // One block a day the user skipped: a gap where the plan said something would be.
      const skipped = skippedIndex(index, plan);
      if (planned || (happened(plan) && plan.type !== "sleep" && plan.type !== "break")) {
        planNumber += 1;
        const status: PlanItem["status"] = planned ? "planned" : skipped ? "skipped" : "done";
        const item: PlanItem = {
          id: context.v7(20, planNumber),
          day,
          title: plan.title ?? "Plan",
          type: plan.type === "meeting" ? "meeting" : plan.type === "personal" ? "personal" : "focus",
          project_id: plan.project ?? null,
          people_ids: plan.people ?? [],
          also: null,
          start_at: context.at(offset, plan.from),
          end_at: context.at(offset, plan.to === "23:59" ? "23:30" : plan.to),
          status,
          carried_from: null,
          source_log_id: null,
          origin: plan.type === "meeting" ? "google" : "app",
          ...synced(context.at(offset - 1, "21:00")),
        };
        add(account, account.planItems, item);
      }
    }
    if (offset > 0) continue;
    let blocks: Made[];
    if (offset === 0) blocks = today.blocks;
    else {
      blocks = plans.filter((plan, index) => !skippedIndex(index, plan)).map((plan) => made(plan));
      // A night not slept: yesterday's evening went on to the small hours' work instead of to bed.
      if (offset === -1 && today.awakeAtMidnight) {
        const last = blocks.at(-1)!;
        blocks[blocks.length - 1] = made(evening(ids), last.from, 24 * 60 + Math.min(0, today.blocks[0]!.from) - GAP);
      }
    }
    for (const { plan, from, to, running } of blocks) {
      if (to - from < GAP && !running) continue;
      blockNumber += 1;
      const blockId = context.v7(10, blockNumber);
      const block: Block = {
        id: blockId,
        start_at: instant(offset, from),
        end_at: instant(offset, to),
        type: plan.type,
        title: plan.title,
        project_id: plan.project ?? null,
        people_ids: plan.people ?? [],
        origin: plan.type === "meeting" ? "calendar" : plan.layers ? "device" : "voice",
        status: "confirmed",
        confidence: plan.layers ? 0.86 : null,
        locked_fields: [],
        calendar_event_id: null,
        voice_log_id: null,
        also: null,
        place_id: plan.place ?? null,
        ...(plan.tags ? { log: { type: null, type_by: "quv", amount: null, tags: plan.tags.map((id) => ({ id, by: "quv" as const })) } } : {}),
        areas: [
          { area_id: plan.area, role: "main", reason: plan.project ? "project" : null, origin: plan.project ? "project" : "voice" },
          ...(plan.linked ?? []).map((area) => ({ area_id: area, role: "linked" as const, reason: null, origin: "manual" as const })),
        ],
        version: 1,
        change_seq: "0",
        updated_at: instant(offset, to),
        deleted_at: null,
      };
      add(account, account.blocks, block);
      // What the day was doing when the account was first used is still going on.
      if (running) logsOf(account).running.add(blockId.toLowerCase());
      for (const layer of plan.layers ?? []) {
        const layerStart = Math.max(minutes(layer.from), from);
        const layerEnd = Math.min(minutes(layer.to), to);
        if (layerEnd - layerStart < 1) continue;
        layerNumber += 1;
        add(account, account.layers, {
          id: context.uuid(11, layerNumber),
          block_id: blockId,
          device_id: device,
          lane: "laptop",
          start_at: instant(offset, layerStart),
          end_at: instant(offset, layerEnd),
          app: layer.app,
          domain: layer.domain ?? null,
          title_keywords: layer.words ?? [],
          category: layer.category ?? null,
          relation: layer.relation,
          reason: layer.relation === "distracting" ? "mismatch" : null,
          version: 1,
          change_seq: "0",
          deleted_at: null,
        } satisfies Layer);
      }
    }
  }
  seedMoments(account, context, ids);
};

/**
 * Gives the account a seeded moment, a note of this computer's unless `fields` say otherwise, made by a seed's area
 * with its own numbers; one later than the clock's minute today is not made yet.
 */
export function seedMoment(account: AccountState, context: SeedContext, id: string, offset: number, clock: string, fields: Partial<Moment>): void {
  if (offset === 0 && minutes(clock) > context.minuteOfDay) return;
  const at = context.at(offset, clock);
  // The fixture's moment is the record's shape; a seeded one keeps no text unless given and is this computer's.
  const record = momentRecord({ id, at, text: null, device_id: account.deviceId, change_seq: "0", created_at: at, updated_at: at, ...fields }) as Moment;
  add(account, account.moments, record);
}

function seedMoments(account: AccountState, context: SeedContext, ids: Ids): void {
  let number = 0;
  const moment = (offset: number, clock: string, fields: Partial<Moment>) => seedMoment(account, context, context.v7(30, ++number), offset, clock, fields);
  for (let offset = -6; offset <= 0; offset += 1) {
    moment(offset, "07:20", { kind: "count", item: "caffeine", amount: 1, unit: "cup" });
    moment(offset, "11:30", { kind: "count", item: "water", amount: 2, unit: "glass" });
    if (offset % 2 === 0) moment(offset, "15:10", { kind: "count", item: "caffeine", amount: 1, unit: "cup" });
  }
  moment(-3, "10:45", { kind: "idea", text: "Show the launch checklist on the first screen", project_id: ids.project.launch });
  moment(-2, "15:45", { kind: "promise", text: "Send Lena the hiring shortlist by Friday", people_ids: [ids.person.lena], project_id: ids.project.hiring });
  moment(-1, "12:10", { kind: "learning", text: "Subjunctive after “espero que”", project_id: ids.project.spanish });
  moment(-1, "16:30", { kind: "decision", text: "Launch copy goes out in two rounds", project_id: ids.project.launch, log: { type: null, type_by: "you", amount: null, tags: [{ id: ids.tag.review, by: "you" }] } });
  moment(0, "09:40", { kind: "note", text: "Ask Priya about the onboarding figures", people_ids: [ids.person.priya] });
  moment(0, "00:05", { kind: "note", text: "Water the garden beds tomorrow" });
}
