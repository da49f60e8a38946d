// The records of people and sharing: connections to other QUV users, invites, time together, shared groups and their
// statuses. Lists are read leniently (an odd entry is dropped); the answers the screens do not read yet are taken as
// they come. Invites are read here, as their links carry them.
import { z } from "zod";
import { RequestValidationError } from "../errors.ts";
import { id, lenientList, openBody, openRecord, time } from "./common.ts";

export const CONNECT_LIMITS = {
  INVITE_TTL_MS: 14 * 86_400_000,
  INVITE_USES: 1,
  INVITES_OPEN_MAX: 20,
  INVITES_PER_DAY: 20,
  FINDS_PER_HOUR: 30,
  REQUESTS_PER_HOUR: 30,
  REDEEMS_PER_HOUR: 20,
  NAME_MAX: 100,
  SAME_PERSON_CANDIDATES_MAX: 3,
  TOGETHER_WEEKS: 4,
  TOGETHER_LIST_MAX: 50,
  EMAIL_MAX: 254,
} as const;

const maybeText = z.string().nullable().optional().catch(null).transform((value) => value ?? null);
const flag = z.boolean().optional().catch(false).transform((value) => value ?? false);

export const connectMeRecordSchema = z.object({
  on: z.boolean(),
  find_me: flag,
  auto_start: flag,
  name: maybeText,
  identifiers: z.array(z.unknown()).optional().catch([]),
});
export type ConnectMe = z.infer<typeof connectMeRecordSchema>;
export const connectMeSchema = z.object({ me: connectMeRecordSchema });
export const connectMeBodySchema = z.strictObject({
  on: z.boolean().optional(),
  find_me: z.boolean().optional(),
  auto_start: z.boolean().optional(),
  name: z.string().trim().min(1).max(CONNECT_LIMITS.NAME_MAX).optional(),
});
export type ConnectMeChanges = z.input<typeof connectMeBodySchema>;
export const connectMeUpdatedSchema = z.object({ me: connectMeRecordSchema, connected: z.unknown().optional() });

/** An e-mail address as the service takes it: trimmed and lower-cased, at most 254 characters. */
export const emailSchema = z.string().trim().toLowerCase().pipe(z.email().max(CONNECT_LIMITS.EMAIL_MAX));
export const findPersonBodySchema = z.strictObject({ email: emailSchema });
export const connectRequestBodySchema = z.strictObject({ email: emailSchema });

export const linkStates = ["incoming", "requested", "connected", "ignored"] as const;
export const connectionRecordSchema = z.object({
  id,
  state: z.enum(linkStates),
  via: maybeText,
  name: z.string(),
  email: maybeText,
  person_id: maybeText,
  same_person: z
    .object({ state: z.string(), candidates: lenientList(z.object({ id: z.string(), name: z.string() })) })
    .nullable()
    .optional()
    .catch(null)
    .transform((value) => value ?? null),
  requested_at: maybeText,
  connected_at: maybeText,
  line: maybeText,
  photo: z
    .object({ version: z.union([z.number(), z.string()]) })
    .nullable()
    .optional()
    .catch(null)
    .transform((value) => value ?? null),
});
export type Connection = z.infer<typeof connectionRecordSchema>;
export const connectionSchema = z.object({ link: connectionRecordSchema });
export const connectLinksSchema = z.object({ links: lenientList(connectionRecordSchema) });

export const findMatchSchema = z.object({ name: z.string(), email: z.string(), state: z.string().nullable().optional(), link_id: maybeText });
export type FindMatch = z.infer<typeof findMatchSchema>;
export const findPersonSchema = z.object({ match: findMatchSchema.nullable().optional().catch(null).transform((value) => value ?? null) });

export const acceptBodySchema = z.strictObject({ relation: z.string().trim().min(1).max(40).optional() });
export const requestLikelySchema = z.object({
  relations: lenientList(z.object({ name: z.string(), guess: flag })),
  why: maybeText,
});
export type LikelyRelations = z.infer<typeof requestLikelySchema>;
export const connectionPhotoSchema = z.object({ photo: z.object({ mime: z.string(), data: z.string() }) });
export const samePersonBodySchema = z.strictObject({ person_id: id.nullable() });
export const togetherItemSchema = z.object({
  block_id: z.string(),
  kind: z.string(),
  title: maybeText,
  start_at: time,
  end_at: time,
  state: z.string(),
});
export type TogetherItem = z.infer<typeof togetherItemSchema>;
export const togetherSchema = z.object({
  week_start: maybeText,
  time: z.object({ week_ms: z.number() }).optional().catch({ week_ms: 0 }).transform((value) => value ?? { week_ms: 0 }),
  items: lenientList(togetherItemSchema),
});
export const togetherCopySchema = openRecord;
export const groupInviteSchema = openRecord;
export const invitesSchema = openRecord;
export const inviteBodySchema = openBody;
export const inviteSchema = z.object({
  invite: z.object({ id: z.string(), created_at: maybeText, expires_at: maybeText, state: maybeText, used_at: maybeText }).passthrough(),
  url: z.string(),
});
export const redeemedSchema = openRecord;
export const togetherCopyBodySchema = openBody;
export {
  shareGroupBodySchema,
  sharedAskBodySchema,
  sharedGroupPatchSchema,
  sharedGroupSchema,
  sharedGroupsSchema,
  sharedMembersBodySchema,
  sharedMomentsSchema,
  sharingBodySchema,
  statusesSchema,
} from "./shared-groups.ts";

/** An invite token: 43 characters of letters, digits, "_" and "-". */
export const inviteTokenSchema = z.string().regex(/^[A-Za-z0-9_-]{43}$/);
export const redeemInviteBodySchema = z.strictObject({ token: inviteTokenSchema });

/** The token of an invite given as a link (after "#invite=" or "#group=") or as the bare token; else refused. */
export function readInviteToken(invite: string, fragment: "invite" | "group" = "invite"): string {
  const trimmedInvite = invite.trim();
  const marker = `#${fragment}=`;
  const at = trimmedInvite.indexOf(marker);
  const token = at >= 0 ? trimmedInvite.slice(at + marker.length) : trimmedInvite;
  if (!inviteTokenSchema.safeParse(token).success) throw new RequestValidationError(["token"], [{ path: "token", message: "not an invite" }]);
  return token;
}
