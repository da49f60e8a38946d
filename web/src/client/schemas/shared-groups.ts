// The records of shared groups: a private group shared with the connected people in it, its members and goal, the
// moments members share with it, and the statuses of connections. Lists are read leniently: an odd entry is dropped.
import { z } from "zod";
import { changeSet, id, lenientList, time } from "./common.ts";

export const SHARED_GROUP_LIMITS = {
  MEMBERS_MAX: 30,
  GOAL_WORDS_MAX_CHARS: 60,
  GOAL_TIMES_MAX: 31,
  MOMENTS_DAYS: 30,
  MOMENTS_MAX: 50,
  INVITE_DAYS: 14,
  INVITES_OPEN_MAX: 5,
  SHARES_PER_HOUR: 20,
  ASKS_PER_HOUR: 60,
  INVITES_PER_HOUR: 20,
  REDEEMS_PER_HOUR: 20,
  AUDIENCE_MAX: 50,
  ABOUT_MAX_CHARS: 80,
} as const;

const maybeText = z.string().nullable().optional().catch(null).transform((value) => value ?? null);
const memberState = z.enum(["joined", "asked", "requested"]);

export const sharedMemberSchema = z.object({
  id: z.string(),
  name: z.string(),
  role: z.string(),
  state: memberState,
  me: z.boolean().optional().catch(false).transform((value) => value ?? false),
  person_id: maybeText,
  shares_moments: z.boolean().optional().catch(false).transform((value) => value ?? false),
});
export type SharedMember = z.infer<typeof sharedMemberSchema>;

export const goalPer = z.enum(["week", "month"]);
export const sharedGoalSchema = z.object({
  words: z.string(),
  times: z.int().min(1),
  per: goalPer,
  so_far: z.number().optional().catch(0).transform((value) => value ?? 0),
  set_by: maybeText,
});
export type SharedGoal = z.infer<typeof sharedGoalSchema>;

export const sharedGroupRecordSchema = z.object({
  id: z.string(),
  name: z.string(),
  icon: maybeText,
  about: maybeText,
  my_state: memberState,
  my_role: z.string(),
  sharing: z.boolean().catch(false),
  asked_by: maybeText,
  group_id: maybeText,
  members: lenientList(sharedMemberSchema),
  goal: sharedGoalSchema.nullable().optional().catch(null).transform((value) => value ?? null),
  week_ms: z.number().optional().catch(0).transform((value) => value ?? 0),
});
export type SharedGroup = z.infer<typeof sharedGroupRecordSchema>;

/** The list, under "shared_groups" (or "groups"). */
export const sharedGroupsSchema = z.preprocess(
  (value) => (value && typeof value === "object" && !("shared_groups" in value) && "groups" in value ? { shared_groups: (value as { groups: unknown }).groups } : value),
  z.object({ shared_groups: lenientList(sharedGroupRecordSchema) }),
);
/** Every change answers the whole group. */
export const sharedGroupSchema = z.object({ group: sharedGroupRecordSchema });

export const sharedMomentSchema = z.object({
  key: z.string(),
  title: maybeText,
  kind: z.string(),
  start_at: time,
  end_at: time,
  by: z.string(),
  there: z.number(),
  of: z.number(),
});
export type SharedMoment = z.infer<typeof sharedMomentSchema>;
export const sharedMomentsSchema = z.object({ moments: lenientList(sharedMomentSchema) });

export const shareGroupBodySchema = z.strictObject({ group_id: id });
export const goalBodySchema = z.strictObject({
  words: z.string().trim().min(1).max(SHARED_GROUP_LIMITS.GOAL_WORDS_MAX_CHARS),
  times: z.int().min(1).max(SHARED_GROUP_LIMITS.GOAL_TIMES_MAX),
  per: goalPer,
});
export type GoalBody = z.infer<typeof goalBodySchema>;
export const sharedGroupPatchSchema = changeSet({
  name: z.string().trim().min(1).max(200),
  icon: z.string().nullable(),
  about: z.string().trim().max(SHARED_GROUP_LIMITS.ABOUT_MAX_CHARS).nullable(),
  goal: goalBodySchema.nullable(),
});
export const sharingBodySchema = z.strictObject({ on: z.boolean() });
export const sharedMembersBodySchema = z.strictObject({ link_ids: z.array(id).min(1).max(SHARED_GROUP_LIMITS.MEMBERS_MAX) });
export const sharedAskBodySchema = z.strictObject({ answer: z.enum(["let_in", "no"]) });

export const theirStatusSchema = z.object({
  connection_id: z.string(),
  status: z.object({ word: z.string(), until: time.nullable(), kind: z.string() }).nullable(),
});
/** The statuses of connections, under "statuses". */
export const statusesSchema = z.object({ statuses: lenientList(theirStatusSchema) });
