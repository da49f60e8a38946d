// The API surface against its reference listing: each method's verb, path, accepted statuses and markers ("op",
// "form", "long", "raw", "nudge", "query=" with the keys in order). A typo in a path or a lost marker shows here.
import { describe, expect, it } from "vitest";
import type { MethodSpec } from "./define.ts";
import { API_AREAS, API_METHODS } from "./table.ts";

const listing = `
  POST /v1/auth/magic-link requestMagicLink 202
  POST /v1/auth/logout signOut 204
  GET /v1/devices devices 200
  POST /v1/devices/:id/revoke revokeDevice 204
  PUT /v1/devices/current/push registerPush 204
  DELETE /v1/devices/current/push unregisterPush 204
  GET /v1/me/about about 200
  PATCH /v1/me/about updateAbout 200
  GET /v1/me/switches switches 200
  PATCH /v1/me/switches updateSwitches 200 | op
  GET /v1/me/rhythm rhythm 200
  PATCH /v1/me/rhythm patchRhythm 200
  GET /v1/me/status myStatus 200
  PUT /v1/me/status setStatusAudience 200
  GET /v1/me/tester myTester 200
  PUT /v1/me/tester/contact setTesterContact 200
  GET /v1/me/tester/feedback myTesterFeedback 200
  POST /v1/me/tester/feedback sendTesterFeedback 200 201
  POST /v1/me/tester/feedback/voice sendTesterFeedbackVoice 200 202 | form long
  POST /v1/me/tester/feedback/recordings/:id/retry retryTesterFeedbackRecording 202
  DELETE /v1/me/tester/feedback/recordings/:id dismissTesterFeedbackRecording 204
  GET /v1/me me 200
  PATCH /v1/me updateMe 200
  PUT /v1/me/ai-consent giveAiConsent 200
  PUT /v1/me/ai-consent withdrawAiConsent 200
  GET /v1/me/settings settings 200
  PATCH /v1/me/settings updateSettings 200
  GET /v1/me/export downloadExport 200 | raw long
  GET /v1/me/export/switches exportSwitches 200
  POST /v1/me/delete/request requestAccountDeletion 202
  POST /v1/me/delete/confirm confirmAccountDeletion 204
  POST /v1/calls/:event_id/answer answerCall 200
  DELETE /v1/calls/:event_id/answer unanswerCall 200
  GET /v1/calls/:event_id/likely likelyPeople 200
  GET /v1/today/away away 200
  POST /v1/today/away answerAway 201
  DELETE /v1/today/away/:from undoAway 204
  GET /v1/today/offers offersDue 200
  POST /v1/sleep/confirmations confirmSleep 201
  DELETE /v1/sleep/confirmations/:id undoSleepConfirmation 204
  POST /v1/blocks/:id/undo undoBlockCreate 204 | op
  GET /v1/timeline timeline 200 | query=from,to
  GET /v1/changes changes 200 | query=since,limit
  POST /v1/blocks createBlock 200 201 | op
  PATCH /v1/blocks/:id patchBlock 200 | op
  DELETE /v1/blocks/:id deleteBlock 200 | op query=base_version,edited_at
  POST /v1/blocks/:id/split splitBlock 200 | op
  POST /v1/blocks/:id/merge mergeBlock 200 | op
  POST /v1/blocks/:id/continue continueBlock 202
  GET /v1/pages/:kind/:id page 200
  PATCH /v1/logs/:kind/:id/parts patchLogParts 200
  PUT /v1/logs/:kind/:id/parts putLogParts 200
  GET /v1/logs/all logs 200 | query=from,to,area_id,type,tag_id,person_id,group_id,project_id,limit
  GET /v1/logs/likely likely 200 | query=part,block_id,moment_id,at
  GET /v1/tags tags 200
  POST /v1/tags createTag 201
  PATCH /v1/tags/:id updateTag 200
  GET /v1/reminders reminders 200 | query=block_id,moment_id,plan_item_id,from,to
  POST /v1/reminders createReminder 200 201
  PATCH /v1/reminders/:id updateReminder 200
  DELETE /v1/reminders/:id deleteReminder 200
  POST /v1/reminders/:id/restore restoreReminder 200
  GET /v1/areas/noticed areasNoticed 200 | query=date
  GET /v1/balance/groups groupBalance 200 | query=date
  GET /v1/pages/type/:id typePage 200
  POST /v1/voice/:id/as-log moveToLog 202
  POST /v1/voice/:id/as-journal moveToJournal 202
  GET /v1/search search 200 | query=q,literal,person,group,project,time,kind,cursor,limit
  GET /v1/search/browse searchBrowse 200
  POST /v1/voice/:id/time answerLogTime 200
  POST /v1/voice uploadVoice 202 | form long
  POST /v1/logs createTypedLog 202
  GET /v1/voice/pending pendingVoiceLogs 200
  GET /v1/voice/:id voiceLog 200
  POST /v1/voice/:id/undo undoVoiceLog 200
  POST /v1/voice/:id/answer answerVoiceLog 200
  POST /v1/voice/:id/retry retryVoiceLog 202
  PUT /v1/voice/:id/text editLogText 202
  GET /v1/plan plan 200 | query=day
  GET /v1/plan/leftovers planLeftovers 200 | query=day
  POST /v1/plan/propose proposePlan 200
  POST /v1/plan savePlan 200 201
  PATCH /v1/plan/:id updatePlanItem 200 | op
  DELETE /v1/plan/:id deletePlanItem 200 | op
  DELETE /v1/plan/saves/:id undoPlanSave 200
  GET /v1/plan/draft draft 200 | query=day
  PUT /v1/captures/:id putCapture 200 201 | op
  DELETE /v1/captures/:id deleteCapture 204 | op
  POST /v1/captures/:id/restore restoreCapture 200 | op
  GET /v1/captures/:id/logs captureLogs 200
  POST /v1/captures/:id/items/:item_id/find findCaptureLink 200
  POST /v1/captures/:id/items/:item_id/picture sendCapturePicture 202
  GET /v1/moments moments 200 | query=from,to
  POST /v1/moments createMoment 200 201 | op
  PATCH /v1/moments/:id updateMoment 200 | op
  DELETE /v1/moments/:id deleteMoment 204 | op query=base_version,edited_at
  POST /v1/moments/:id/restore restoreMoment 200 | op
  GET /v1/life-areas lifeAreas 200
  POST /v1/life-areas createLifeArea 201
  PATCH /v1/life-areas/:id updateLifeArea 200
  GET /v1/projects projects 200
  POST /v1/projects createProject 201
  PATCH /v1/projects/:id updateProject 200
  POST /v1/projects/:id/merge mergeProject 200
  GET /v1/projects/duplicates projectDuplicates 200
  POST /v1/projects/duplicates/dismiss dismissProjectDuplicate 204
  GET /v1/people people 200
  POST /v1/people createPerson 201
  PATCH /v1/people/:id updatePerson 200
  POST /v1/people/:id/merge mergePerson 200
  GET /v1/rules rules 200
  POST /v1/rules createRule 201
  PATCH /v1/rules/:id updateRule 200
  DELETE /v1/rules/:id deleteRule 204
  POST /v1/rules/test testRule 200
  POST /v1/rules/:id/test testStoredRule 200
  GET /v1/week week 200 | query=date
  GET /v1/groups groups 200
  POST /v1/groups createGroup 201
  PATCH /v1/groups/:id updateGroup 200
  DELETE /v1/groups/:id deleteGroup 204
  GET /v1/groups/suggestions groupSuggestions 200
  POST /v1/groups/suggestions/dismiss dismissGroupSuggestion 204
  GET /v1/people/:id/relations/likely likelyRelations 200
  GET /v1/places places 200
  POST /v1/places createPlace 201
  PATCH /v1/places/:id updatePlace 200
  PATCH /v1/places/not-places updateNotPlaces 200
  GET /v1/projects/:id/notes projectNotes 200
  PUT /v1/projects/:id/notes/:noteId putProjectNote 200 201
  DELETE /v1/projects/:id/notes/:noteId deleteProjectNote 200
  POST /v1/projects/:id/notes/:noteId/restore restoreProjectNote 200
  GET /v1/sources/imports sourceImports 200
  POST /v1/sources/imports createSourceImport 201
  POST /v1/sources/imports/:id/items addSourceImportItems 200
  DELETE /v1/sources/imports/:id undoSourceImport 204
  GET /v1/weather weatherNow 200 | query=lat,lon
  GET /v1/people/latest peopleLatest 200
  PUT /v1/meetings/:id putMeeting 200 201 | op
  POST /v1/meetings/:id/lines addMeetingLines 200 | op
  PUT /v1/meetings/:id/marks/:markId putMeetingMark 200 | op
  DELETE /v1/meetings/:id/marks/:markId deleteMeetingMark 204 | op
  GET /v1/meetings/search searchMeetings 200 | query=q
  DELETE /v1/meetings/:id/marks/:markId removeMeetingMark 204
  PUT /v1/meetings/:id/note putMeetingNote 200
  POST /v1/meetings/:id/brief writeBriefAgain 200
  GET /v1/meetings/:id/screen getMeetingScreen 200
  POST /v1/meetings/:id/screen/describe describeMeetingScreen 202
  GET /v1/meetings/:id/screen/:frameId meetingScreenFrame 200 | raw
  GET /v1/meetings/:id/export downloadMeetingExport 200 | raw
  GET /v1/meetings/settings meetingSettings 200
  PATCH /v1/meetings/settings updateMeetingSettings 200
  GET /v1/meetings meetings 200 | query=person_id,group_id,before,limit
  GET /v1/meetings/:id meeting 200
  PUT /v1/meetings/:id/drink-question answerDrinkQuestion 200
  GET /v1/meetings/actions meetingActions 200
  PUT /v1/meetings/:id/actions/:actionId answerMeetingAction 200
  DELETE /v1/meetings/:id deleteMeeting 204
  POST /v1/meetings/:id/restore restoreMeeting 200
  PATCH /v1/meetings/settings setMeetingCapture 200
  POST /v1/ask ask 200
  POST /v1/ask/voice askByVoice 200 202 | form long
  GET /v1/ask/:id askAgain 200 202
  GET /v1/insights/day insightsDay 200 | query=date
  GET /v1/insights/week insightsWeek 200 | query=date
  GET /v1/insights/week/areas insightsWeekAreas 200 | query=date
  GET /v1/insights/week/people insightsWeekPeople 200 | query=date
  POST /v1/insights/opened insightsOpened 204
  GET /v1/insights/review insightsReview 200 | query=date
  POST /v1/insights/:id/answer answerInsight 200
  DELETE /v1/insights/:id/answer undoInsightAnswer 200
  POST /v1/insights/areas answerAreas 200
  POST /v1/insights/areas/new answerNewArea 200
  DELETE /v1/insights/areas/:id undoAreaAnswer 200
  GET /v1/insights/patterns pencilPatterns 200
  POST /v1/insights/patterns/answers answerPattern 200
  DELETE /v1/insights/patterns/answers/:id undoPatternAnswer 200
  GET /v1/journal journal 200 | query=from,to,time
  POST /v1/journal createJournalEntry 200 201 409
  PATCH /v1/journal/:id updateJournalEntry 200 409
  DELETE /v1/journal/:id deleteJournalEntry 200
  POST /v1/journal/:id/restore restoreJournalEntry 200 409
  POST /v1/journal/voice uploadJournalVoice 202 | form long
  GET /v1/journal/recordings/:id journalRecording 200
  POST /v1/journal/recordings/:id/retry retryJournalRecording 202
  DELETE /v1/journal/recordings/:id dismissJournalRecording 200
  POST /v1/journal/recordings/:id/undo undoJournalRecording 200
  PUT /v1/journal/:id/links answerJournalLinks 200
  POST /v1/journal/:id/promises makeJournalPromise 200 201
  DELETE /v1/journal/promises/:id undoJournalPromise 200
  GET /v1/journal/settings journalSettings 200
  PATCH /v1/journal/settings setJournalSettings 200
  GET /v1/you/profile profile 200
  PATCH /v1/you/profile updateProfile 200
  GET /v1/you/photo myPhoto 200
  PUT /v1/you/photo putPhoto 200
  DELETE /v1/you/photo deletePhoto 204
  GET /v1/you/rhythm usualDay 200
  GET /v1/you/goals goals 200
  POST /v1/you/goals addGoal 201
  PATCH /v1/you/goals/:id updateGoal 200
  DELETE /v1/you/goals/:id removeGoal 204
  POST /v1/you/goals/:id/restore restoreGoal 200
  GET /v1/you/year year 200
  GET /v1/you/knows knows 200
  POST /v1/you/knows/forget forget 200
  POST /v1/you/knows/forgotten/:id/restore unforget 204
  GET /v1/connect/me connectMe 200
  PATCH /v1/connect/me updateConnectMe 200
  POST /v1/connect/find findPerson 200
  POST /v1/connect/requests connectTo 200
  GET /v1/connect/people connectLinks 200
  POST /v1/connect/people/:id/accept acceptConnection 200
  GET /v1/connect/people/:id/likely requestLikely 200
  GET /v1/connect/people/:id/photo connectionPhoto 200
  POST /v1/connect/people/:id/ignore ignoreConnection 204
  DELETE /v1/connect/people/:id removeConnection 204
  PUT /v1/connect/people/:id/same-person answerSamePerson 200
  DELETE /v1/connect/people/:id/same-person undoSamePerson 200
  GET /v1/connect/people/:id/together together 200
  GET /v1/connect/invites invites 200
  POST /v1/connect/invites createInvite 200
  DELETE /v1/connect/invites/:id revokeInvite 204
  POST /v1/connect/invites/redeem redeemInvite 200
  GET /v1/connect/together/:id togetherCopy 200
  POST /v1/connect/together/:id/answer answerTogetherCopy 200
  DELETE /v1/connect/together/:id/answer undoTogetherCopy 200
  GET /v1/shared-groups sharedGroups 200
  POST /v1/shared-groups shareGroup 200
  GET /v1/shared-groups/:id sharedGroup 200
  PATCH /v1/shared-groups/:id patchSharedGroup 200
  POST /v1/shared-groups/:id/members askToSharedGroup 200
  DELETE /v1/shared-groups/:id/members/:memberId removeSharedMember 204
  POST /v1/shared-groups/:id/join joinSharedGroup 200
  DELETE /v1/shared-groups/:id/join leaveSharedGroup 204
  PUT /v1/shared-groups/:id/sharing setSharedMoments 200
  GET /v1/shared-groups/:id/moments sharedMoments 200
  POST /v1/shared-groups/:id/invites sharedGroupInvite 200
  POST /v1/shared-groups/invites/redeem redeemSharedGroupInvite 200
  POST /v1/shared-groups/:id/asks/:memberId answerSharedAsk 200
  GET /v1/connect/status theirStatuses 200
  GET /v1/connect/phone phoneState 200
  POST /v1/connect/phone/send sendPhoneCode 202
  POST /v1/connect/phone/check checkPhoneCode 200
  PUT /v1/connect/phone addPhone 200
  PATCH /v1/connect/phone setPhoneFindable 200
  DELETE /v1/connect/phone forgetPhone 204
  POST /v1/connect/phone/find findByPhone 200
  POST /v1/connect/phone/request connectByPhone 200
  GET /v1/connections connections 200
  DELETE /v1/connections/:kind/data purgeConnection 202
  GET /v1/integrations/accounts integrationAccounts 200
  POST /v1/integrations/:provider/start startIntegration 200
  DELETE /v1/integrations/:provider/:id disconnectIntegration 204
  GET /v1/connections/suggestions connectionSuggestions 200
  GET /v1/integrations integrations 200
  POST /v1/integrations/google/start startGoogleCalendar 200
  DELETE /v1/integrations/google/:id disconnectGoogleCalendar 204
  GET /v1/money money 200 | query=time,tz
  GET /v1/money/people moneyPeople 200 | query=person_id
  POST /v1/money/settlements settle 200
  DELETE /v1/money/settlements/:id unsettle 200
  GET /v1/timesheets/week timesheet 200 | query=start
  GET /v1/timesheets/week.csv downloadTimesheetCsv 200 | raw query=start
  GET /v1/nudges/active activeNudges 200
  POST /v1/nudges/:id/answer answerNudge 200 | nudge
  POST /v1/nudges/:id/dismiss dismissNudge 200 | nudge
  POST /v1/events uploadEvents 200 | long
  GET /v1/admin/sections adminSections 200
  GET /v1/admin/sections/:id adminSection 200 | query=days
  GET /v1/admin/testers testers 200
  POST /v1/admin/testers addTester 201
  GET /v1/admin/testers/:id tester 200
  PATCH /v1/admin/testers/:id updateTester 200
  DELETE /v1/admin/testers/:id removeTester 204
  POST /v1/admin/testers/:id/notes addTesterNote 201
  PATCH /v1/admin/testers/:id/notes/:note_id updateTesterNote 200
  DELETE /v1/admin/testers/:id/notes/:note_id removeTesterNote 204
  POST /v1/admin/testers/:id/issues linkTesterIssue 200
  DELETE /v1/admin/testers/:id/issues/:number unlinkTesterIssue 200
  GET /v1/admin/ops-alerts opsAlerts 200 | query=since
  GET /v1/admin/eval-clips evalClips 200
  POST /v1/admin/eval-clips uploadEvalClip 200 201 | form long
  DELETE /v1/admin/eval-clips/:id deleteEvalClip 204
  POST /v1/auth/verify verifyCode 200
  POST /v1/auth/verify verifyLinkToken 200
  POST /v1/auth/google signInWithGoogle 200
  GET /v1/me/export/blocks.csv downloadBlocksCsv 200 | raw long
  PATCH /v1/body/settings patchBodySettings 200 | query=person
  PATCH /v1/meds/settings patchMedSettings 200
`;

