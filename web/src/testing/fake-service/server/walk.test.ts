// Every method of the interface's method table, called through the real client over HTTP against the stand-in, for
// the demo account and for the empty one: each must answer, and its answer must pass the interface's own schema
// (the client reads every answer through its method's answer map, so a misfit fails as ResponseValidationError).
// Requests are made from the methods' own request schemas; ids are the account's own where it has a record.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { z } from "zod";
import { createApiClient, type ApiClient } from "../../../client/api-client.ts";
import type { MethodSpec } from "../../../client/api/define.ts";
import { API_METHODS, type ApiMethodName } from "../../../client/api/table.ts";
import { ApiError } from "../../../client/errors.ts";
import type { Session, SessionFactory, SignInAnswer } from "../../../client/session.ts";
import { adminOf } from "../admin.ts";
import { emptyValue } from "../first-run.ts";
import { moneyOf } from "../money.ts";
import { rulesOf } from "../rules.ts";
import { DEMO_CODE, NEW_CODE } from "../seed/index.ts";
import type { AccountState } from "../state.ts";
import { createStandIn, type StandIn } from "./stand-in.ts";

const DEVICE = { platform: "windows", name: "Windows PC", app_version: "1.1.1" } as const;

/** A session holding the tokens itself, as the web build's does: enough to walk the API. */
function tokenSession(baseUrl: string): SessionFactory {
  return {
    credentials: "token",
    create(): Session {
      let tokens: SignInAnswer | null = null;
      return {
        get state() {
          return tokens ? "signed_in" : "signed_out";
        },
        get identity() {
          return tokens ? { userId: tokens.user.id, deviceId: tokens.device_id } : null;
        },
        load: async () => (tokens ? "signed_in" : "signed_out"),
        accessToken: async () => tokens?.access_token ?? "",
        async refresh() {
          const response = await fetch(`${baseUrl}/v1/auth/refresh`, {
            method: "POST",
            headers: { "content-type": "application/json", "x-client-time": String(Date.now()) },
            body: JSON.stringify({ refresh_token: tokens?.refresh_token }),
          });
          tokens = response.ok ? ((await response.json()) as SignInAnswer) : null;
        },
        adopt(answer) {
          tokens = answer;
        },
        end: async () => {
          tokens = null;
        },
        subscribe: () => () => {},
      };
    },
  };
}

type Outcome = { kind: "answered" } | { kind: "failed"; status: number; code: string } | { kind: "broken"; error: string };

/** Methods that take away the records others name go last, then those that end the session, in this order. */
const LAST: ApiMethodName[] = [
  "undoBlockCreate",
  "mergeBlock",
  "deleteBlock",
  "deletePlanItem",
  "undoPlanSave",
  "deleteMoment",
  "deleteMeeting",
  "revokeDevice",
  "confirmAccountDeletion",
  "signOut",
];

/**
 * What a method may answer instead of a success, with the reason; anything else is a fault. An id-taking method
 * without a record to name answers 404 for its made-up id.
 */
const REFUSES: Partial<Record<ApiMethodName, { status: number; why: string; only?: Walked }>> = {
  signInWithGoogle: { status: 401, why: "the stand-in cannot check a Google identity token" },
  settle: { status: 409, why: "an account that owes and is owed nothing has nothing to settle", only: "empty" },
  ...Object.fromEntries(
    (["adminSections", "adminSection", "testers", "addTester", "tester", "updateTester", "removeTester", "addTesterNote", "updateTesterNote", "removeTesterNote", "linkTesterIssue", "unlinkTesterIssue", "opsAlerts", "evalClips", "uploadEvalClip", "deleteEvalClip"] as const).map(
      (name) => [name, { status: 403, why: "the admin area answers admins only", only: "empty" as const }],
    ),
  ),
};

type Walked = "demo" | "empty";

