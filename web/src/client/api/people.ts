// People and sharing: connections to other QUV users, invites, time together, shared groups, statuses and finding
// people by phone number.
import { anyAnswer } from "../schemas/common.ts";
import * as people from "../schemas/people.ts";
import {
  phoneAnswerSchema,
  phoneCheckedSchema,
  phoneCodeSchema,
  phoneFindableSchema,
  phoneFoundSchema,
  phoneNumberSchema,
} from "../schemas/sources.ts";
import { del, get, patch, post, put } from "./define.ts";

const connection = people.connectionSchema;
const sharedGroup = people.sharedGroupSchema;

export const peopleMethods = {
  connectMe: get("/v1/connect/me", { answers: { 200: people.connectMeSchema } }),
  updateConnectMe: patch("/v1/connect/me", { body: people.connectMeBodySchema, answers: { 200: people.connectMeUpdatedSchema } }),
  findPerson: post("/v1/connect/find", { body: people.findPersonBodySchema, answers: { 200: people.findPersonSchema } }),
  connectTo: post("/v1/connect/requests", { body: people.connectRequestBodySchema, answers: { 200: connection } }),
  connectLinks: get("/v1/connect/people", { answers: { 200: people.connectLinksSchema } }),
  acceptConnection: post("/v1/connect/people/:id/accept", { body: people.acceptBodySchema, answers: { 200: connection } }),
  requestLikely: get("/v1/connect/people/:id/likely", { answers: { 200: people.requestLikelySchema } }),
  connectionPhoto: get("/v1/connect/people/:id/photo", { answers: { 200: people.connectionPhotoSchema } }),
  ignoreConnection: post("/v1/connect/people/:id/ignore", { answers: { 204: null } }),
  removeConnection: del("/v1/connect/people/:id", { answers: { 204: null } }),
  answerSamePerson: put("/v1/connect/people/:id/same-person", { body: people.samePersonBodySchema, answers: { 200: connection } }),
  undoSamePerson: del("/v1/connect/people/:id/same-person", { answers: { 200: connection } }),
  together: get("/v1/connect/people/:id/together", { answers: { 200: people.togetherSchema } }),
  invites: get("/v1/connect/invites", { answers: { 200: people.invitesSchema } }),
  createInvite: post("/v1/connect/invites", { body: people.inviteBodySchema, answers: { 200: people.inviteSchema } }),
  revokeInvite: del("/v1/connect/invites/:id", { answers: { 204: null } }),
  redeemInvite: post("/v1/connect/invites/redeem", {
    body: people.redeemInviteBodySchema,
    answers: { 200: people.redeemedSchema },
    args: (invite: string) => ({ body: { token: people.readInviteToken(invite) } }),
  }),
  togetherCopy: get("/v1/connect/together/:id", { answers: { 200: people.togetherCopySchema } }),
  answerTogetherCopy: post("/v1/connect/together/:id/answer", { body: people.togetherCopyBodySchema, answers: { 200: people.togetherCopySchema } }),
  undoTogetherCopy: del("/v1/connect/together/:id/answer", { answers: { 200: people.togetherCopySchema } }),
  sharedGroups: get("/v1/shared-groups", { answers: { 200: people.sharedGroupsSchema } }),
  shareGroup: post("/v1/shared-groups", { body: people.shareGroupBodySchema, answers: { 200: sharedGroup } }),
  sharedGroup: get("/v1/shared-groups/:id", { answers: { 200: sharedGroup } }),
  patchSharedGroup: patch("/v1/shared-groups/:id", { body: people.sharedGroupPatchSchema, answers: { 200: sharedGroup } }),
  askToSharedGroup: post("/v1/shared-groups/:id/members", { body: people.sharedMembersBodySchema, answers: { 200: sharedGroup } }),
  removeSharedMember: del("/v1/shared-groups/:id/members/:memberId", { answers: { 204: null } }),
  joinSharedGroup: post("/v1/shared-groups/:id/join", { answers: { 200: sharedGroup } }),
  leaveSharedGroup: del("/v1/shared-groups/:id/join", { answers: { 204: null } }),
  setSharedMoments: put("/v1/shared-groups/:id/sharing", { body: people.sharingBodySchema, answers: { 200: sharedGroup } }),
  sharedMoments: get("/v1/shared-groups/:id/moments", { answers: { 200: people.sharedMomentsSchema } }),
  sharedGroupInvite: post("/v1/shared-groups/:id/invites", { answers: { 200: people.groupInviteSchema } }),
  redeemSharedGroupInvite: post("/v1/shared-groups/invites/redeem", {
    body: people.redeemInviteBodySchema,
    answers: { 200: people.redeemedSchema },
    args: (invite: string) => ({ body: { token: people.readInviteToken(invite, "group") } }),
  }),
  answerSharedAsk: post("/v1/shared-groups/:id/asks/:memberId", { body: people.sharedAskBodySchema, answers: { 200: sharedGroup } }),
  theirStatuses: get("/v1/connect/status", { answers: { 200: people.statusesSchema } }),
  phoneState: get("/v1/connect/phone", { answers: { 200: phoneAnswerSchema } }),
  sendPhoneCode: post("/v1/connect/phone/send", { body: phoneNumberSchema, answers: { 202: anyAnswer } }),
  checkPhoneCode: post("/v1/connect/phone/check", { body: phoneCodeSchema, answers: { 200: phoneCheckedSchema } }),
  addPhone: put("/v1/connect/phone", { body: phoneNumberSchema, answers: { 200: phoneAnswerSchema } }),
  setPhoneFindable: patch("/v1/connect/phone", { body: phoneFindableSchema, answers: { 200: phoneAnswerSchema } }),
  forgetPhone: del("/v1/connect/phone", { answers: { 204: null } }),
  findByPhone: post("/v1/connect/phone/find", { body: phoneNumberSchema, answers: { 200: phoneFoundSchema } }),
  connectByPhone: post("/v1/connect/phone/request", { body: phoneNumberSchema, answers: { 200: connection } }),
} as const;
