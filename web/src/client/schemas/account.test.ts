import { describe, expect, it } from "vitest";
import { refusals } from "../../testing/refusals.ts";
import { v7 } from "../../testing/fixtures/records.ts";
import { ZONE_ALIASES } from "../zone-aliases.ts";
import {
  aboutUpdateSchema,
  codeSignInSchema,
  meUpdateSchema,
  meetingSettingsUpdateSchema,
  rhythmPatchSchema,
  settingsUpdateSchema,
  switchesSchema,
  switchesUpdateSchema,
} from "./account.ts";
import {
  duplicateDismissSchema,
  groupCreateSchema,
  groupUpdateSchema,
  lifeAreaCreateSchema,
  notPlacesUpdateSchema,
  personCreateSchema,
  reminderCreateSchema,
  remindersQuerySchema,
  ruleCreateSchema,
  suggestionDismissSchema,
} from "./catalogue.ts";


describe("time zones", () => {
  it.each([
    ["Asia/Calcutta", "Asia/Kolkata"],
    ["asia/calcutta", "Asia/Kolkata"],
    ["US/Eastern", "America/New_York"],
    [" Europe/Kiev ", "Europe/Kyiv"],
    ["Europe/Berlin", "Europe/Berlin"],
  ])("sends %j as %j", (given, sent) => {
    expect(meUpdateSchema.parse({ time_zone: given })).toEqual({ time_zone: sent });
  });

  it.each(["Mars/Olympus_Mons", "", "Asia/"])("refuses %j", (zone) => {
    expect(refusals(meUpdateSchema, { time_zone: zone })).toEqual(["Invalid IANA time zone"]);
  });

  it("has a current name for every old name that the runtime knows", () => {
    const unknown = [...ZONE_ALIASES.values()].filter((current) => {
      try {
        new Intl.DateTimeFormat("en-US", { timeZone: current });
        return false;
      } catch {
        return true;
      }
    });
    expect(unknown).toEqual([]);
  });
});

describe("sign-in", () => {
  const device = { platform: "windows", name: " Windows PC ", app_version: "1.1.1" };
  it("trims and lower-cases the address after checking it", () => {
    expect(codeSignInSchema.parse({ email: " Ada@Example.COM ", code: "012345", device })).toEqual({
      email: "ada@example.com",
      code: "012345",
      device: { platform: "windows", name: "Windows PC", app_version: "1.1.1" },
    });
  });

  it.each([
    ["a five-digit code", { code: "12345" }],
    ["an address without @", { email: "ada.example.com" }],
    ["an address of 255 characters", { email: `${"a".repeat(243)}@example.com` }],
    ["an assistant device", { device: { ...device, platform: "assistant" } }],
  ])("refuses %s", (_name, fields) => {
    expect(codeSignInSchema.safeParse({ email: "ada@example.com", code: "123456", device, ...fields }).success).toBe(false);
  });
});

describe("settings and switches", () => {
  it.each([
    ["nothing", {}, ["no changes"]],
    ["an empty nudges change", { nudges: {} }, ["no changes"]],
    ["four nudges an hour", { nudges: { max_per_hour: 4 } }, ["Too big: expected number to be <=3"]],
    ["quiet hours past midnight", { nudges: { quiet_hours: { start: "22:00", end: "07:00" } } }, []],
    ["a quiet hour of 24:00", { nudges: { quiet_hours: { start: "22:00", end: "24:00" } } }, ["hours and minutes, as 09:30"]],
    ["an unknown nudge kind", { nudges: { rules: { "N-lunch": true } } }, ['Unrecognized key: "N-lunch"']],
    ["a pause with its time", { tracking: { paused: true, changed_at: "2026-03-02T10:00:00Z" } }, ['Unrecognized key: "changed_at"']],
    ["work domains", { work_domains: ["example.com", "mail.example.co.in"] }, []],
    ["an upper-case domain", { work_domains: ["Example.com"] }, ["a domain name such as example.com"]],
    ["a domain with a one-letter ending", { work_domains: ["example.c"] }, ["a domain name such as example.com"]],
    ["eleven work domains", { work_domains: Array.from({ length: 11 }, (_, n) => `d${n}.example.com`) }, ["Too big: expected array to have <=10 items"]],
  ])("a settings update of %s", (_name, update, messages) => {
    expect(refusals(settingsUpdateSchema, update)).toEqual(messages);
  });

  it("reads an unknown running panel as a sentence", () => {
    const switches = { count: { caffeine: true, smoke: false, chew: false, alcohol: false, water: true }, calls: true, places: false, journal: true };
    expect(switchesSchema.parse({ ...switches, running_panel: "hologram" }).running_panel).toBe("sentence");
    expect(switchesSchema.parse({ ...switches, running_panel: "alive" }).running_panel).toBe("alive");
  });

  it("refuses an empty nested switch change and a key it does not name", () => {
    expect(refusals(switchesUpdateSchema, { count: {} })).toEqual(["no changes"]);
    expect(refusals(switchesUpdateSchema, { measure: { spend: true, rent: true } })).toEqual(['Unrecognized key: "rent"']);
    expect(refusals(switchesUpdateSchema, { caffeine_cutoff_minute: 1_440 })).toEqual(["Too big: expected number to be <=1439"]);
  });

  it.each([
    [["09:00", "10:00"], []],
    [["09:00", "09:30"], ["check-ins are at least an hour apart"]],
    [["23:30", "00:15"], ["check-ins are at least an hour apart"]],
    [["23:30", "00:30"], []],
    [["09:00", "09:00"], ["each time once"]],
    [["08:00", "11:00", "14:00", "17:00", "20:00"], ["Too big: expected array to have <=4 items"]],
  ])("check-in times %j", (times, messages) => {
    expect(refusals(rhythmPatchSchema, { checkins: { mode: "few", times } })).toEqual(messages);
  });

  it("keeps day-end and plan-next nudges out of keep-on", () => {
    expect(refusals(rhythmPatchSchema, { keep_on: { kind: "N-gap", on: true } })).toEqual([]);
    expect(refusals(rhythmPatchSchema, { keep_on: { kind: "N-day-end", on: true } })).toHaveLength(1);
  });

  it.each([
    [{ languages: ["en", "hi"] }, []],
    [{ languages: ["en", "en"] }, ["each language once"]],
    [{ languages: ["eng"] }, ["a two-letter language code"]],
    [{ working_hours: { start: "09:00", end: "17:00", days: [1, 2, 2] } }, ["each day once"]],
    [{ city: "   " }, ["Too small: expected string to have >=1 characters"]],
  ])("an about update %j", (update, messages) => {
    expect(refusals(aboutUpdateSchema, update)).toEqual(messages);
  });

  it.each([[30], [90], [365], [null]])("takes a retention of %j days", (retention_days) => {
    expect(refusals(meetingSettingsUpdateSchema, { retention_days })).toEqual([]);
  });

  it("refuses another retention", () => {
    expect(refusals(meetingSettingsUpdateSchema, { retention_days: 60 })).toEqual(["not a retention choice"]);
  });
});