/** The account's own record for a path's first id, where it has one. */
function recordId(account: AccountState, path: string): string | undefined {
  const first = <T>(map: Map<string, T> | undefined) => (map ? [...map.keys()][0] : undefined);
  const catalogue = (kind: string) => first(account.catalogue.get(kind));
  const byPrefix: [string, () => string | undefined][] = [
    ["/v1/blocks/", () => first(account.blocks)],
    ["/v1/plan/", () => first(account.planItems)],
    ["/v1/moments/", () => first(account.moments)],
    ["/v1/captures/", () => first(account.captures)],
    ["/v1/life-areas/", () => catalogue("life_areas")],
    ["/v1/projects/", () => catalogue("projects")],
    ["/v1/people/", () => catalogue("people")],
    ["/v1/tags/", () => catalogue("tags")],
    ["/v1/groups/", () => catalogue("groups")],
    ["/v1/places/", () => catalogue("places")],
    ["/v1/pages/:kind/", () => catalogue("people")],
    ["/v1/meetings/", () => first((account.areas.get("meetings") as { byId: Map<string, unknown> } | undefined)?.byId)],
    ["/v1/money/settlements/", () => first(moneyOf(account).settlements)],
    ["/v1/admin/testers/", () => first(adminOf(account).testers)],
    ["/v1/admin/eval-clips/", () => first(adminOf(account).clips)],
    ["/v1/rules/", () => first(rulesOf(account))],
  ];
  return byPrefix.find(([prefix]) => path.startsWith(prefix))?.[1]();
}

let made = 0;
/** A fresh device-made id. */
const v7 = () => `0190a000-eeee-7eee-8eee-${(++made).toString(16).padStart(12, "0")}`;

/** Requests the schemas alone cannot make (their refinements tie fields together), by method. */
function madeRequest(name: ApiMethodName, account: AccountState, now: number): unknown[] | null {
  const minute = Math.floor(now / 60_000) * 60_000;
  const at = (offsetMinutes: number) => new Date(minute + offsetMinutes * 60_000).toISOString();
  const zone = account.user.time_zone;
  const day = at(0).slice(0, 10);
  const anyId = "6f1c2a3b-4d5e-4f60-9a1b-00000000000a";
  switch (name) {
    case "timeline":
      return [{ from: at(-24 * 60), to: at(60) }];
    case "logs":
      return [{ from: at(-7 * 24 * 60), to: at(0) }];
    case "createMoment":
      return [{ id: v7(), kind: "note", at: at(0), text: "A walked note" }];
    case "deleteMoment":
      return null;
    case "createTypedLog":
      return [{ id: v7(), text: "Walking the API", logged_at: at(0), tz: zone }];
    case "uploadVoice":
      return [{ id: v7(), recorded_at: at(0), tz: zone, duration_ms: 2_000 }, wave()];
    case "uploadJournalVoice":
      return [{ id: v7(), day, recorded_at: at(0), tz: zone, duration_ms: 2_000 }, wave()];
    case "createJournalEntry":
      return [{ id: v7(), day, text: "A walked page", written_at: at(0), tz: zone }];
    case "ask":
      return [{ id: v7(), q: "How was my week?", tz: zone }];
    case "savePlan":
      return [{ save_id: v7(), items: [{ id: v7(), title: "Walk", type: "focus", start_at: at(60), end_at: at(90) }]}];
    case "putCapture":
      return [v7(), { app: "Firefox", label: "A walked page", source: "desktop", started_at: at(-5) }];
    case "updateMe":
      return [{ time_zone: zone }];
    case "updateNotPlaces":
      return [{ add: ["Cafe-Guest"] }];
    case "createBlock":
      return [{ id: v7(), edited_at: at(0), start_at: at(-120), end_at: at(-60), type: "focus", title: "A walked block" }];
    case "splitBlock": {
      const block = [...account.blocks.values()].find((entry) => entry.deleted_at === null && Date.parse(entry.end_at) - Date.parse(entry.start_at) >= 120_000);
      if (!block) return null;
      const middle = Math.floor((Date.parse(block.start_at) + Date.parse(block.end_at)) / 120_000) * 60_000;
      return [block.id, { base_version: block.version, edited_at: at(0), at: new Date(middle).toISOString() }];
    }
    case "putMeeting":
      return [v7(), { source: "desktop", platform: "teams", title: "A walked call", language: "en", started_at: at(-30), ended_at: at(-5) }];
    case "uploadEvents":
      return [
        {
          events: [
            { id: v7(), started_at: at(-10), duration_ms: 60_000, source: "desktop_window", data: { app: "Code", title_keywords: ["walk"], domain: null, monitor: 1 } },
            { id: v7(), started_at: at(-9), duration_ms: 5_000, source: "desktop_afk", data: { status: "afk" } },
          ],
        },
      ];
    case "shareGroup": {
      const group = [...(account.catalogue.get("groups")?.keys() ?? [])][0];
      return group ? [{ group_id: group }] : null;
    }
    case "forget": {
      const person = [...(account.catalogue.get("people")?.keys() ?? [])][0];
      return [{ kind: "people", id: person ?? anyId }];
    }
    case "settle": {
      // Settles with someone the account has a balance with, where it has one.
      const loan = [...moneyOf(account).entries.values()].find((entry) => entry.person_id && (entry.flow === "lent" || entry.flow === "borrowed"));
      return [{ id: v7(), person_id: loan?.person_id ?? anyId, currency: loan?.currency ?? "inr" }];
    }
    case "adminSection":
      return ["usage", { days: 7 }];
    case "weatherNow":
      return [{ lat: 51.5, lon: -0.12 }];
    case "findPerson":
    case "connectTo":
      return [{ email: "friend@quv.example" }];
    case "checkPhoneCode":
      return [{ phone: "+441234567890", code: "123456" }];
    case "redeemInvite":
    case "redeemSharedGroupInvite":
      return ["A".repeat(43)];
    case "dismissGroupSuggestion":
      return [{ key: `${anyId},${anyId.replace(/a$/, "b")}` }];
    case "dismissProjectDuplicate":
      return [{ key: `${anyId},${anyId.replace(/a$/, "b")}` }];
    default:
      return null;
  }
}

