// Default answers of the fake service for moments and captures: creations (a repeat answers what it made), changes
// with their versions, deletions and restores.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { CaptureRecord, Moment } from "../../client/schemas/timeline.ts";
import type { Handler } from "./service.ts";
import { firstVersion, nextVersion, notFound, ok, stamp, versionConflict, within, type AccountState } from "./state.ts";

type Body = Record<string, unknown>;

const saveMoment = (account: AccountState, moment: Moment, now: string) => nextVersion(account, account.moments, moment, now);
const saveCapture = (account: AccountState, capture: CaptureRecord, now: string) => nextVersion(account, account.captures, capture, now);

export const momentHandlers: Partial<Record<ApiMethodName, Handler>> = {
  moments: (request, account) => {
    const { from, to } = request.query as { from: string; to: string };
    return ok({ moments: [...account.moments.values()].filter((moment) => within(moment.at, from, to)) });
  },
  createMoment: (request, account, service) => {
    const body = request.body as Body & { id: string };
    const existing = account.moments.get(body.id.toLowerCase());
    if (existing) return ok({ moment: existing }, 200);
    const now = service.isoNow();
    const { measure: _measure, ...fields } = body;
    const moment = stamp(account, {
      ...(fields as unknown as Moment),
      voice_log_id: null,
      journal_entry_id: null,
      call_event_id: null,
      plan_item_id: null,
      device_id: account.deviceId,
      ...firstVersion(now),
    });
    account.moments.set(moment.id.toLowerCase(), moment);
    return ok({ moment }, 201);
  },
  updateMoment: (request, account, service) => {
    const { base_version, changes } = request.body as { base_version: number; changes: Body };
    const moment = account.moments.get(request.params.id!.toLowerCase());
    if (!moment || moment.deleted_at !== null) return notFound("moment");
    if (moment.version !== base_version) return versionConflict("moment", moment);
    const defined = Object.fromEntries(Object.entries(changes).filter(([, value]) => value !== undefined));
    return ok({ moment: saveMoment(account, { ...moment, ...defined } as Moment, service.isoNow()) });
  },
  deleteMoment: (request, account, service) => {
    const { base_version } = request.query as { base_version: number };
    const moment = account.moments.get(request.params.id!.toLowerCase());
    if (!moment) return notFound("moment");
    if (moment.version !== base_version) return versionConflict("moment", moment);
    const now = service.isoNow();
    saveMoment(account, { ...moment, deleted_at: now }, now);
    return { status: 204 };
  },
  restoreMoment: (request, account, service) => {
    const moment = account.moments.get(request.params.id!.toLowerCase());
    if (!moment) return notFound("moment");
    return ok({ moment: saveMoment(account, { ...moment, deleted_at: null }, service.isoNow()) });
  },
  putCapture: (request, account, service) => {
    const id = request.params.id!;
    const existing = account.captures.get(id.toLowerCase());
    const now = service.isoNow();
    const body = request.body as Body;
    if (existing) return ok({ capture: saveCapture(account, { ...existing, ...(body as object) } as CaptureRecord, now) }, 200);
    const capture = stamp(account, {
      ...(body as unknown as CaptureRecord),
      id,
      device_id: account.deviceId,
      ...firstVersion(now),
    });
    account.captures.set(id.toLowerCase(), capture);
    return ok({ capture }, 201);
  },
  deleteCapture: (request, account, service) => {
    const capture = account.captures.get(request.params.id!.toLowerCase());
    if (!capture) return notFound("capture");
    const now = service.isoNow();
    saveCapture(account, { ...capture, deleted_at: now }, now);
    return { status: 204 };
  },
  restoreCapture: (request, account, service) => {
    const capture = account.captures.get(request.params.id!.toLowerCase());
    if (!capture) return notFound("capture");
    return ok({ capture: saveCapture(account, { ...capture, deleted_at: null }, service.isoNow()) });
  },
};
