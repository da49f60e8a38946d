// Default answers of the fake service for sign-in, devices and the account's settings.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Handler } from "./service.ts";
import { notFound, ok } from "./state.ts";

type Body = Record<string, unknown>;

function merged(current: Record<string, unknown>, changes: Body): Record<string, unknown> {
  const next = { ...current };
  for (const [key, value] of Object.entries(changes)) {
    if (value === undefined) continue;
    const old = next[key];
    next[key] =
      value && typeof value === "object" && !Array.isArray(value) && old && typeof old === "object" && !Array.isArray(old)
        ? merged(old as Record<string, unknown>, value as Body)
        : value;
  }
  return next;
}

export const accountHandlers: Partial<Record<ApiMethodName, Handler>> = {
  requestMagicLink: () => ok({ status: "sent" }, 202),
  verifyCode: (request, _account, service) => {
    const { email, code } = request.body as { email: string; code: string };
    const account = service.accountFor(email);
    if (code !== account.code) return { status: 401, json: { error: "invalid_code", message: "That code isn't right." } };
    service.signIn(account);
    const expires = new Date(service.now() + 900_000).toISOString();
    return ok({
      access_token: `access-${service.newId()}`,
      access_expires_at: expires,
      refresh_token: `refresh-${service.newId()}`,
      refresh_expires_at: expires,
      user: account.user,
      device_id: account.deviceId,
    });
  },
  signOut: () => ({ status: 204 }),
  devices: (_request, account) => ok({ devices: account.devices }),
  revokeDevice: (request, account, service) => {
    const device = account.devices.find((entry) => String(entry.id).toLowerCase() === request.params.id!.toLowerCase());
    if (!device) return notFound("device");
    device.revoked_at = service.isoNow();
    return { status: 204 };
  },
  me: (_request, account) => ok(account.me),
  updateMe: (request, account) => {
    account.user.time_zone = (request.body as { time_zone: string }).time_zone;
    account.me = { ...account.me, user: account.user };
    return ok(account.me);
  },
  giveAiConsent: (request, account, service) => {
    const { version } = request.body as { version: number };
    const current = account.me.ai_consent;
    if (version !== current.required_version) return { status: 409, json: { error: "consent_version", message: "The notice changed." } };
    const ai_consent = { ...current, current: true, version, given_at: service.isoNow() };
    account.me = { ...account.me, ai_consent };
    return ok({ ai_consent, released: 0 });
  },
  pendingVoiceLogs: () => ok({ voice_logs: [] }),
  settings: (_request, account) => ok({ settings: account.settings }),
  updateSettings: (request, account, service) => {
    const changes = request.body as Body;
    const next = merged(account.settings, changes) as typeof account.settings;
    if (changes.tracking) next.tracking = { ...next.tracking, changed_at: service.isoNow() };
    account.settings = next;
    return ok({ settings: account.settings });
  },
  switches: (_request, account) => ok({ switches: account.switches }),
  updateSwitches: (request, account) => {
    account.switches = merged(account.switches, request.body as Body);
    return ok({ switches: account.switches });
  },
};
