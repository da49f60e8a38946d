// The records of the admin area and of testers (the admin's tester list and a tester's own page and feedback). The
// admin and tester screens name their fields; until then the answers are taken as they come and the bodies are any
// object.
import { openBody, openQuery, openRecord } from "./common.ts";

export const adminSectionsSchema = openRecord;
export const adminSectionQuerySchema = openQuery("days");
export const adminSectionSchema = openRecord;
export const testersSchema = openRecord;
export const testerBodySchema = openBody;
export const testerSchema = openRecord;
export const testerNoteBodySchema = openBody;
export const testerNoteSchema = openRecord;
export const testerIssueBodySchema = openBody;
export const testerIssueSchema = openRecord;
export const opsAlertsQuerySchema = openQuery("since");
export const opsAlertsSchema = openRecord;
export const evalClipsSchema = openRecord;
export const evalClipMetaSchema = openBody;
export const evalClipSchema = openRecord;
export const myTesterSchema = openRecord;
export const testerContactBodySchema = openBody;
export const testerFeedbackSchema = openRecord;
export const testerFeedbackBodySchema = openBody;
export const testerFeedbackVoiceMetaSchema = openBody;
