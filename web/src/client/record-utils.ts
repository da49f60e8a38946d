// Small pieces of logic over the service's records that more than one screen needs: phone numbers, why a block
// got its life area, what an export leaves out, the addresses an AI assistant connects to, and the weather's text.
import type { ExportSwitches } from "./schemas/account.ts";
import { isUuid } from "./ids.ts";
import type { Weather } from "./schemas/sources.ts";
import type { Block, BlockArea } from "./schemas/timeline.ts";

/** A phone number as "+" and 8 to 15 digits; a ten-digit Indian mobile number gets its country code. Null otherwise. */
export function normalisePhoneNumber(text: string, defaultCountry = "91"): string | null {
  const trimmed = text.trim();
  const international = trimmed.startsWith("+") || trimmed.startsWith("00");
  const digits = trimmed.replace(/[\s()[\].-]/g, "").replace(/^(\+|00)/, "");
  if (!/^\d+$/.test(digits)) return null;
  let number: string | null = null;
  if (international) number = digits;
  else if (defaultCountry === "91") {
    const mobile = /^0?([6-9]\d{9})$/.exec(digits);
    if (mobile) number = `91${mobile[1]}`;
  }
  return number !== null && /^[1-9]\d{7,14}$/.test(number) ? `+${number}` : null;
}

export type AreaExplanation =
  | { kind: "picked" }
  | { kind: "said"; voiceLogId: string | null }
  | { kind: "project"; projectId: string | null }
  | { kind: "people"; peopleIds: string[] }
  | { kind: "type"; type: Block["type"] }
  | { kind: "guess"; basis: "app"; app: string }
  | { kind: "guess"; basis: "project"; projectId: string | null }
  | { kind: "guess"; basis: "type" }
  | { kind: "rule"; ruleId: string | null };

/** What a rule-made area's reason says; anything it does not recognise reads as a rule without an id. */
function ruleReason(block: Pick<Block, "type" | "project_id">, reason: string | null): AreaExplanation {
  const text = reason?.startsWith("quv:") ? reason.slice("quv:".length) : null;
  if (text === "type") return { kind: "type", type: block.type };
  if (text?.startsWith("rule:") && isUuid(text.slice("rule:".length))) return { kind: "rule", ruleId: text.slice("rule:".length) };
  if (text?.startsWith("guess:app:") && text.length > "guess:app:".length) return { kind: "guess", basis: "app", app: text.slice("guess:app:".length) };
  if (text === "guess:project") return { kind: "guess", basis: "project", projectId: block.project_id };
  if (text === "guess:type") return { kind: "guess", basis: "type" };
  return { kind: "rule", ruleId: null };
}

/** Why a block has one of its areas. */
export function explainBlockArea(block: Pick<Block, "type" | "project_id" | "people_ids" | "voice_log_id">, area: Pick<BlockArea, "origin" | "reason">): AreaExplanation {
  switch (area.origin) {
    case "manual":
      return { kind: "picked" };
    case "voice":
      return { kind: "said", voiceLogId: block.voice_log_id };
    case "project":
      return { kind: "project", projectId: block.project_id };
    case "people":
      return { kind: "people", peopleIds: block.people_ids };
    case "rule":
      return ruleReason(block, area.reason);
  }
}

/** Whether an area is the service's guess (shown in pencil). */
export function isGuessedArea(area: Pick<BlockArea, "origin" | "reason">): boolean {
  if (area.origin !== "rule") return false;
  return ruleReason({ type: "focus", project_id: null }, area.reason).kind === "guess";
}

const leftOut = {
  medicines: "Medicines aren't included: “Medicines in AI tools and exports” is off. Turn it on in Medicines’ settings, then export again.",
  body: "Body readings aren't included: “Body in AI tools and exports” is off. Turn it on in Body’s settings, then export again.",
} as const;

/** The lines shown before an export for each kind of data the account has but keeps out of it. */
export function exportLeftOutLines(switches: ExportSwitches): string[] {
  return (["medicines", "body"] as const).filter((kind) => switches[kind].has && !switches[kind].on).map((kind) => leftOut[kind]);
}

/** The service's OAuth paths besides the connector's own addresses. */
export const OAUTH_PATHS = {
  AUTHORIZATION_SERVER: "/.well-known/oauth-authorization-server",
  CONSENT_SIGN_IN: "/oauth/consent/sign-in",
  CONSENT_DECISION: "/oauth/consent/decision",
} as const;

/** The addresses an AI assistant uses to connect to the service; `resource` is the one the user is given. */
export function assistantConnectorAddresses(baseUrl: string) {
  const origin = new URL(baseUrl).origin;
  return {
    issuer: origin,
    resource: `${origin}/mcp`,
    resourceMetadata: `${origin}/.well-known/oauth-protected-resource/mcp`,
    authorizationEndpoint: `${origin}/oauth/authorize`,
    tokenEndpoint: `${origin}/oauth/token`,
    revocationEndpoint: `${origin}/oauth/revoke`,
  };
}

const conditionNames: Record<string, string> = { clear: "Clear", cloudy: "Cloudy", rain: "Rain", fog: "Fog", hot: "Hot" };

/** The name of a weather condition, "Weather" for one it does not know. */
export function weatherLabel(condition: string): string {
  return conditionNames[condition.toLowerCase()] ?? "Weather";
}

/** "Rain · 27 °C": the weather's text, also the tag a log carries. */
export function weatherText(weather: Pick<Weather, "condition" | "temp_c">): string {
  return `${weatherLabel(weather.condition)} · ${Math.round(weather.temp_c)} °C`;
}

const knownConditions = new Set(["clear", "cloudy", "rain", "fog", "hot"]);

export interface WeatherView {
  /** The condition when it is one the sky knows, else null. */
  condition: string | null;
  label: string;
  /** "Rain · 27 °C", the tag a log carries. */
  tag: string;
  /** "27° Rain". */
  short: string;
  credit: string;
}

export function weatherView(weather: Weather): WeatherView {
  const condition = weather.condition.toLowerCase();
  const label = weatherLabel(condition);
  return {
    condition: knownConditions.has(condition) ? condition : null,
    label,
    tag: weatherText(weather),
    short: `${Math.round(weather.temp_c)}° ${label}`,
    credit: weather.credit,
  };
}
