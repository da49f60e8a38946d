// The whole API surface: every area's methods, in a fixed order. A later area may not redefine an earlier name
// (a test holds it); each method is described once.
import { accountMethods, deviceMethods, phoneSettingsMethods, signInMethods } from "./account.ts";
import { adminMethods } from "./admin.ts";
import { catalogueMethods } from "./catalogue.ts";
import { connectionMethods } from "./connections.ts";
import type { MethodSpec, MethodsOf } from "./define.ts";
import { insightMethods } from "./insights.ts";
import { journalMethods } from "./journal.ts";
import { logMethods } from "./logs.ts";
import { meetingMethods } from "./meetings.ts";
import { moneyMethods, timesheetMethods } from "./money.ts";
import { eventMethods, nudgeMethods } from "./nudges.ts";
import { peopleMethods } from "./people.ts";
import { momentMethods, planMethods, timelineMethods } from "./timeline.ts";
import { youMethods } from "./you.ts";

/** The areas, in the order the client is made of them. */
export const API_AREAS = {
  signIn: signInMethods,
  devices: deviceMethods,
  account: accountMethods,
  timeline: timelineMethods,
  logs: logMethods,
  plans: planMethods,
  moments: momentMethods,
  catalogue: catalogueMethods,
  meetings: meetingMethods,
  insights: insightMethods,
  journal: journalMethods,
  you: youMethods,
  people: peopleMethods,
  connections: connectionMethods,
  money: moneyMethods,
  timesheets: timesheetMethods,
  nudges: nudgeMethods,
  events: eventMethods,
  admin: adminMethods,
  phone: phoneSettingsMethods,
} as const;

export type ApiArea = keyof typeof API_AREAS;

export const API_METHODS = {
  ...signInMethods,
  ...deviceMethods,
  ...accountMethods,
  ...timelineMethods,
  ...logMethods,
  ...planMethods,
  ...momentMethods,
  ...catalogueMethods,
  ...meetingMethods,
  ...insightMethods,
  ...journalMethods,
  ...youMethods,
  ...peopleMethods,
  ...connectionMethods,
  ...moneyMethods,
  ...timesheetMethods,
  ...nudgeMethods,
  ...eventMethods,
  ...adminMethods,
  ...phoneSettingsMethods,
} as const;

export type ApiMethodName = keyof typeof API_METHODS;

/** Every method of the service as a function of the client. */
export type ApiMethods = MethodsOf<typeof API_METHODS>;

/** A method's description by name. */
export function methodSpec(name: ApiMethodName): MethodSpec {
  return API_METHODS[name] as MethodSpec;
}
