// The demo account's own records: who it is, its agreement to have its logs read, its settings and switches, and
// the Google calendar it connected (where its meetings come from).
import { calendarsOf } from "../kept.ts";
import type { Seed } from "./index.ts";

export const seedProfile: Seed = (account, context) => {
  account.me = {
    ...account.me,
    user: account.user,
    ai_consent: {
      current: true,
      given_at: context.at(-30, "09:00"),
      version: 2,
      required_version: 2,
      notice: "QUV reads your logs with AI to describe your day, your week and what you asked it.",
      terms_url: "https://quv.example/terms",
    },
    is_admin: true,
  };
  account.switches = {
    ...account.switches,
    count: { caffeine: true, smoke: false, chew: false, alcohol: false, water: true },
  };
  account.settings = { ...account.settings, work_domains: ["github.com", "linear.app"] };
  const calendar = context.uuid(15, 1);
  calendarsOf(account).set(calendar, {
    id: calendar,
    provider: "google",
    email: account.user.email,
    hosted_domain: null,
    status: "active",
    last_synced_at: new Date(context.now).toISOString(),
    created_at: context.at(-40, "19:40"),
    plans: "off",
  });
};
