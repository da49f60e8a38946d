// The names of the service's methods by area, and each area's descriptions loaded when one of its methods is first
// called: a window loads the schemas of the methods it calls, not the whole API surface. The full table
// (./table.ts) stays the one place a method is described; this index only says where to find it, and the type
// below fails the build when a method of the table is missing here.
import type { MethodTable } from "./define.ts";
import { areaSource } from "./methods.ts";
import type { API_AREAS, ApiArea, ApiMethodName } from "./table.ts";

/** Each area's method names, as the table has them. */
export const AREA_METHOD_NAMES = {
  signIn: ["requestMagicLink", "verifyCode", "verifyLinkToken", "signInWithGoogle"],
  devices: ["signOut", "devices", "revokeDevice", "registerPush", "unregisterPush"],
  account: [
    "about", "updateAbout", "switches", "updateSwitches", "rhythm", "patchRhythm", "myStatus", "setStatusAudience",
    "myTester", "setTesterContact", "myTesterFeedback", "sendTesterFeedback", "sendTesterFeedbackVoice",
    "retryTesterFeedbackRecording", "dismissTesterFeedbackRecording", "me", "updateMe", "giveAiConsent",
    "withdrawAiConsent", "settings", "updateSettings", "downloadExport", "downloadBlocksCsv", "exportSwitches",
    "requestAccountDeletion", "confirmAccountDeletion",
  ],
  timeline: [
    "answerCall", "unanswerCall", "likelyPeople", "away", "answerAway", "undoAway", "offersDue", "confirmSleep",
    "undoSleepConfirmation", "undoBlockCreate", "timeline", "changes", "createBlock", "patchBlock", "deleteBlock",
    "splitBlock", "mergeBlock", "continueBlock",
  ],
  logs: [
    "page", "patchLogParts", "putLogParts", "logs", "likely", "tags", "createTag", "updateTag", "reminders",
    "createReminder", "updateReminder", "deleteReminder", "restoreReminder", "areasNoticed", "groupBalance",
    "typePage", "moveToLog", "moveToJournal", "search", "searchBrowse", "answerLogTime", "uploadVoice",
    "createTypedLog", "pendingVoiceLogs", "voiceLog", "undoVoiceLog", "answerVoiceLog", "retryVoiceLog",
    "editLogText",
  ],
  plans: [
    "plan", "planLeftovers", "proposePlan", "savePlan", "updatePlanItem", "deletePlanItem", "undoPlanSave", "draft",
  ],
  moments: [
    "putCapture", "deleteCapture", "restoreCapture", "captureLogs", "findCaptureLink", "sendCapturePicture",
    "moments", "createMoment", "updateMoment", "deleteMoment", "restoreMoment",
  ],
  catalogue: [
    "lifeAreas", "createLifeArea", "updateLifeArea", "projects", "createProject", "updateProject", "mergeProject",
    "projectDuplicates", "dismissProjectDuplicate", "people", "createPerson", "updatePerson", "mergePerson", "rules",
    "createRule", "updateRule", "deleteRule", "testRule", "testStoredRule", "week", "groups", "createGroup",
    "updateGroup", "deleteGroup", "groupSuggestions", "dismissGroupSuggestion", "likelyRelations", "places",
    "createPlace", "updatePlace", "updateNotPlaces", "projectNotes", "putProjectNote", "deleteProjectNote",
    "restoreProjectNote", "sourceImports", "createSourceImport", "addSourceImportItems", "undoSourceImport",
    "weatherNow", "peopleLatest",
  ],
  meetings: [
    "putMeeting", "addMeetingLines", "putMeetingMark", "deleteMeetingMark", "searchMeetings", "removeMeetingMark",
    "putMeetingNote", "writeBriefAgain", "getMeetingScreen", "describeMeetingScreen", "meetingScreenFrame",
    "downloadMeetingExport", "meetingSettings", "updateMeetingSettings", "meetings", "meeting", "answerDrinkQuestion",
    "meetingActions", "answerMeetingAction", "deleteMeeting", "restoreMeeting", "setMeetingCapture",
  ],
  insights: [
    "ask", "askByVoice", "askAgain", "insightsDay", "insightsWeek", "insightsWeekAreas", "insightsWeekPeople",
    "insightsOpened", "insightsReview", "answerInsight", "undoInsightAnswer", "answerAreas", "answerNewArea",
    "undoAreaAnswer", "pencilPatterns", "answerPattern", "undoPatternAnswer",
  ],
  journal: [
    "journal", "createJournalEntry", "updateJournalEntry", "deleteJournalEntry", "restoreJournalEntry",
    "uploadJournalVoice", "journalRecording", "retryJournalRecording", "dismissJournalRecording",
    "undoJournalRecording", "answerJournalLinks", "makeJournalPromise", "undoJournalPromise", "journalSettings",
    "setJournalSettings",
  ],
  you: [
    "profile", "updateProfile", "myPhoto", "putPhoto", "deletePhoto", "usualDay", "goals", "addGoal", "updateGoal",
    "removeGoal", "restoreGoal", "year", "knows", "forget", "unforget",
  ],
  people: [
    "connectMe", "updateConnectMe", "findPerson", "connectTo", "connectLinks", "acceptConnection", "requestLikely",
    "connectionPhoto", "ignoreConnection", "removeConnection", "answerSamePerson", "undoSamePerson", "together",
    "invites", "createInvite", "revokeInvite", "redeemInvite", "togetherCopy", "answerTogetherCopy",
    "undoTogetherCopy", "sharedGroups", "shareGroup", "sharedGroup", "patchSharedGroup", "askToSharedGroup",
    "removeSharedMember", "joinSharedGroup", "leaveSharedGroup", "setSharedMoments", "sharedMoments",
    "sharedGroupInvite", "redeemSharedGroupInvite", "answerSharedAsk", "theirStatuses", "phoneState", "sendPhoneCode",
    "checkPhoneCode", "addPhone", "setPhoneFindable", "forgetPhone", "findByPhone", "connectByPhone",
  ],
  connections: [
    "connections", "purgeConnection", "integrationAccounts", "startIntegration", "disconnectIntegration",
    "connectionSuggestions", "integrations", "startGoogleCalendar", "disconnectGoogleCalendar",
  ],
  money: ["money", "moneyPeople", "settle", "unsettle"],
  timesheets: ["timesheet", "downloadTimesheetCsv"],
  nudges: ["activeNudges", "answerNudge", "dismissNudge"],
  events: ["uploadEvents"],
  admin: [
    "adminSections", "adminSection", "testers", "addTester", "tester", "updateTester", "removeTester",
    "addTesterNote", "updateTesterNote", "removeTesterNote", "linkTesterIssue", "unlinkTesterIssue", "opsAlerts",
    "evalClips", "uploadEvalClip", "deleteEvalClip",
  ],
  phone: ["patchBodySettings", "patchMedSettings"],
} as const satisfies { [A in ApiArea]: readonly (keyof (typeof API_AREAS)[A])[] };

