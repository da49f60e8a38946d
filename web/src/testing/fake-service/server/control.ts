// The control API under /__control/, a path no route of the service uses: tests script failures, read back what
// the stand-in received, and reach into accounts (sign-in without the mail, settings, nudges, meetings, live
// sockets, releases). tools/stand-in/README.md lists every route.
import { z } from "zod";
import { changeSettings } from "../account.ts";
import { announcing } from "../announce.ts";
import { eventsOf, eventsReport } from "../events.ts";
import { fullOf, meetingsOf } from "../meetings.ts";
import { makeNudge, nudgesOf } from "../nudges.ts";
import { seedContext } from "../seed/context.ts";
import { HEAVY_DAY, seedHeavyDay } from "../seed/heavy-day.ts";
import { dayAnswer } from "../timeline.ts";
import { DEFAULT_CONFIG, type ServiceConfig } from "../sessions.ts";
import type { AccountState } from "../state.ts";
import { describeScript, scriptsSchema } from "./scripts.ts";
import { answer, BadRequest, refusal, type RouteContext, type Router, type StandIn } from "./stand-in.ts";
import { releaseSchema } from "./updates.ts";

const DEFAULT_DEVICE = { platform: "windows", name: "Windows PC", app_version: null };

class NoAccount extends Error {}

/** A body checked with a schema; a misfit is a bad request naming the place. */
function parsed<S extends z.ZodType>(schema: S, value: unknown): z.output<S> {
  const result = schema.safeParse(value);
  if (result.success) return result.data;
  const issue = result.error.issues[0]!;
  throw new BadRequest(`${issue.path.length ? issue.path.join(".") : "(root)"}: ${issue.message}`);
}

const someone = { user_id: z.string().optional(), email: z.string().optional() };

