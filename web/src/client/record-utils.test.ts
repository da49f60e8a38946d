import { describe, expect, it } from "vitest";
import { block } from "../testing/fixtures/records.ts";
import {
  assistantConnectorAddresses,
  explainBlockArea,
  exportLeftOutLines,
  isGuessedArea,
  normalisePhoneNumber,
  weatherText,
} from "./record-utils.ts";
import type { Block } from "./schemas/timeline.ts";

describe("phone numbers", () => {
  it.each([
    ["09876 543210", "+919876543210"],
    ["9876543210", "+919876543210"],
    ["(98765) 43210", "+919876543210"],
    ["+44 20 7946 0958", "+442079460958"],
    ["0044 20.7946.0958", "+442079460958"],
    ["12345", null],
    ["5876543210", null],
    ["009876543210", "+9876543210"],
    ["+1-800-FLOWERS", null],
    ["+0 123 4567 89", null],
    ["+1234567", null],
    ["+1234567890123456", null],
  ])("reads %j as %j", (text, number) => {
    expect(normalisePhoneNumber(text)).toBe(number);
  });

  it("leaves a number without its country code alone outside India", () => {
    expect(normalisePhoneNumber("9876543210", "44")).toBeNull();
  });
});

describe("why a block has an area", () => {
  const on = block({ type: "focus", project_id: "6f1c2a3b-4d5e-4f60-9a1b-000000000007", voice_log_id: null }) as unknown as Block;
  const rule = (reason: string | null) => ({ origin: "rule" as const, reason });
  it.each([
    [{ origin: "manual" as const, reason: null }, { kind: "picked" }],
    [{ origin: "people" as const, reason: null }, { kind: "people", peopleIds: [] }],
    [rule("quv:type"), { kind: "type", type: "focus" }],
    [rule("quv:rule:6f1c2a3b-4d5e-4f60-9a1b-000000000009"), { kind: "rule", ruleId: "6f1c2a3b-4d5e-4f60-9a1b-000000000009" }],
    [rule("quv:rule:not-an-id"), { kind: "rule", ruleId: null }],
    [rule("quv:guess:app:Figma"), { kind: "guess", basis: "app", app: "Figma" }],
    [rule("quv:guess:app:"), { kind: "rule", ruleId: null }],
    [rule("quv:guess:project"), { kind: "guess", basis: "project", projectId: "6f1c2a3b-4d5e-4f60-9a1b-000000000007" }],
    [rule("guess:type"), { kind: "rule", ruleId: null }],
    [rule(null), { kind: "rule", ruleId: null }],
  ])("explains %j", (area, explanation) => {
    expect(explainBlockArea(on, area)).toEqual(explanation);
  });

  it.each([
    [rule("quv:guess:type"), true],
    [rule("quv:guess:app:"), false],
    [rule("quv:type"), false],
    [{ origin: "manual" as const, reason: "quv:guess:type" }, false],
  ])("takes %j for a guess: %s", (area, guess) => {
    expect(isGuessedArea(area)).toBe(guess);
  });
});

describe("the other utilities", () => {
  it("names what an export leaves out that the account has", () => {
    expect(exportLeftOutLines({ medicines: { has: true, on: false }, body: { has: false, on: false } })).toEqual([
      "Medicines aren't included: “Medicines in AI tools and exports” is off. Turn it on in Medicines’ settings, then export again.",
    ]);
    expect(exportLeftOutLines({ medicines: { has: true, on: true }, body: { has: true, on: false } })).toHaveLength(1);
  });

  it("makes the connector's addresses from the service's origin", () => {
    expect(assistantConnectorAddresses("https://api.quv.example/prefix")).toEqual({
      issuer: "https://api.quv.example",
      resource: "https://api.quv.example/mcp",
      resourceMetadata: "https://api.quv.example/.well-known/oauth-protected-resource/mcp",
      authorizationEndpoint: "https://api.quv.example/oauth/authorize",
      tokenEndpoint: "https://api.quv.example/oauth/token",
      revocationEndpoint: "https://api.quv.example/oauth/revoke",
    });
  });

  it.each([
    [{ condition: "hot", temp_c: 34.6 }, "Hot · 35 °C"],
    [{ condition: "rain", temp_c: 26.6 }, "Rain · 27 °C"],
    [{ condition: "snow", temp_c: -0.4 }, "Weather · 0 °C"],
  ])("reads the weather %j as %j", (weather, text) => {
    expect(weatherText(weather)).toBe(text);
  });
});
