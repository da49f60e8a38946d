// The checks of what the outbox keeps, with the service's schemas: loaded by the outbox when it first takes an
// entry, so a window that never queues anything does not load them.
import { z } from "zod";
import { checkRequest } from "./http.ts";
import { switchesUpdateSchema } from "./schemas/account.ts";
import { id, idV7 } from "./schemas/common.ts";
import { typedLogSchema, voiceLogMetaSchema, type TypedLog, type VoiceLogMeta } from "./schemas/logs.ts";
import { meetingLinesSchema, meetingMarkSchema, meetingPutSchema } from "./schemas/meetings.ts";
import {
  blockCreateSchema,
  blockMergeSchema,
  blockPatchSchema,
  blockSplitSchema,
  capturePutSchema,
  momentCreateSchema,
  momentUpdateSchema,
  planItemUpdateSchema,
  planSaveSchema,
  versionedDeleteQuerySchema,
} from "./schemas/timeline.ts";

const edit = <const Op extends string, S extends z.ZodRawShape>(op: Op, shape: S) => z.strictObject({ op: z.literal(op), ...shape });

/** An edit kept for sending again: the operation and what it needs, told apart by `op`. */
export const editOperationSchema = z.discriminatedUnion("op", [
  edit("block.create", { body: blockCreateSchema }),
  edit("block.patch", { id, body: blockPatchSchema }),
  edit("block.delete", { id, query: versionedDeleteQuerySchema }),
  edit("block.split", { id, body: blockSplitSchema }),
  edit("block.merge", { id, body: blockMergeSchema }),
  edit("block.undo", { id }),
  edit("plan.save", { body: planSaveSchema }),
  edit("plan.patch", { id, body: planItemUpdateSchema }),
  edit("plan.delete", { id }),
  edit("moment.create", { body: momentCreateSchema }),
  edit("moment.patch", { id, body: momentUpdateSchema }),
  edit("moment.delete", { id, query: versionedDeleteQuerySchema }),
  edit("moment.restore", { id }),
  edit("switches", { body: switchesUpdateSchema }),
  edit("capture.put", { id: idV7, body: capturePutSchema }),
  edit("capture.delete", { id: idV7 }),
  edit("capture.restore", { id: idV7 }),
  edit("meeting.put", { id: idV7, body: meetingPutSchema }),
  edit("meeting.lines", { id: idV7, body: meetingLinesSchema }),
  edit("meeting.mark", { id: idV7, mark: id, body: meetingMarkSchema }),
  edit("meeting.unmark", { id: idV7, mark: id }),
]);
export type EditOperation = z.input<typeof editOperationSchema>;
export type CheckedEdit = z.output<typeof editOperationSchema>;

export const checkEdit = (op: EditOperation): CheckedEdit => checkRequest(editOperationSchema, op);
export const checkVoiceMeta = (meta: VoiceLogMeta): VoiceLogMeta => checkRequest(voiceLogMetaSchema, meta);
export const checkTypedLog = (log: TypedLog): TypedLog => checkRequest(typedLogSchema, log);
/** A photo's meta or a raw event: an object with an id, its other fields as they are. */
export const checkWithId = (value: Record<string, unknown>) => checkRequest(z.looseObject({ id }), value);
export const checkOpId = (opId: string): string => checkRequest(id, opId);