export function registerControl(router: Router, standIn: StandIn): void {
  const { service, live } = standIn;

  // The account a control request names by "user_id" or "email" (in its body or its query); the demo account else.
  const who = (ctx: RouteContext, body: { user_id?: string | undefined; email?: string | undefined } = {}): AccountState => {
    const userId = body.user_id ?? ctx.query.get("user_id");
    const email = body.email ?? ctx.query.get("email");
    if (userId) {
      const account = service.allAccounts().find((candidate) => candidate.user.id.toLowerCase() === userId.toLowerCase());
      if (!account) throw new NoAccount(`No account ${userId}.`);
      return service.ready(account);
    }
    if (email) {
      const account = service.accountByEmail(email);
      if (!account) throw new NoAccount(`No account ${email}.`);
      return account;
    }
    return service.ready(standIn.accounts.demo);
  };
  const route = (method: string, path: string, handler: (ctx: RouteContext) => ReturnType<Parameters<Router["add"]>[2]>) =>
    router.add(method, path, (ctx) => {
      try {
        return handler(ctx);
      } catch (error) {
        if (error instanceof NoAccount) return refusal(404, "not_found", error.message);
        throw error;
      }
    });

  route("GET", "/__control/health", () => answer(200, { ok: true, base_url: service.baseUrl, time_zone: standIn.accounts.demo.user.time_zone }));

  route("POST", "/__control/reset", (ctx) => {
    const body = parsed(z.looseObject({ data: z.boolean().optional() }), ctx.json());
    standIn.reset(body.data === true);
    return answer(200, { demo: standIn.accounts.demo.user });
  });

  route("GET", "/__control/config", () => answer(200, service.config));
  route("PATCH", "/__control/config", (ctx) => {
    const body = parsed(z.record(z.string(), z.unknown()), ctx.json());
    for (const [key, value] of Object.entries(body)) {
      if (!(key in DEFAULT_CONFIG)) throw new BadRequest(`${key}: not a setting`);
      const expected = typeof DEFAULT_CONFIG[key as keyof ServiceConfig];
      if (typeof value !== expected) throw new BadRequest(`${key}: expected a ${expected}`);
    }
    Object.assign(service.config, body);
    return answer(200, service.config);
  });

  // The service's time moved forward, as a program left running sees it pass: what runs follows at once.
  const clockNow = () => ({ now_ms: service.now(), now: service.isoNow() });
  route("GET", "/__control/clock", () => answer(200, clockNow()));
  route("POST", "/__control/clock", (ctx) => {
    const body = parsed(z.strictObject({ advance_ms: z.int().min(0).max(366 * 86_400_000) }), ctx.json());
    standIn.clock.advance(body.advance_ms);
    return answer(200, clockNow());
  });

  route("POST", "/__control/script", (ctx) => {
    const body = parsed(scriptsSchema, ctx.json());
    try {
      const added = (Array.isArray(body) ? body : [body]).map((spec) => standIn.scripts.add(spec));
      return answer(200, { scripts: added.map(describeScript) });
    } catch (error) {
      throw new BadRequest((error as Error).message);
    }
  });
  route("GET", "/__control/scripts", () => answer(200, { scripts: standIn.scripts.waiting.map(describeScript) }));
  route("DELETE", "/__control/scripts", () => {
    standIn.scripts.clear();
    return answer(204);
  });

  route("GET", "/__control/requests", (ctx) => {
    const since = Number(ctx.query.get("since") ?? 0);
    const method = ctx.query.get("method");
    const path = ctx.query.get("path");
    const prefix = ctx.query.get("path_prefix");
    const requests = standIn.received.filter(
      (entry) => entry.seq > since && (!method || entry.method === method) && (!path || entry.path === path) && (!prefix || entry.path.startsWith(prefix)),
    );
    return answer(200, { requests, last_seq: standIn.received.at(-1)?.seq ?? since });
  });

  // What the service refused, and the answers of its own that did not fit their schemas.
  route("GET", "/__control/refusals", () => answer(200, { refusals: service.refusals, faults: service.faults }));

  route("GET", "/__control/codes", (ctx) => {
    const email = ctx.query.get("email")?.toLowerCase();
    return answer(200, { codes: service.sessions.codes.filter((code) => !email || code.email === email) });
  });

  route("GET", "/__control/accounts", () =>
    answer(200, { accounts: service.allAccounts().map((account) => account.user), demo: standIn.accounts.demo.user.id, new: standIn.accounts.fresh.user.id }),
  );
  route("POST", "/__control/accounts", (ctx) => {
    const body = parsed(z.strictObject({ email: z.string().min(3), name: z.string().nullable().optional() }), ctx.json());
    return answer(200, { user: service.accountFor(body.email, { name: body.name ?? null }).user });
  });

  // A sign-in without the mailed code: the answer the service gives to a verified code.
  route("POST", "/__control/sign-in", (ctx) => {
    const body = parsed(z.strictObject({ email: z.string().min(3).optional(), device: z.record(z.string(), z.unknown()).optional() }), ctx.json());
    const account = body.email ? service.accountFor(body.email) : service.ready(standIn.accounts.demo);
    const device = { ...DEFAULT_DEVICE, ...body.device } as { platform: string; name: string; app_version: string | null };
    return answer(200, service.startSession(account, device));
  });

  route("POST", "/__control/expire", (ctx) => {
    const body = parsed(z.looseObject({ ...someone, access_token: z.string().optional(), all: z.boolean().optional() }), ctx.json());
    if (body.access_token) return answer(200, { expired: service.sessions.expireAccess({ accessToken: body.access_token }) });
    if (body.all) return answer(200, { expired: service.sessions.expireAccess() });
    return answer(200, { expired: service.sessions.expireAccess({ userId: who(ctx, body).user.id }) });
  });

  route("GET", "/__control/events", (ctx) => answer(200, eventsReport(who(ctx))));
  // An account's day as the service answers GET /v1/timeline, for a test that has no session of the account.
  route("GET", "/__control/timeline", (ctx) => {
    const { from, to } = parsed(z.strictObject({ from: z.iso.datetime({ offset: true }), to: z.iso.datetime({ offset: true }) }), {
      from: ctx.query.get("from") ?? undefined,
      to: ctx.query.get("to") ?? undefined,
    });
    const account = who(ctx);
    return answer(200, announcing(service, account, () => dayAnswer(account, from, to, service.now())));
  });
  route("POST", "/__control/events/reject", (ctx) => {
    const body = parsed(z.strictObject({ ...someone, ids: z.array(z.string()).min(1), reason: z.string().min(1) }), ctx.json());
    const store = eventsOf(who(ctx, body));
    for (const id of body.ids) store.rejectIds.set(id.toLowerCase(), body.reason);
    return answer(204);
  });

  // Settings as the service would hold them after a change made elsewhere (another device, the web).
  route("PATCH", "/__control/settings", (ctx) => {
    const body = parsed(z.strictObject({ ...someone, settings: z.record(z.string(), z.unknown()) }), ctx.json());
    return answer(200, { settings: changeSettings(service, who(ctx, body), body.settings) });
  });

  // Today up to now as a day of hundreds of pieces, for the benchmarks that measure what a heavy day costs.
  route("POST", "/__control/heavy-day", (ctx) => {
    const body = parsed(
      z.strictObject({
        ...someone,
        blocks: z.number().int().min(1).max(2_000).default(HEAVY_DAY.blocks),
        moments: z.number().int().min(0).max(2_000).default(HEAVY_DAY.moments),
      }),
      ctx.json(),
    );
    const account = who(ctx, body);
    const laid = announcing(service, account, () => seedHeavyDay(account, seedContext(service.now(), account.user.time_zone), body));
    return answer(200, { blocks: laid.length, moments: body.moments });
  });

  route("GET", "/__control/meetings", (ctx) => {
    const store = meetingsOf(who(ctx));
    return answer(200, { settings: store.settings, meetings: [...store.byId.values()].map(fullOf) });
  });
  route("PATCH", "/__control/meetings/settings", (ctx) => {
    const body = parsed(z.looseObject({ ...someone, settings: z.record(z.string(), z.unknown()).optional() }), ctx.json());
    const store = meetingsOf(who(ctx, body));
    Object.assign(store.settings, body.settings ?? {});
    return answer(200, { settings: store.settings });
  });

  route("POST", "/__control/nudges", (ctx) => {
    const body = parsed(z.strictObject({ ...someone, nudge: z.record(z.string(), z.unknown()).optional() }), ctx.json());
    return answer(200, makeNudge(service, who(ctx, body), body.nudge ?? {}));
  });
  route("GET", "/__control/nudges/answers", (ctx) => answer(200, { answers: nudgesOf(who(ctx)).answers }));

  const liveTarget = z.strictObject({
    ...someone,
    connection_id: z.int().optional(),
    message: z.unknown().optional(),
    binary: z.boolean().optional(),
    code: z.int().min(0).max(65535).nullable().optional(),
    drop: z.boolean().optional(),
  });
  const liveUser = (ctx: RouteContext, body: z.infer<typeof liveTarget>) => (body.user_id || body.email ? who(ctx, body).user.id : null);
  route("POST", "/__control/live/push", (ctx) => {
    const body = parsed(liveTarget, ctx.json());
    if (body.message === undefined) throw new BadRequest("message: missing");
    const delivered = live.push({ userId: liveUser(ctx, body), connectionId: body.connection_id ?? null, message: body.message, binary: body.binary ?? false });
    return answer(200, { delivered });
  });
  route("POST", "/__control/live/close", (ctx) => {
    const body = parsed(liveTarget, ctx.json());
    const closed = live.closeSockets({
      userId: liveUser(ctx, body),
      connectionId: body.connection_id ?? null,
      code: body.code === undefined ? 1000 : body.code,
      drop: body.drop ?? false,
    });
    return answer(200, { closed });
  });
  route("GET", "/__control/live/connections", () => answer(200, { connections: live.list() }));

  route("PUT", "/__control/update", (ctx) => {
    standIn.updates.publish(parsed(releaseSchema, ctx.json()));
    return answer(204);
  });
  route("DELETE", "/__control/update", () => {
    standIn.updates.withdraw();
    return answer(204);
  });
}
