// The records of people and sharing: connections to other QUV users, invites, time together, shared groups and their
// statuses. The people screens name their fields; until then the answers are taken as they come and the bodies are
// any object. Invites are read here, as their links carry them.
import { z } from "zod";
import { RequestValidationError } from "../errors.ts";
import { openBody, openRecord } from "./common.ts";

export const connectMeSchema = openRecord;
export const connectMeBodySchema = openBody;
export const findPersonBodySchema = openBody;
export const findPersonSchema = openRecord;
export const connectRequestBodySchema = openBody;
export const connectionSchema = openRecord;
export const connectLinksSchema = openRecord;
export const requestLikelySchema = openRecord;
export const connectionPhotoSchema = openRecord;
export const samePersonBodySchema = openBody;
export const togetherSchema = openRecord;
export const invitesSchema = openRecord;
export const inviteBodySchema = openBody;
export const inviteSchema = openRecord;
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
