// The demo account's rules: a project for an app, a site that distracts, and one QUV learned from the user's
// corrections (the Spanish app's time goes to Spanish).
import { rulesOf } from "../rules.ts";
import { catalogueIds } from "./catalogue.ts";
import type { Seed } from "./index.ts";

export const seedRules: Seed = (account, context) => {
  const ids = catalogueIds(context);
  const rule = (n: number, offset: number, match: Record<string, unknown>, effect: Record<string, unknown>, origin: "learned" | "manual", hits: number) => ({
    id: context.uuid(140, n),
    match,
    effect,
    origin,
    hit_count: hits,
    created_at: context.at(offset, "18:20"),
    updated_at: context.at(offset, "18:20"),
  });
  for (const row of [
    rule(1, -40, { app: "Figma" }, { project_id: ids.project.launch }, "manual", 23),
    rule(2, -25, { domain: "youtube.com", during_type: "focus" }, { relation: "distracting" }, "manual", 9),
    rule(3, -12, { domain: "duolingo.com" }, { project_id: ids.project.spanish }, "learned", 14),
  ])
    rulesOf(account).set(row.id.toLowerCase(), row);
};
