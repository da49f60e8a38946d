// The demo account's phone: a device of its own whose apps fill the day's Phone lane - the run tracked, the music
// of the way in, the chats at lunch, a message looked at in the middle of focus, the evening's videos - on each day
// of the week up to now, each under the block it fell in (none between blocks). As a phone with health data does,
// it sends the steps walked since its last count through the day, and the calories the run burned.
import type { Layer, Moment } from "../../../client/schemas/timeline.ts";
import { stamp } from "../state.ts";
import type { Seed } from "./index.ts";
import { isWeekend, seedMoment } from "./timeline.ts";

interface PhoneUse {
  from: string;
  to: string;
  app: string;
  category: string;
  relation: Layer["relation"];
}

const use = (from: string, to: string, app: string, category: string, relation: Layer["relation"] = "neutral"): PhoneUse => ({ from, to, app, category, relation });

const WORKDAY: PhoneUse[] = [
  use("07:15", "07:30", "Instagram", "social"),
  use("08:20", "08:50", "Spotify", "music"),
  use("10:12", "10:17", "WhatsApp", "chat", "distracting"),
  use("13:20", "13:38", "WhatsApp", "chat"),
  use("13:38", "13:48", "Instagram", "social"),
  use("15:05", "15:09", "Gmail", "mail", "supporting"),
  use("18:30", "19:15", "Strava", "health", "supporting"),
  use("21:10", "21:50", "YouTube", "entertainment"),
];

const WEEKEND: PhoneUse[] = [
  use("08:40", "09:30", "Strava", "health", "supporting"),
  use("09:45", "09:58", "WhatsApp", "chat"),
  use("12:50", "12:55", "Photos", "photos"),
  use("16:30", "17:20", "Instagram", "social"),
  use("21:00", "21:45", "Netflix", "entertainment"),
];

/** A count the phone sends: at a time, steps since its last one, or calories burned. */
type HealthCount = [clock: string, measure: "steps" | "burned", amount: number];

// The phone counts from midnight, so there is a count early in the day too (the last steps of the night before bed).
const WORKDAY_HEALTH: HealthCount[] = [
  ["00:40", "steps", 160],
  ["07:45", "steps", 1_980],
  ["09:00", "steps", 2_140],
  ["13:45", "steps", 1_860],
  ["18:00", "steps", 1_320],
  ["19:20", "steps", 5_480],
  ["19:20", "burned", 410],
  ["22:00", "steps", 960],
];

const WEEKEND_HEALTH: HealthCount[] = [
  ["01:10", "steps", 230],
  ["09:35", "steps", 6_920],
  ["09:35", "burned", 520],
  ["13:00", "steps", 2_310],
  ["17:30", "steps", 3_050],
  ["21:50", "steps", 740],
];

export const seedPhone: Seed = (account, context) => {
  const phone = context.uuid(12, 1);
  // A kept account filled again has its phone already.
  const known = account.devices.some((device) => device.id === phone);
  if (!known) account.devices.push({ id: phone, platform: "android", name: "Pixel 8", app_version: "1.1.1", last_seen_at: new Date(context.now).toISOString(), created_at: context.at(-40, "19:30"), revoked_at: null, current: false });
  const blocks = [...account.blocks.values()].filter((block) => block.deleted_at === null);
  let number = 0;
  for (let offset = -6; offset <= 0; offset += 1) {
    for (const { from, to, app, category, relation } of isWeekend(context.day(offset)) ? WEEKEND : WORKDAY) {
      const start = Date.parse(context.at(offset, from));
      // Today's use is what was used up to the clock's minute.
      const end = Math.min(Date.parse(context.at(offset, to)), Math.floor(context.now / 60_000) * 60_000);
      if (end - start < 60_000) continue;
      const under = blocks.find((block) => Date.parse(block.start_at) <= start && Date.parse(block.end_at) >= end);
      number += 1;
      const layer: Layer = {
        id: context.uuid(13, number),
        block_id: under?.id ?? null,
        device_id: phone,
        lane: "phone",
        start_at: new Date(start).toISOString(),
        end_at: new Date(end).toISOString(),
        app,
        domain: null,
        title_keywords: [],
        category,
        relation,
        reason: relation === "distracting" ? "mismatch" : null,
        version: 1,
        change_seq: "0",
        deleted_at: null,
      };
      account.layers.set(layer.id.toLowerCase(), stamp(account, layer));
    }
  }
  let counted = 0;
  for (let offset = -6; offset <= 0; offset += 1) {
    for (const [clock, measure, amount] of isWeekend(context.day(offset)) ? WEEKEND_HEALTH : WORKDAY_HEALTH) {
      const fields: Partial<Moment> = { kind: "count", measure, amount, unit: measure === "steps" ? "steps" : "kcal", device_id: phone, source: "health" };
      seedMoment(account, context, context.v7(14, ++counted), offset, clock, fields);
    }
  }
};
