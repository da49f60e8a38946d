import { describe, expect, it } from "vitest";
import { checkAddForm, feedbackScreen, issueNumber, usageFigures } from "./words.ts";

describe("the screen feedback came from", () => {
  it.each([
    ["/day/2026-03-05/blocks/0190f3a4-5b6c-7d8e-9f01-23456789abcd", "/day/blocks"],
    ["/settings/testing?tab=1#top", "/settings/testing"],
    ["/people/Ravi%20K/notes", "/people/notes"],
    ["/2026-03-05", undefined],
    ["", undefined],
    [undefined, undefined],
    [`/${"a".repeat(80)}`, `/${"a".repeat(63)}`],
  ])("%s → %s", (from, screen) => {
    expect(feedbackScreen(from)).toBe(screen);
  });
});

describe("issue numbers", () => {
  it.each([
    ["#120", 120],
    [" 120", 120],
    ["# 7 ", 7],
    ["1000000", 1_000_000],
    ["1000001", null],
    ["0", null],
    ["12345678", null],
    ["12a", null],
    ["-5", null],
  ])("%s → %s", (text, number) => {
    expect(issueNumber(text)).toBe(number);
  });
});

describe("the add form", () => {
  const form = { email: " Ada@Example.com ", cohort: " Private beta 1 ", platforms: ["web", "windows"], invitedOn: "2026-03-05", startedOn: "" };
  it("trims, lower-cases, keeps the platforms' fixed order and takes an empty start as none", () => {
    expect(checkAddForm(form)).toEqual({
      ok: true,
      body: { email: "ada@example.com", cohort: "Private beta 1", platforms: ["windows", "web"], invited_on: "2026-03-05", started_on: null },
    });
  });
  it.each([
    [{ email: "ada@example" }, "That isn't an email address."],
    [{ email: "ada example@x.io" }, "That isn't an email address."],
    [{ email: "@example.com" }, "That isn't an email address."],
    [{ cohort: "   " }, "Give a cohort."],
    [{ cohort: "x".repeat(41) }, "Give a cohort."],
  ])("refuses %o", (change, message) => {
    expect(checkAddForm({ ...form, ...change })).toMatchObject({ ok: false, message });
  });
});

describe("usage figures", () => {
  it("reads logs per active day, known metrics in their order, others under their key", () => {
    const usage = {
      window_days: 28,
      days_active: 0,
      logs: 1234,
      voice_logs: 1000,
      typed_logs: 234,
      voice_failures: 3,
      metrics: [
        { key: "zeta", value: 2 },
        { key: "journal_entries", value: null },
        { key: "voice_edits_applied", value: 5 },
      ],
      connections: { google_calendar: true, notifications: false, app_usage: false },
      devices: [],
    };
    expect(usageFigures(usage).map((figure) => [figure.label, figure.value, figure.sub])).toEqual([
      ["Days active", "0", undefined],
      ["Logs", "1,234", "1,000 spoken, 234 typed"],
      ["Logs a day active", "–", undefined],
      ["Logs not read", "3", undefined],
      ["Corrections by voice", "5", undefined],
      ["Journal entries", "Not recorded yet", undefined],
      ["zeta", "2", undefined],
    ]);
    expect(usageFigures({ ...usage, days_active: 3 })[2]?.value).toBe("411.3");
  });
});
