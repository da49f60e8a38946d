// The stand-in's two seeded accounts: the demo account, lived in for a week up to today so every screen has
// something real to show, and a new account that starts empty (the first-run states). Each is filled on its first
// use, from the service's clock and the account's zone, by one seed per area (below, in order: later areas refer
// to what earlier ones made).
import { rhythmOf } from "../rhythm.ts";
import type { FakeService } from "../service.ts";
import { uuidV7 } from "../sessions.ts";
import { newAccount, type AccountState } from "../state.ts";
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
