// The sign-in routes outside the page's method table: the desktop's session refresh (the old refresh token is
// spent by it) and the browser's start of a Google sign-in, which the stand-in signs in at once (the demo account,
// or the login hint's) and sends back to the program as its quv: link.
import { z } from "zod";
import { answer, BadRequest, refusal, type Router, type StandIn } from "./stand-in.ts";

const CHALLENGE = /^[A-Za-z0-9_-]{43}$/;
const refreshBody = z.strictObject({ refresh_token: z.string().min(1) });

export function signInRoutes(router: Router, standIn: StandIn): void {
  const { service } = standIn;
  router.add(
    "POST",
    "/v1/auth/refresh",
    (ctx) => {
      if ((ctx.header("content-type") ?? "").match(/^application\/json\b/i) === null) throw new BadRequest("content-type: expected application/json");
      const parsed = refreshBody.safeParse(ctx.json());
      if (!parsed.success) throw new BadRequest(`refresh_token: ${parsed.error.issues[0]?.message ?? "missing"}`);
      const entry = service.sessions.spendRefresh(parsed.data.refresh_token);
      const account = entry && service.allAccounts().find((candidate) => candidate.user.id.toLowerCase() === entry.userId.toLowerCase());
      const device = account?.devices.find((row) => String(row.id).toLowerCase() === entry!.deviceId.toLowerCase());
      if (!entry || !account || !device || device.revoked_at) return refusal(401, "refresh_rejected", "The session has ended.");
      return answer(200, { ...service.sessions.issueTokens(account.user.id, entry.deviceId), user: account.user, device_id: entry.deviceId });
    },
    { auth: "none" },
  );

  router.add(
    "GET",
    "/v1/auth/google/start",
    (ctx) => {
      if (ctx.query.get("return") !== "app") throw new BadRequest("return: expected app");
      const challenge = ctx.query.get("code_challenge");
      if (!challenge || !CHALLENGE.test(challenge)) throw new BadRequest("code_challenge: expected 43 URL-safe characters");
      const account = service.accountFor(ctx.query.get("login_hint") ?? standIn.accounts.demo.user.email);
      const linkToken = service.sessions.issueGoogleLink(account.user.email, challenge);
      service.print(`QUV_STANDIN_GOOGLE email=${account.user.email} link=quv://auth/verify?token=${linkToken}`);
      return answer(302, undefined, { location: `quv://auth/verify?token=${linkToken}` });
    },
    // The browser opens this page: no client headers.
    { auth: "none", clientHeaders: false },
  );
}
