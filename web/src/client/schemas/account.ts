// The account's records: the signed-in user, consent, devices and sign-in, settings, switches, about, rhythm and
// status, and the other account answers the desktop reads (meeting settings, connections, away days, offers, the
// week summary and the pages of people, groups and the rest).
import { z } from "zod";
import { timeZoneSchema } from "../zones.ts";
import { blockSchema, blockType, momentSchema, planItemSchema } from "./timeline.ts";
import { changeSet, clockTime, day, id, time, trimmed, wholeFrom0 } from "./common.ts";

// ---- the user, consent, devices and sign-in ----

export const userSchema = z.object({
  id,
  email: z.string(),
  name: z.string().nullable(),
  time_zone: z.string(),
  languages: z.array(z.string()),
});

export const aiConsentSchema = z.object({
  current: z.boolean(),
  given_at: time.nullable(),
  version: z.int().nullable(),
  required_version: z.int(),
  notice: z.string(),
  terms_url: z.url({ protocol: /^https$/ }),
});

export const meSchema = z.object({
  user: userSchema,
  device_id: id,
  ai_consent: aiConsentSchema,
  is_admin: z.boolean().default(false),
});
export type Me = z.infer<typeof meSchema>;

export const meUpdateSchema = z.strictObject({ time_zone: timeZoneSchema });

export const consentRequestSchema = z.union([
  z.strictObject({ consent: z.literal(true), version: z.int().min(1) }),
  z.strictObject({ consent: z.literal(false) }),
]);
export const consentAnswerSchema = z.object({ ai_consent: aiConsentSchema, released: wholeFrom0 });

export const devicePlatform = z.enum(["windows", "mac", "android", "ios", "assistant", "web"]);

export const deviceSchema = z.object({
  id,
  platform: devicePlatform,
  name: z.string(),
  app_version: z.string().nullable(),
  last_seen_at: time.nullable(),
  created_at: time,
  revoked_at: time.nullable(),
  current: z.boolean(),
  client_host: z.string().nullable().optional(),
  usage_silent_since: time.nullable().optional(),
});
export type Device = z.infer<typeof deviceSchema>;
export const devicesAnswerSchema = z.object({ devices: z.array(deviceSchema) });

export const signInDeviceSchema = z.strictObject({
  platform: z.enum(["windows", "mac", "android", "ios"]),
  name: trimmed(1, 100),
  app_version: z.string().max(50).nullable().default(null),
});
export type SignInDevice = z.input<typeof signInDeviceSchema>;

export const emailSchema = z
  .string()
  .trim()
  .max(254)
  .pipe(z.email())
  .transform((email) => email.toLowerCase());

export const magicLinkRequestSchema = z.strictObject({ email: emailSchema });
export const magicLinkSentSchema = z.object({ status: z.literal("sent") });

export const codeSignInSchema = z.strictObject({
  email: emailSchema,
  code: z.string().regex(/^\d{6}$/, "the code is 6 digits"),
  device: signInDeviceSchema,
});

export const linkSignInSchema = z.strictObject({
  token: z.string().regex(/^[A-Za-z0-9_-]{32,128}$/, "not a sign-in link"),
  device: signInDeviceSchema,
  code_verifier: z
    .string()
    .regex(/^[A-Za-z0-9._~-]{43,128}$/)
    .optional(),
});

export const googleSignInSchema = z.strictObject({ id_token: z.string().min(1), device: signInDeviceSchema });

export const signInAnswerSchema = z.object({
  access_token: z.string(),
  access_expires_at: z.string(),
  refresh_token: z.string(),
  refresh_expires_at: z.string(),
  user: userSchema,
  device_id: id,
});
export type SignInAnswerRecord = z.infer<typeof signInAnswerSchema>;

export const accountDeletionConfirmSchema = z.strictObject({ code: z.string().trim().min(1).max(64) });

export const exportSwitchesSchema = z.object({
  medicines: z.object({ has: z.boolean(), on: z.boolean() }),
  body: z.object({ has: z.boolean(), on: z.boolean() }),
});
export type ExportSwitches = z.infer<typeof exportSwitchesSchema>;

// ---- settings ----