describe("the catalogue", () => {
  it.each([
    ["#3B82F6", []],
    ["#3b82f6", []],
    ["#3B8", ["a colour is #RRGGBB"]],
    ["3B82F6", ["a colour is #RRGGBB"]],
  ])("a colour %j", (color, messages) => {
    expect(refusals(lifeAreaCreateSchema, { name: "Music", color })).toEqual(messages);
  });

  it("drops a person's relations repeated in other letter case, keeping the first spelling", () => {
    expect(personCreateSchema.parse({ name: "Priya", relations: ["Boss", "boss", " Mentor "] }).relations).toEqual(["Boss", "Mentor"]);
    expect(refusals(personCreateSchema, { name: "Priya", relations: ["a", "b", "c", "d", "e", "f"] })).toHaveLength(1);
    expect(refusals(personCreateSchema, { name: "Priya", relations: ["a", "b", "c", "d", "e", "E"] })).toEqual([]);
  });

  it("keeps no group about of only spaces", () => {
    expect(groupCreateSchema.parse({ name: "Runners", person_ids: [v7(1)], about: "   " }).about).toBeNull();
    expect(groupUpdateSchema.parse({ about: " Sunday runs " })).toEqual({ about: "Sunday runs" });
    expect(refusals(groupCreateSchema, { name: "Runners", person_ids: [] })).toEqual(["Too small: expected array to have >=1 items"]);
  });

  const a = "0190f3a4-5b6c-7001-8000-000000000001";
  const b = "0190f3a4-5b6c-7001-8000-000000000002";
  it.each([
    [`${a},${b}`, []],
    [`${b},${a}`, ["two different ids, sorted"]],
    [`${a},${a}`, ["two different ids, sorted"]],
    [`${a.toUpperCase()},${b.toUpperCase()}`, ["two different ids, sorted"]],
  ])("a duplicate key %s", (key, messages) => {
    expect(refusals(duplicateDismissSchema, { key })).toEqual(messages);
  });

  it.each([
    [`${a},${b}`, []],
    [a, ["a key is two or more people's ids, lower case, sorted, joined with commas"]],
    [`${b},${a}`, ["a key is two or more people's ids, lower case, sorted, joined with commas"]],
  ])("a suggestion key %s", (key, messages) => {
    expect(refusals(suggestionDismissSchema, { key })).toEqual(messages);
  });

  it("refuses a rule that matches nothing of its own", () => {
    expect(refusals(ruleCreateSchema, { match: { during_type: "focus" }, effect: { relation: "distracting" } })).toEqual([
      "a rule must match an app, domain, keyword, project or person",
    ]);
    expect(refusals(ruleCreateSchema, { match: { app: "Slack" }, effect: { relation: "distracting" } })).toEqual([]);
  });

  it("refuses not-places with no names to add or remove", () => {
    expect(refusals(notPlacesUpdateSchema, {})).toEqual(["no changes"]);
    expect(refusals(notPlacesUpdateSchema, { remove: ["Cafe"] })).toEqual([]);
  });

  const reminder = { id: v7(70), kind: "nudge", at: "2026-03-02T18:00:00Z", title: "Stretch" };
  it.each([
    ["two logs", { block_id: v7(1), moment_id: v7(2) }, ["on one log at most"]],
    ["a nudge with answers", { answers: ["Yes"] }, ["only a question has answers"]],
    ["a question without answers", { kind: "question" }, ["a question needs at least one answer"]],
    ["a question with answers", { kind: "question", answers: [" Yes ", "No"] }, []],
  ])("a reminder with %s", (_name, fields, messages) => {
    expect(refusals(reminderCreateSchema, { ...reminder, ...fields })).toEqual(messages);
  });

  it.each([
    [{ block_id: v7(1) }, []],
    [{ from: "2026-03-02T00:00:00Z", to: "2026-03-03T00:00:00Z" }, []],
    [{ from: "2026-03-02T00:00:00Z" }, ["a range needs from and to"]],
    [{ block_id: v7(1), moment_id: v7(2) }, ["one log, or a range"]],
    [{}, ["one log, or a range"]],
  ])("a reminders query %j", (query, messages) => {
    expect(refusals(remindersQuerySchema, query)).toEqual(messages);
  });
});
