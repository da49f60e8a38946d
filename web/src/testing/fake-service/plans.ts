// Default answers of the fake service for plans: a day's items, its draft (what the same weekday a week before held,
// in pencil, until the day has a plan of its own), saves (a repeated save answers what it made), item changes with
// their versions, and undoing a save.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { PlanItem } from "../../client/schemas/timeline.ts";
import type { Handler } from "./service.ts";
import { firstVersion, nextVersion, notFound, ok, stamp, versionConflict, type AccountState } from "./state.ts";
import { addDays, dayIn } from "./zones.ts";

type Body = Record<string, unknown>;

const save = (account: AccountState, item: PlanItem, now: string) => nextVersion(account, account.planItems, item, now);

const WEEK_MS = 7 * 86_400_000;
const planOf = (account: AccountState, day: string) => [...account.planItems.values()].filter((item) => item.day === day && item.deleted_at === null);
const NO_WHY = { time: "", length: "" };

export const planHandlers: Partial<Record<ApiMethodName, Handler>> = {
  plan: (request, account) => {
    const { day } = request.query as { day: string };
    return ok({ day, items: planOf(account, day) });
  },
  draft: (request, account) => {
    const { day } = request.query as { day: string };
    const planned = planOf(account, day);
    if (planned.length > 0) {
      const items = planned.map((item) => ({ key: item.id, source: "planned", title: item.title, type: item.type, log_type: null, project_id: item.project_id, start_at: item.start_at, end_at: item.end_at, plan_id: item.id, pencil: false, why: NO_WHY }));
      return ok({ day, items, set: true });
    }
    const moved = (at: string) => new Date(Date.parse(at) + WEEK_MS).toISOString();
    const usual = planOf(account, addDays(day, -7)).sort((a, b) => a.start_at.localeCompare(b.start_at));
    const items = usual.map((item) => ({ key: `usual:${item.id}`, source: "usual", title: item.title, type: item.type, log_type: null, project_id: item.project_id, start_at: moved(item.start_at), end_at: moved(item.end_at), plan_id: null, pencil: true, why: NO_WHY }));
    return ok({ day, items, set: false });
  },
  savePlan: (request, account, service) => {
    const { save_id, items } = request.body as { save_id: string; items: Body[] };
    const known = account.planSaves.get(save_id.toLowerCase());
    if (known) return ok({ save_id, items: known.map((id) => account.planItems.get(id)!) }, 200);
    const now = service.isoNow();
    const made = items.map((input) => {
      const item = stamp(account, {
        ...(input as unknown as PlanItem),
        day: dayIn(account.user.time_zone, Date.parse(String(input.start_at))),
        status: "planned" as const,
        ...firstVersion(now),
      });
      account.planItems.set(item.id.toLowerCase(), item);
      return item;
    });
    account.planSaves.set(save_id.toLowerCase(), made.map((item) => item.id.toLowerCase()));
    return ok({ save_id, items: made }, 201);
  },
  updatePlanItem: (request, account, service) => {
    const { base_version, changes } = request.body as { base_version: number; changes: Body };
    const item = account.planItems.get(request.params.id!.toLowerCase());
    if (!item || item.deleted_at !== null) return notFound("plan item");
    if (item.version !== base_version) return versionConflict("item", item);
    const defined = Object.fromEntries(Object.entries(changes).filter(([, value]) => value !== undefined));
    return ok({ item: save(account, { ...item, ...defined } as PlanItem, service.isoNow()) });
  },
  deletePlanItem: (request, account, service) => {
    const item = account.planItems.get(request.params.id!.toLowerCase());
    if (!item) return notFound("plan item");
    const now = service.isoNow();
    return ok({ item: save(account, { ...item, deleted_at: now }, now) });
  },
  undoPlanSave: (request, account, service) => {
    const ids = account.planSaves.get(request.params.id!.toLowerCase());
    if (!ids) return notFound("plan save");
    const now = service.isoNow();
    return ok({ items: ids.map((id) => save(account, { ...account.planItems.get(id)!, deleted_at: now }, now)) });
  },
};
