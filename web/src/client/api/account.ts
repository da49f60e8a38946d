// Sign-in, devices, and the account and its settings (with the two phone-feature settings the desktop switches).
import {
  aboutAnswerSchema,
  aboutUpdateSchema,
  accountDeletionConfirmSchema,
  codeSignInSchema,
  consentAnswerSchema,
  consentRequestSchema,
  devicesAnswerSchema,
  exportSwitchesSchema,
  googleSignInSchema,
  inAiAndExportsSchema,
  linkSignInSchema,
  magicLinkRequestSchema,
  magicLinkSentSchema,
  meSchema,
  meUpdateSchema,
  rhythmAnswerSchema,
  rhythmPatchSchema,
  settingsAnswerSchema,
  settingsUpdateSchema,
  signInAnswerSchema,
  statusAudienceSchema,
  statusSchema,
  switchesAnswerSchema,
  switchesUpdateSchema,
  type SignInDevice,
} from "../schemas/account.ts";
import {
  myTesterSchema,
  testerContactBodySchema,
  testerFeedbackBodySchema,
  testerFeedbackSchema,
  feedbackAnswerSchema,
  testerFeedbackVoiceSchema,
  testerFeedbackVoiceMetaSchema,
} from "../schemas/admin.ts";
import { anyAnswer, openBody, openQuery, openRecord } from "../schemas/common.ts";
import { del, get, patch, post, put } from "./define.ts";

export const signInMethods = {
  requestMagicLink: post("/v1/auth/magic-link", {
    body: magicLinkRequestSchema,
    answers: { 202: magicLinkSentSchema },
    auth: false,
    args: (email: string) => ({ body: { email } }),
  }),
  verifyCode: post("/v1/auth/verify", {
    body: codeSignInSchema,
    answers: { 200: signInAnswerSchema },
    auth: false,
    args: (email: string, code: string, device: SignInDevice) => ({ body: { email, code, device } }),
  }),
  verifyLinkToken: post("/v1/auth/verify", {
    body: linkSignInSchema,
    answers: { 200: signInAnswerSchema },
    auth: false,
    args: (token: string, device: SignInDevice, codeVerifier?: string) => ({
      body: codeVerifier === undefined ? { token, device } : { token, device, code_verifier: codeVerifier },
    }),
  }),
  signInWithGoogle: post("/v1/auth/google", {
    body: googleSignInSchema,
    answers: { 200: signInAnswerSchema },
    auth: false,
    args: (idToken: string, device: SignInDevice) => ({ body: { id_token: idToken, device } }),
  }),
} as const;

export const deviceMethods = {
  signOut: post("/v1/auth/logout", { answers: { 204: null } }),
  devices: get("/v1/devices", { answers: { 200: devicesAnswerSchema } }),
  revokeDevice: post("/v1/devices/:id/revoke", { answers: { 204: null } }),
  registerPush: put("/v1/devices/current/push", { body: openBody, answers: { 204: null } }),
  unregisterPush: del("/v1/devices/current/push", { answers: { 204: null } }),
} as const;

export const accountMethods = {
  about: get("/v1/me/about", { answers: { 200: aboutAnswerSchema } }),
  updateAbout: patch("/v1/me/about", { body: aboutUpdateSchema, answers: { 200: aboutAnswerSchema } }),
  switches: get("/v1/me/switches", { answers: { 200: switchesAnswerSchema } }),
  updateSwitches: patch("/v1/me/switches", { body: switchesUpdateSchema, answers: { 200: switchesAnswerSchema }, op: true }),
  rhythm: get("/v1/me/rhythm", { answers: { 200: rhythmAnswerSchema } }),
  patchRhythm: patch("/v1/me/rhythm", { body: rhythmPatchSchema, answers: { 200: rhythmAnswerSchema } }),
  myStatus: get("/v1/me/status", { answers: { 200: statusSchema } }),
  setStatusAudience: put("/v1/me/status", { body: statusAudienceSchema, answers: { 200: statusSchema } }),
  myTester: get("/v1/me/tester", { answers: { 200: myTesterSchema } }),
  setTesterContact: put("/v1/me/tester/contact", { body: testerContactBodySchema, answers: { 200: myTesterSchema } }),
  myTesterFeedback: get("/v1/me/tester/feedback", { answers: { 200: testerFeedbackSchema } }),
  sendTesterFeedback: post("/v1/me/tester/feedback", {
    body: testerFeedbackBodySchema,
    answers: { 200: feedbackAnswerSchema, 201: feedbackAnswerSchema },
  }),
  sendTesterFeedbackVoice: post("/v1/me/tester/feedback/voice", {
    form: testerFeedbackVoiceMetaSchema,
    answers: { 200: testerFeedbackVoiceSchema, 202: testerFeedbackVoiceSchema },
    long: true,
  }),
  retryTesterFeedbackRecording: post("/v1/me/tester/feedback/recordings/:id/retry", { answers: { 202: testerFeedbackVoiceSchema } }),
  dismissTesterFeedbackRecording: del("/v1/me/tester/feedback/recordings/:id", { answers: { 204: null } }),
  me: get("/v1/me", { answers: { 200: meSchema } }),
  updateMe: patch("/v1/me", { body: meUpdateSchema, answers: { 200: meSchema } }),
  giveAiConsent: put("/v1/me/ai-consent", {
    body: consentRequestSchema,
    answers: { 200: consentAnswerSchema },
    args: (version: number) => ({ body: { consent: true, version } }),
  }),
  withdrawAiConsent: put("/v1/me/ai-consent", {
    body: consentRequestSchema,
    answers: { 200: consentAnswerSchema },
    args: () => ({ body: { consent: false } }),
  }),
  settings: get("/v1/me/settings", { answers: { 200: settingsAnswerSchema } }),
  updateSettings: patch("/v1/me/settings", { body: settingsUpdateSchema, answers: { 200: settingsAnswerSchema } }),
  downloadExport: get("/v1/me/export", { answers: {}, raw: true, long: true }),
  downloadBlocksCsv: get("/v1/me/export/blocks.csv", { answers: {}, raw: true, long: true }),
  exportSwitches: get("/v1/me/export/switches", { answers: { 200: exportSwitchesSchema } }),
  requestAccountDeletion: post("/v1/me/delete/request", { answers: { 202: anyAnswer } }),
  confirmAccountDeletion: post("/v1/me/delete/confirm", {
    body: accountDeletionConfirmSchema,
    answers: { 204: null },
    args: (code: string) => ({ body: { code } }),
  }),
} as const;

/** Of the phone features' methods the desktop builds only these two, which switch their data in or out of AI. */
export const phoneSettingsMethods = {
  patchBodySettings: patch("/v1/body/settings", {
    body: inAiAndExportsSchema,
    query: openQuery("person"),
    queryKeys: ["person"],
    answers: { 200: openRecord },
  }),
  patchMedSettings: patch("/v1/meds/settings", { body: inAiAndExportsSchema, answers: { 200: openRecord } }),
} as const;
