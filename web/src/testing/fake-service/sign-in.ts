// Sign-in: the mailed code (printed instead of mailed), sign-in links with the PKCE check of a Google sign-in's
// link, and signing out. A seeded account also takes its fixed code, which the stand-in prints at its start.
import type { ApiMethodName } from "../../client/api/table.ts";
import { base64url } from "./sessions.ts";
import type { Handler } from "./service.ts";
import { failure, ok } from "./state.ts";

type Device = { platform: string; name: string; app_version?: string | null };

const wrongCode = () => failure(401, "invalid_code", "That code isn't right, or it has expired.");
const wrongLink = () => failure(401, "invalid_token", "That sign-in link isn't valid any more.");

async function challengeOf(verifier: string): Promise<string> {
  const digest = await globalThis.crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return base64url(new Uint8Array(digest));
}

export const signInHandlers: Partial<Record<ApiMethodName, Handler>> = {
  requestMagicLink: (request, _account, service) => {
    const { email } = request.body as { email: string };
    const account = service.accountFor(email);
    const code = account.code ?? String(100000 + Math.floor(Math.random() * 900000));
    const issued = service.sessions.issueCode(account.user.email, code);
    service.print(`QUV_STANDIN_CODE email=${account.user.email} code=${code} link=quv://auth/verify?token=${issued.link_token}`);
    return ok({ status: "sent" }, 202);
  },
  verifyCode: (request, _account, service) => {
    const { email, code, device } = request.body as { email: string; code: string; device: Device };
    const account = service.mode === "desktop" ? service.accountFor(email) : service.accountByEmail(email);
    if (!account) return wrongCode();
    const fixed = account.code !== null && account.code === code;
    if (!fixed && !service.sessions.takeCode(account.user.email, code)) return wrongCode();
    return ok(service.startSession(account, device));
  },
  verifyLinkToken: async (request, _account, service) => {
    const { token, device, code_verifier } = request.body as { token: string; device: Device; code_verifier?: string };
    const link = service.sessions.takeLink(token);
    const account = link && service.accountByEmail(link.email);
    if (!link || !account) return wrongLink();
    if (link.challenge !== null && (code_verifier === undefined || (await challengeOf(code_verifier)) !== link.challenge)) return wrongLink();
    return ok(service.startSession(account, device));
  },
  // The stand-in cannot check a Google identity token; the desktop signs in with Google through the start page.
  signInWithGoogle: () => failure(401, "invalid_token", "That Google sign-in isn't valid."),
  signOut: (request, account, service) => {
    if (request.deviceId !== null) service.sessions.endDevice(account.user.id, request.deviceId);
    return { status: 204 };
  },
};
