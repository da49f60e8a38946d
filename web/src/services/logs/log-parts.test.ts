import { describe, expect, it } from "vitest";
import { ApiError, NetworkError } from "../../client/errors.ts";
import type { Layer, LogParts } from "../../client/schemas/timeline.ts";
import { partsFailureText, putForm } from "./log-parts.ts";
import { estimateStart, screenApps, screenLine, stepped } from "./log-sheet-model.ts";

const parts = (over: Partial<LogParts>): LogParts => ({ type: "workout", type_by: "you", amount: null, tags: [], ...over });

describe("parts put back as they were", () => {
  it.each([
    ["a type this version does not know is left off, and the amount with it", parts({ type: "telepathy", amount: { value: 3, unit: "kcal", by: "you" } }), { type: null, amount: null }],
    ["an amount keeps its unit and takes no flow or person when it had none", parts({ amount: { value: 250, unit: "kcal", by: "quv" } }), { amount: { value: 250, unit: "kcal", by: "quv", flow: null, person_id: null } }],
    ["an estimate of a kind the service does not take is left off", parts({ estimate: { kind: "sugar", lo: 1, hi: 2, unit: "g", by: "quv" } }), { estimate: null }],
    ["a known estimate goes back whole", parts({ estimate: { kind: "caffeine", lo: 60, hi: 90, unit: "mg", by: "you" } }), { estimate: { kind: "caffeine", lo: 60, hi: 90, unit: "mg", by: "you" } }],
  ])("%s", (_case, before, expected) => {
    expect(putForm(before)).toMatchObject(expected);
  });
});

describe("what a refused part change says", () => {
  it.each([
    [new NetworkError("failed"), "You're offline. Try again when you're back."],
    [new ApiError(400, "unit_mismatch", "no", null), "That amount doesn't fit this type. Change the type first."],
    [new ApiError(404, "not_found", "no", null), "That's not there any more."],
    [new ApiError(429, "rate_limited", "no", null), "Too many tries. Wait a moment."],
    [new ApiError(500, "internal", "no", null), "Something went wrong. Try again."],
  ])("%#", (error, text) => {
    expect(partsFailureText(error)).toBe(text);
  });
});

describe("the estimate stepper", () => {
  it.each([
    [180, 240, 210],
    [0, 5, 0],
    [95, 100, 100],
    [60, 60, 60],
  ])("%i–%i starts at %i", (lo, hi, start) => {
    expect(estimateStart({ lo, hi })).toBe(start);
  });

  it("never steps below nothing and keeps decimals clean", () => {
    expect(stepped(20, 50, -1)).toBe(0);
    expect(stepped(0.1, 0.2, 1)).toBe(0.3);
  });
});

describe("screen time during a stretch", () => {
  const from = Date.parse("2026-03-02T09:00:00Z");
  const to = Date.parse("2026-03-02T10:00:00Z");
  const layer = (app: string | null, start: string, end: string) => ({ app, start_at: `2026-03-02T${start}:00Z`, end_at: `2026-03-02T${end}:00Z` }) as Layer;

  it("counts each app's time inside the stretch only, longest first", () => {
    const apps = screenApps([layer("Editor", "08:30", "09:20"), layer("Browser", "09:10", "09:50"), layer("Editor", "09:55", "10:30"), layer(null, "09:00", "10:00"), layer("Mail", "10:00", "10:10")], from, to);
    expect(apps).toEqual([
      { app: "Browser", ms: 40 * 60_000 },
      { app: "Editor", ms: 25 * 60_000 },
    ]);
    expect(screenLine(apps)).toBe("2 apps · 1 h 05 m");
    expect(screenLine(apps.slice(1))).toBe("1 app · 25 m");
    expect(screenLine([])).toBe("Nothing recorded");
  });
});