export const nudgeKinds = [
  "N-meet-over",
  "N-meet-start",
  "N-phone-work",
  "N-phone-meeting",
  "N-long-silent",
  "N-gap",
  "N-idle-end",
  "N-day-end",
  "N-sleep-confirm",
  "N-plan-next",
] as const;
export const nudgeKind = z.enum(nudgeKinds);

const quietHours = z.object({ start: clockTime, end: clockTime });
const nudgeRules = z.partialRecord(nudgeKind, z.boolean());

export const domainName = z
  .string()
  .max(253)
  .regex(/^([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]{2,63}$/, "a domain name such as example.com");

export const settingsSchema = z.object({
  nudges: z.object({
    quiet_hours: quietHours.nullable(),
    max_per_hour: z.int().min(0).max(3),
    max_per_day: z.int().min(0).max(15),
    rules: nudgeRules,
  }),
  work_domains: z.array(domainName).max(10),
  tracking: z.object({ paused: z.boolean(), changed_at: time.nullable() }),
});
export type Settings = z.infer<typeof settingsSchema>;
export const settingsAnswerSchema = z.object({ settings: settingsSchema });

export const settingsUpdateSchema = changeSet({
  nudges: changeSet({
    quiet_hours: z.strictObject({ start: clockTime, end: clockTime }).nullable(),
    max_per_hour: z.int().min(0).max(3),
    max_per_day: z.int().min(0).max(15),
    rules: z.partialRecord(nudgeKind, z.boolean()),
  }),
  work_domains: z.array(domainName).max(10),
  tracking: z.strictObject({ paused: z.boolean() }),
});
export type SettingsUpdate = z.input<typeof settingsUpdateSchema>;

// ---- switches ----

const countSwitches = {
  caffeine: z.boolean(),
  smoke: z.boolean(),
  chew: z.boolean(),
  alcohol: z.boolean(),
  water: z.boolean(),
};
const measureSwitches = {
  weight: z.boolean(),
  height: z.boolean(),
  calories: z.boolean(),
  spend: z.boolean(),
  savings: z.boolean(),
  payment: z.boolean(),
};
const countAutoSwitches = {
  water: z.boolean(),
  caffeine: z.boolean(),
  sugar: z.boolean(),
  nicotine: z.boolean(),
  alcohol: z.boolean(),
};

export const switchesSchema = z.object({
  count: z.object({ ...countSwitches, sugar: z.boolean().optional() }),
  calls: z.boolean(),
  places: z.boolean(),
  journal: z.boolean(),
  running_panel: z.enum(["sentence", "alive"]).catch("sentence"),
  measure: z.object({ ...measureSwitches, steps: z.boolean().optional(), burned: z.boolean().optional() }).optional(),
  journal_lines: z.boolean().optional(),
  health: z.boolean().optional(),
  workouts: z.boolean().optional(),
  meals: z.boolean().optional(),
  caffeine_cutoff: z.boolean().optional(),
  caffeine_cutoff_minute: z.int().min(0).max(1_439).optional(),
  count_auto: z.object({ ...countAutoSwitches, meeting: z.boolean().optional() }).optional(),
  count_asked: z.object({ alcohol: z.boolean(), nicotine: z.boolean() }).optional(),
});
export type Switches = z.infer<typeof switchesSchema>;
export const switchesAnswerSchema = z.object({ switches: switchesSchema });

export const switchesUpdateSchema = changeSet({
  count: changeSet({ ...countSwitches, sugar: z.boolean() }),
  calls: z.boolean(),
  places: z.boolean(),
  journal: z.boolean(),
  running_panel: z.enum(["sentence", "alive"]),
  measure: changeSet({ ...measureSwitches, steps: z.boolean(), burned: z.boolean() }),
  journal_lines: z.boolean(),
  health: z.boolean(),
  workouts: z.boolean(),
  meals: z.boolean(),
  caffeine_cutoff: z.boolean(),
  caffeine_cutoff_minute: z.int().min(0).max(1_439),
  count_auto: changeSet({ ...countAutoSwitches, meeting: z.boolean() }),
  count_asked: changeSet({ alcohol: z.boolean(), nicotine: z.boolean() }),
});
export type SwitchesUpdate = z.input<typeof switchesUpdateSchema>;

// ---- about ----

export const aboutSchema = z.object({
  city: z.string().nullable(),
  working_hours: z.object({ start: z.string(), end: z.string(), days: z.array(z.int()) }).nullable(),
  languages: z.array(z.string()),
});
export type About = z.infer<typeof aboutSchema>;
export const aboutAnswerSchema = z.object({ about: aboutSchema });

const distinct = <T>(values: readonly T[], key: (value: T) => unknown = (value) => value) =>
  new Set(values.map(key)).size === values.length;

export const aboutUpdateSchema = changeSet({
  city: trimmed(1, 100).nullable(),
  working_hours: z
    .strictObject({
      start: clockTime,
      end: clockTime,
      days: z
        .array(z.int().min(1).max(7))
        .min(1)
        .max(7)
        .refine((days) => distinct(days), "each day once"),
    })
    .nullable(),
  languages: z
    .array(z.string().regex(/^[a-z]{2}$/, "a two-letter language code"))
    .max(5)
    .refine((languages) => distinct(languages), "each language once"),
});

// ---- rhythm ----

const offerFeature = z.enum(["write_page", "capture", "meeting_capture", "journal_lines", "checkins"]);

export const rhythmSchema = z.object({
  checkins: z.object({ mode: z.string(), times: z.array(z.string()), by: z.string() }),
  first_day: z.boolean(),
  offers: z.record(z.string(), z.object({ day: z.string(), answer: z.string().nullable(), at: z.string() })),
  write_page: z.boolean(),
  closed: z.object({ day: z.string(), how: z.string() }).nullable(),
  page_later: z.string().nullable(),
  advice: z
    .object({
      wind_down: z.boolean(),
      morning: z.boolean(),
      sharp_hours: z.boolean().optional(),
      replan: z.boolean().optional(),
      kept_on: z.array(z.string()),
      paused: z.array(z.string()).optional(),
      paused_info: z
        .array(z.object({ kind: z.string(), unanswered: z.number(), since: z.string().nullable(), back: z.string().nullable() }))
        .optional(),
    })
    .optional(),
});
export type Rhythm = z.infer<typeof rhythmSchema>;
export const rhythmAnswerSchema = z.object({ rhythm: rhythmSchema });

const minutesOfDay = (clock: string) => Number(clock.slice(0, 2)) * 60 + Number(clock.slice(3, 5));

/** Whether two times of day are less than an hour apart, going round midnight (23:30 and 00:15 are). */
function withinAnHour(a: string, b: string): boolean {
  const gap = Math.abs(minutesOfDay(a) - minutesOfDay(b));
  return Math.min(gap, 1_440 - gap) < 60;
}

export const checkinTimesSchema = z
  .array(clockTime)
  .min(1)
  .max(4)
  .superRefine((times, context) => {
    if (!distinct(times)) {
      context.addIssue({ code: "custom", message: "each time once" });
      return;
    }
    const close = times.some((time, index) => times.slice(index + 1).some((other) => withinAnHour(time, other)));
    if (close) context.addIssue({ code: "custom", message: "check-ins are at least an hour apart" });
  });

export const rhythmPatchSchema = changeSet({
  checkins: z.strictObject({ mode: z.enum(["live", "few"]), times: checkinTimesSchema }),
  offer: z.strictObject({ feature: offerFeature, answer: z.enum(["shown", "on", "not_now"]).nullable() }),
  write_page: z.boolean(),
  closed: z.strictObject({ day, how: z.enum(["done", "skipped"]) }).nullable(),
  page_later: day.nullable(),
  seen: day,
  advice: changeSet({ wind_down: z.boolean(), morning: z.boolean(), sharp_hours: z.boolean(), replan: z.boolean() }),
  keep_on: z.strictObject({ kind: nudgeKind.exclude(["N-day-end", "N-plan-next"]), on: z.boolean() }),
});
export type RhythmPatch = z.input<typeof rhythmPatchSchema>;

// ---- status ----

export const statusSchema = z.object({
  status: z.object({ word: z.string(), until: time.nullable(), kind: z.string() }).nullable(),
  audience: z.array(z.object({ kind: z.string(), id, name: z.string() })),
});
export const statusAudienceSchema = z.strictObject({
  audience: z.array(z.strictObject({ kind: z.enum(["link", "group", "shared_group"]), id })).max(50),
});

// ---- meeting settings, connections, today ----

export const meetingSettingsSchema = z.object({
  settings: z.object({
    on: z.boolean(),
    language_alone: z.string(),
    retention_days: z.int().nullable(),
    agreed_at: time.nullable(),
    screen_capture: z.boolean().optional(),
    meet_selectors: z.unknown().optional(),
    ask_drink: z.boolean().optional(),
    look: z.string().optional(),
  }),
});

export const meetingSettingsUpdateSchema = changeSet({
  on: z.boolean(),
  language_alone: z.enum(["en", "hi"]),
  retention_days: z
    .union([z.literal(30), z.literal(90), z.literal(365)], { error: "not a retention choice" })
    .nullable(),
  screen_capture: z.boolean(),
  look: z.enum(["classic", "aura"]),
  ask_drink: z.boolean(),
});

export const calendarConnectionsSchema = z.object({
  connections: z.array(
    z.object({
      id,
      provider: z.literal("google"),
      email: z.string(),
      hosted_domain: z.string().nullable(),
      status: z.enum(["active", "needs_reconnect"]),
      last_synced_at: time.nullable(),
      created_at: time,
      plans: z.enum(["on", "off", "needs_reconnect", "removed"]).default("off"),
    }),
  ),
});
export const startUrlSchema = z.object({ url: z.url() });

export const dataConnectionsSchema = z.object({
  connections: z.array(z.object({ kind: z.string(), state: z.string(), since: time.nullable(), has_data: z.boolean() })),
});

export const awaySchema = z.object({
  away: z
    .object({
      from: day,
      to: day,
      days: z.int().min(1),
      kept: z.object({ work_ms: z.number(), meetings: z.number(), moves: z.number(), stretches: z.number() }),
    })
    .nullable(),
});
export const awayAnswerSchema = z
  .strictObject({ from: day, to: day, answer: z.enum(["fill", "skip"]) })
  .refine(({ from, to }) => from <= to, { message: "from must not be after to", path: ["to"] });
export const awayAnsweredSchema = z.object({ from: day, to: day, answer: z.string() });

export const offersSchema = z.object({
  capture: z.boolean(),
  meeting_capture: z.boolean(),
  next_call_at: time.nullable(),
  next_call_title: z.string().nullable(),
});

const durationMs = wholeFrom0;

export const weekSchema = z.object({
  time_zone: z.string(),
  week_start: day,
  from: time,
  to: time,
  covered_ms: durationMs,
  by_type: z.partialRecord(blockType, durationMs),
  by_area: z.array(z.object({ area_id: id.nullable(), ms: durationMs, linked: z.array(z.object({ area_id: id, ms: durationMs })) })),
  by_project: z.array(z.object({ project_id: id.nullable(), ms: durationMs })),
  phone_during_work_ms: durationMs,
  top_distracting_apps: z.array(z.object({ name: z.string(), ms: durationMs })),
  long_focus_blocks: z.object({ count: wholeFrom0, ms: durationMs }),
});

export const pageKinds = ["person", "group", "project", "area", "place", "type", "tag"] as const;

export const pageSchema = z.object({
  kind: z.string(),
  id: z.string(),
  name: z.string(),
  archived: z.boolean(),
  week_start: z.string(),
  time_zone: z.string(),
  time: z.object({
    ms: z.number(),
    usual_ms: z.number(),
    usual_weeks: z.number(),
    low_ms: z.number(),
    high_ms: z.number(),
    unusual: z.boolean(),
  }),
  last_at: time.nullable(),
  recent: z.array(z.object({ stretch: blockSchema.optional(), moment: momentSchema.optional() })),
  open: z.array(z.object({ moment: momentSchema.optional(), plan_item: planItemSchema.optional() })),
  usually_with: z.array(
    z.object({ kind: z.string(), id: z.string(), name: z.string(), ms: z.number(), stretches: z.number(), weeks: z.number() }),
  ),
});

export const dateQuerySchema = z.object({ date: day.optional() });

/** Body and medicine data in or out of AI tools and exports (the phone features' settings the desktop switches). */
export const inAiAndExportsSchema = z.strictObject({ in_ai_and_exports: z.boolean() });
