// The signed-in account: who it is (/v1/me), its devices, and its settings with the tracking pause that the
// desktop's upload reads and writes (/v1/me/settings).
import { array, boolean, integer, nullable, object, oneOf, optional, record, string } from './checks.js';
import { empty, json, notFound } from './http.js';

const NUDGE_KINDS = [
  'N-meet-over', 'N-meet-start', 'N-phone-work', 'N-phone-meeting', 'N-long-silent',
  'N-gap', 'N-idle-end', 'N-day-end', 'N-sleep-confirm', 'N-plan-next',
];
const HOUR_MINUTE = /^([01]\d|2[0-3]):[0-5]\d$/;
const DOMAIN = /^(?=.{1,253}$)([a-z0-9]([a-z0-9-]*[a-z0-9])?\.)+[a-z]{2,63}$/;

const settingsPatch = object(
  {
    nudges: optional(
      object(
        {
          quiet_hours: optional(
            nullable(object({ start: string({ pattern: HOUR_MINUTE }), end: string({ pattern: HOUR_MINUTE }) })),
          ),
          max_per_hour: optional(integer({ min: 0, max: 3 })),
          max_per_day: optional(integer({ min: 0, max: 15 })),
          rules: optional((value, path) => {
            record(boolean())(value, path);
            for (const key of Object.keys(value)) oneOf(NUDGE_KINDS)(key, `${path}.${key}`);
          }),
        },
        { atLeastOne: true },
      ),
    ),
    work_domains: optional(array(string({ pattern: DOMAIN, what: 'is not a domain name' }), { max: 10 })),
    tracking: optional(object({ paused: boolean() })),
  },
  { atLeastOne: true },
);

export function settingsOf(state, account) {
  return state.area(account, 'settings', () => ({
    nudges: { quiet_hours: null, max_per_hour: 2, max_per_day: 8, rules: {} },
    work_domains: [],
    tracking: { paused: false, changed_at: null },
  }));
}

// Changes the settings and tells the account's live sockets, as the service does.
export function changeSettings(state, account, patch) {
  const settings = settingsOf(state, account);
  if (patch.nudges) {
    settings.nudges = { ...settings.nudges, ...patch.nudges, rules: { ...settings.nudges.rules, ...patch.nudges.rules } };
  }
  if (patch.work_domains) settings.work_domains = patch.work_domains;
  if (patch.tracking) {
    const changed = patch.tracking.paused !== settings.tracking.paused;
    settings.tracking = {
      paused: patch.tracking.paused,
      changed_at:
        patch.tracking.changed_at !== undefined
          ? patch.tracking.changed_at
          : changed
            ? new Date(state.now()).toISOString()
            : settings.tracking.changed_at,
    };
  }
  state.call('live.push', account.id, { type: 'account_changed', what: 'settings' });
  return settings;
}

function meRecord(state, ctx) {
  const consent = state.area(ctx.account, 'consent', () => ({ current: false, given_at: null, version: null }));
  return {
    user: state.userRecord(ctx.account),
    device_id: ctx.session.deviceId,
    ai_consent: {
      ...consent,
      required_version: 1,
      notice: 'QUV reads your logs with AI to describe your day.',
      terms_url: 'https://quv.example/terms',
    },
    is_admin: false,
  };
}

export function register(router, state) {
  router.add('GET', '/v1/me', (ctx) => json(200, meRecord(state, ctx)));
  router.add('PATCH', '/v1/me', (ctx) => {
    const body = ctx.json();
    object({ time_zone: string({ min: 1, max: 64 }) })(body, '');
    ctx.account.time_zone = body.time_zone;
    return json(200, meRecord(state, ctx));
  });

  router.add('GET', '/v1/devices', (ctx) => {
    const devices = [...ctx.account.devices.values()].map((device) => ({
      ...device,
      created_at: new Date(device.created_at).toISOString(),
      last_seen_at: new Date(device.last_seen_at).toISOString(),
      revoked_at: device.revoked_at === null ? null : new Date(device.revoked_at).toISOString(),
      current: device.id === ctx.session.deviceId,
    }));
    return json(200, { devices });
  });
  router.add('POST', '/v1/devices/:id/revoke', (ctx) => {
    const device = ctx.account.devices.get(ctx.params.id.toLowerCase());
    if (!device) throw notFound('No such device.');
    device.revoked_at = state.now();
    state.endDeviceSession(ctx.account.id, device.id);
    return empty(204);
  });

  router.add('GET', '/v1/me/settings', (ctx) => {
    ctx.noBody();
    return json(200, { settings: settingsOf(state, ctx.account) });
  });
  router.add('PATCH', '/v1/me/settings', (ctx) => {
    const body = ctx.json();
    settingsPatch(body, '');
    return json(200, { settings: changeSettings(state, ctx.account, body) });
  });
}