const wave = () => ({ blob: new Blob([new Uint8Array(64)], { type: "audio/wav" }), mime: "audio/wav" });

/** The version a write names: the record's own, so the walk never meets a conflict of its own making. */
function withCurrentVersion(args: unknown[], account: AccountState, path: string): unknown[] {
  const id = typeof args[0] === "string" ? args[0].toLowerCase() : null;
  const records = [account.blocks, account.planItems, account.moments] as Map<string, { version: number }>[];
  const version = id === null ? undefined : records.map((map) => map.get(id)?.version).find((value) => value !== undefined);
  if (version === undefined || !path.includes(":id")) return args;
  return args.map((arg) => (arg && typeof arg === "object" && "base_version" in arg ? { ...arg, base_version: version } : arg));
}

function argumentsFor(name: ApiMethodName, spec: MethodSpec, account: AccountState, now: number, standIn: StandIn): unknown[] {
  const made = madeRequest(name, account, now);
  if (made) return made;
  return withCurrentVersion(generatedArguments(name, spec, account, now, standIn), account, spec.path);
}

function generatedArguments(name: ApiMethodName, spec: MethodSpec, account: AccountState, now: number, standIn: StandIn): unknown[] {
  switch (name) {
    case "requestMagicLink":
      return [account.user.email];
    case "verifyCode":
      return [account.user.email, account.code, DEVICE];
    case "verifyLinkToken": {
      const issued = standIn.service.sessions.issueCode(account.user.email, "000000");
      return [issued.link_token, DEVICE];
    }
    case "signInWithGoogle":
      return ["a-google-identity-token", DEVICE];
    case "giveAiConsent":
      return [account.me.ai_consent.required_version];
    case "withdrawAiConsent":
      return [];
    case "confirmAccountDeletion":
      return ["123456"];
  }
  const { options } = spec;
  const args: unknown[] = spec.params.map((param) => {
    if (param.name === "id" && (param.rule === "uuid" || param.rule === "v7")) return recordId(account, spec.path) ?? "0190a000-ffff-7fff-8fff-ffffffffffff";
    if (typeof param.rule !== "string") return param.rule[0];
    switch (param.rule) {
      case "day":
        return new Date(now).toISOString().slice(0, 10);
      case "number":
        return 1;
      case "provider":
        return "github";
      case "slug":
      case "code":
      case "text":
      case "frame":
        return "x";
      default:
        return "0190a000-ffff-7fff-8fff-fffffffffffe";
    }
  });
  const made = (schema: z.ZodType) => {
    const value = emptyValue(schema, now);
    if (value === undefined) throw new Error(`${name}: no request can be made from its schema`);
    return value;
  };
  if (options.body) args.push(made(options.body));
  if (options.form) args.push(made(options.form), wave());
  if (options.query) args.push(made(options.query));
  return args;
}

