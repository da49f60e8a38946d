// Default answers of the fake service for sign-in, devices and the account's settings.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { FakeService, Handler } from "./service.ts";
import { notFound, ok, type AccountState } from "./state.ts";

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

/**
 * Changes an account's settings as the service does and tells its live sockets. The pause's change time moves only
 * when the pause changes, unless the change names its own (a change made elsewhere).
 */
export function changeSettings(service: FakeService, account: AccountState, changes: Body): AccountState["settings"] {
  const before = account.settings.tracking;
  const next = merged(account.settings, changes) as AccountState["settings"];
  const tracking = changes.tracking as { paused?: boolean; changed_at?: string | null } | undefined;
  if (tracking) {
    const moved = tracking.paused !== undefined && tracking.paused !== before.paused;
    next.tracking = {
      ...next.tracking,
      changed_at: tracking.changed_at !== undefined ? tracking.changed_at : moved ? service.isoNow() : before.changed_at,
    };
  }
  account.settings = next;
  service.livePush(account.user.id, { type: "account_changed", what: "settings" });
  return account.settings;
}

/** Giving and withdrawing consent share one request: {consent: true, version} or {consent: false}. */
const answerConsent: Handler = (request, account, service) => {
  const body = request.body as { consent: boolean; version?: number };
  const current = account.me.ai_consent;
  if (body.consent && body.version !== current.required_version) return { status: 409, json: { error: "consent_version", message: "The notice changed." } };
  const ai_consent = body.consent
    ? { ...current, current: true, version: body.version!, given_at: service.isoNow() }
    : { ...current, current: false, version: null, given_at: null };
  account.me = { ...account.me, ai_consent };
  return ok({ ai_consent, released: 0 });
};

export const accountHandlers: Partial<Record<ApiMethodName, Handler>> = {
  devices: (request, account) => {
    const current = (request.deviceId ?? account.deviceId).toLowerCase();
    return ok({ devices: account.devices.map((device) => ({ ...device, current: String(device.id).toLowerCase() === current })) });
  },
  revokeDevice: (request, account, service) => {
    const device = account.devices.find((entry) => String(entry.id).toLowerCase() === request.params.id!.toLowerCase());
    if (!device) return notFound("device");
    device.revoked_at = service.isoNow();
    service.sessions.endDevice(account.user.id, String(device.id));
    return { status: 204 };
  },
  me: (request, account) => ok({ ...account.me, user: account.user, device_id: request.deviceId ?? account.deviceId }),
  updateMe: (request, account) => {
    account.user.time_zone = (request.body as { time_zone: string }).time_zone;
    account.me = { ...account.me, user: account.user };
    return ok({ ...account.me, device_id: request.deviceId ?? account.deviceId });
  },
  giveAiConsent: answerConsent,
  withdrawAiConsent: answerConsent,
  settings: (_request, account) => ok({ settings: account.settings }),
  updateSettings: (request, account, service) => ok({ settings: changeSettings(service, account, request.body as Body) }),
  switches: (_request, account) => ok({ switches: account.switches }),
  updateSwitches: (request, account) => {
    account.switches = merged(account.switches, request.body as Body);
    return ok({ switches: account.switches });
  },
};