interface Expected {
  verb: string;
  path: string;
  name: string;
  statuses: string[];
  markers: string[];
}

const expected: Expected[] = listing
  .trim()
  .split("\n")
  .map((line) => {
    const [head, markers = ""] = line.trim().split(" | ");
    const [verb, path, name, ...statuses] = head!.split(" ");
    return { verb: verb!, path: path!, name: name!, statuses, markers: markers.split(" ").filter(Boolean) };
  });

function markersOf(spec: MethodSpec): string[] {
  const { options } = spec;
  const markers: string[] = [];
  if (options.op) markers.push("op");
  if (options.form) markers.push("form");
  if (options.long) markers.push("long");
  if (options.raw) markers.push("raw");
  if (options.nudgeToken) markers.push("nudge");
  if (options.query) markers.push(`query=${(options.queryKeys ?? []).join(",")}`);
  return markers.sort();
}

describe("the method table", () => {
  it("has exactly the listed methods", () => {
    expect(Object.keys(API_METHODS).sort()).toEqual(expected.map((method) => method.name).sort());
  });

  it("defines each name in one area only", () => {
    const names = Object.values(API_AREAS).flatMap((area) => Object.keys(area));
    expect(names.length).toBe(new Set(names).size);
  });

  it.each(expected)("$verb $path $name", ({ verb, path, name, statuses, markers }) => {
    const spec = (API_METHODS as Record<string, MethodSpec>)[name]!;
    expect(spec.verb).toBe(verb);
    expect(spec.path).toBe(path);
    // A download answers 200 with the response itself; its map holds no schema.
    const accepted = spec.options.raw ? ["200"] : Object.keys(spec.options.answers);
    expect(accepted).toEqual(statuses);
    expect(markersOf(spec)).toEqual(markers.sort());
  });
});
