// The stand-in's two seeded accounts: the demo account, lived in for a week up to today so every screen has
// something real to show, and a new account that starts empty (the first-run states). Each is filled on its first
// use, from the service's clock and the account's zone, by one seed per area (below, in order: later areas refer
// to what earlier ones made).
import { rhythmOf } from "../rhythm.ts";
import type { FakeService } from "../service.ts";
import { uuidV7 } from "../sessions.ts";
import { newAccount, stamp, type AccountState } from "../state.ts";
import { seedAdmin } from "./admin.ts";
import { seedCatalogue } from "./catalogue.ts";
import { localZone, seedContext, type SeedContext } from "./context.ts";
import { seedInsights } from "./insights.ts";
import { seedJournal } from "./journal.ts";
import { seedMeetings } from "./meetings.ts";
import { seedMoney } from "./money.ts";
import { seedNudges } from "./nudges.ts";
import { seedPeople } from "./people.ts";
import { seedPhone } from "./phone.ts";
import { seedProfile } from "./profile.ts";
import { seedRules } from "./rules.ts";
import { seedTimeline } from "./timeline.ts";
import { seedVoiceLogs } from "./voice-logs.ts";
import { seedYou } from "./you.ts";

export const DEMO_EMAIL = "demo@quv.example";
export const DEMO_CODE = "246810";
export const NEW_EMAIL = "new@quv.example";
export const NEW_CODE = "135790";

/** One area's part of an account; it may read what the areas before it made. */
export type Seed = (account: AccountState, context: SeedContext) => void;

/** The demo account's areas, in order. */
export const DEMO_SEEDS: readonly Seed[] = [seedProfile, seedCatalogue, seedTimeline, seedPhone, seedVoiceLogs, seedMeetings, seedJournal, seedPeople, seedYou, seedInsights, seedMoney, seedAdmin, seedNudges, seedRules];

/** Fills an account as the demo account is filled, at the service's clock in the account's zone (for tests). */
export function seedDemo(service: FakeService, account: AccountState = service.account()): AccountState {
  const context = seedContext(service.now(), account.user.time_zone);
  for (const seed of DEMO_SEEDS) seed(account, context);
  return account;
}

/** Where an account filled by the demo seeds keeps the day it was filled ("YYYY-MM-DD", its last seeded day). */
export const FILLED_ON = "filled_on";

/** Gives the demo account its seeds, run on its first use at the service's clock then, in the account's zone. */
export function fillOnFirstUse(service: FakeService, demo: AccountState): void {
  demo.seed = (account) => {
    const context = seedContext(service.now(), account.user.time_zone);
    for (const seed of DEMO_SEEDS) seed(account, context);
    account.areas.set(FILLED_ON, context.today);
  };
}

type Kept = { id: string; version: number; change_seq: string; deleted_at: string | null; updated_at?: string };

/** Keeps the change order a page relies on: what it held of a record is followed by a newer version or a tombstone. */
function supersede<T extends Kept>(account: AccountState, records: Map<string, T>, before: Map<string, T>, now: string): void {
  for (const [id, old] of before) {
    const made = records.get(id);
    if (made && made.version > old.version) continue;
    const next = made ? { ...made, version: old.version + 1 } : { ...old, version: old.version + 1, deleted_at: now, ...("updated_at" in old ? { updated_at: now } : {}) };
    records.set(id, stamp(account, next));
  }
}

/**
 * Fills a kept demo account again, up to now, when the week it holds ended on an earlier day: who it is, its
 * devices and sessions stay (the program stays signed in); its days are those of a new week, each record a newer
 * version of (or a tombstone over) what the page may still hold of the old one.
 */
export function refillDemo(service: FakeService, demo: AccountState): void {
  const before = { blocks: demo.blocks, layers: demo.layers, planItems: demo.planItems, moments: demo.moments };
  const fresh = newAccount(demo.user.id, demo.deviceId, demo.user.email, { code: demo.code, timeZone: demo.user.time_zone });
  Object.assign(demo, fresh, { user: demo.user, me: demo.me, devices: demo.devices, seq: demo.seq });
  const context = seedContext(service.now(), demo.user.time_zone);
  for (const seed of DEMO_SEEDS) seed(demo, context);
  demo.areas.set(FILLED_ON, context.today);
  const now = new Date(context.now).toISOString();
  supersede(demo, demo.blocks, before.blocks, now);
  supersede(demo, demo.layers, before.layers, now);
  supersede(demo, demo.planItems, before.planItems, now);
  supersede(demo, demo.moments, before.moments, now);
}

export interface SeededAccounts {
  demo: AccountState;
  /** The account that starts empty. */
  fresh: AccountState;
}

export interface SeedOptions {
  demoCode?: string;
  /** The accounts' zone; default this machine's. */
  zone?: string;
}

/** Makes the two accounts; the demo account is filled on its first use. */
export function seedAccounts(service: FakeService, options: SeedOptions = {}): SeededAccounts {
  const zone = options.zone ?? localZone();
  const now = service.now();
  const demo = service.addAccount(newAccount(uuidV7(now), uuidV7(now), DEMO_EMAIL, { code: options.demoCode ?? DEMO_CODE, name: "Maya Fernandes", timeZone: zone }));
  demo.devices = [];
  fillOnFirstUse(service, demo);
  const fresh = service.addAccount(newAccount(uuidV7(now), uuidV7(now), NEW_EMAIL, { code: NEW_CODE, name: null, timeZone: zone }));
  fresh.devices = [];
  // A new account has not agreed to its logs being read yet (the first run asks), and its first day is today.
  fresh.me = { ...fresh.me, user: fresh.user, ai_consent: { ...fresh.me.ai_consent, current: false, given_at: null, version: null } };
  rhythmOf(fresh).first_day = true;
  return { demo, fresh };
}