async function walk(standIn: StandIn, account: AccountState, code: string): Promise<Map<ApiMethodName, Outcome>> {
  const api: ApiClient = createApiClient({ baseUrl: standIn.service.baseUrl, fetch: (input, init) => fetch(input, init), session: tokenSession(standIn.service.baseUrl) });
  await api.verifyCode(account.user.email, code, DEVICE);
  const names = (Object.keys(API_METHODS) as ApiMethodName[]).sort((a, b) => LAST.indexOf(a) - LAST.indexOf(b));
  const outcomes = new Map<ApiMethodName, Outcome>();
  for (const name of names) {
    const spec = API_METHODS[name] as MethodSpec;
    try {
      const args = argumentsFor(name, spec, account, standIn.service.now(), standIn);
      const call = api[name] as unknown as (...values: unknown[]) => Promise<unknown>;
      await call(...args);
      outcomes.set(name, { kind: "answered" });
    } catch (error) {
      outcomes.set(
        name,
        error instanceof ApiError ? { kind: "failed", status: error.status, code: error.code } : { kind: "broken", error: `${(error as Error).name}: ${(error as Error).message}` },
      );
    }
  }
  return outcomes;
}

/** Every outcome that is neither a success nor an expected refusal, as "name: what happened". */
function faultsOf(outcomes: Map<ApiMethodName, Outcome>, spec: (name: ApiMethodName) => MethodSpec, walked: Walked): string[] {
  const faults: string[] = [];
  for (const [name, outcome] of outcomes) {
    if (outcome.kind === "answered") continue;
    if (outcome.kind === "broken") {
      faults.push(`${name}: ${outcome.error}`);
      continue;
    }
    const expected = REFUSES[name];
    if (expected?.status === outcome.status && (expected.only ?? walked) === walked) continue;
    const madeUpId = outcome.status === 404 && spec(name).params.length > 0;
    if (!madeUpId) faults.push(`${name}: ${outcome.status} ${outcome.code}`);
  }
  return faults;
}

describe("every method of the API table against the stand-in", () => {
  let standIn: StandIn;
  const outcomes = new Map<string, Map<ApiMethodName, Outcome>>();
  beforeAll(async () => {
    standIn = createStandIn({ print: () => {} });
    await standIn.listen();
    outcomes.set("demo", await walk(standIn, standIn.accounts.demo, DEMO_CODE));
    outcomes.set("empty", await walk(standIn, standIn.accounts.fresh, NEW_CODE));
    // Some 600 requests over loopback: a limit that only catches a hang on a loaded machine.
  }, 120_000);
  afterAll(() => standIn.close());
  const spec = (name: ApiMethodName) => API_METHODS[name] as MethodSpec;

  it.each(["demo", "empty"] as const)("answers each for the %s account with what the interface's schemas accept", (account) => {
    expect(faultsOf(outcomes.get(account)!, spec, account)).toEqual([]);
  });

  it("made no answer of its own that did not fit, and refused no request the client made", () => {
    expect(standIn.service.faults).toEqual([]);
    expect(standIn.service.refusals).toEqual([]);
  });

  it("finds the demo account's own records behind the methods that name one", () => {
    const named = ["meeting", "settle", "unsettle", "adminSection", "tester", "addTesterNote", "linkTesterIssue", "patchBlock", "updatePlanItem", "updateProject", "updatePerson", "updateGroup", "updatePlace", "page", "deleteEvalClip", "updateRule", "testStoredRule"] as const;
    expect(named.filter((name) => outcomes.get("demo")!.get(name)?.kind !== "answered")).toEqual([]);
  });
});