type Listed = (typeof AREA_METHOD_NAMES)[ApiArea][number];
/** A method the table has and the index lacks makes this false, and the build fails. */
const complete: [Exclude<ApiMethodName, Listed>] extends [never] ? true : false = true;
void complete;

/** Each area's descriptions, in the chunk of its own file. */
export const AREA_LOADERS: { [A in ApiArea]: () => Promise<MethodTable> } = {
  signIn: () => import("./account.ts").then((module) => module.signInMethods),
  devices: () => import("./account.ts").then((module) => module.deviceMethods),
  account: () => import("./account.ts").then((module) => module.accountMethods),
  timeline: () => import("./timeline.ts").then((module) => module.timelineMethods),
  logs: () => import("./logs.ts").then((module) => module.logMethods),
  plans: () => import("./timeline.ts").then((module) => module.planMethods),
  moments: () => import("./timeline.ts").then((module) => module.momentMethods),
  catalogue: () => import("./catalogue.ts").then((module) => module.catalogueMethods),
  meetings: () => import("./meetings.ts").then((module) => module.meetingMethods),
  insights: () => import("./insights.ts").then((module) => module.insightMethods),
  journal: () => import("./journal.ts").then((module) => module.journalMethods),
  you: () => import("./you.ts").then((module) => module.youMethods),
  people: () => import("./people.ts").then((module) => module.peopleMethods),
  connections: () => import("./connections.ts").then((module) => module.connectionMethods),
  money: () => import("./money.ts").then((module) => module.moneyMethods),
  timesheets: () => import("./money.ts").then((module) => module.timesheetMethods),
  nudges: () => import("./nudges.ts").then((module) => module.nudgeMethods),
  events: () => import("./nudges.ts").then((module) => module.eventMethods),
  admin: () => import("./admin.ts").then((module) => module.adminMethods),
  phone: () => import("./account.ts").then((module) => module.phoneSettingsMethods),
};

/** The page's areas, each loaded once on first call and kept. */
export const pageAreas = areaSource(AREA_LOADERS);

/** Holds areas already at hand (where the whole table is loaded anyway, as beside the in-process service). */
export function holdAreas(tables: { readonly [A in ApiArea]: MethodTable }): void {
  for (const area of Object.keys(tables) as ApiArea[]) pageAreas.hold(area, tables[area]);
}
