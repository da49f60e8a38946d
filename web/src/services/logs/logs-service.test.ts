import { afterEach, describe, expect, it, vi } from "vitest";
import { createMemoryOutboxStore } from "../../client/memory-outbox-store.ts";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import { loadDay } from "../../core/day-data.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { answerLogWithItsId, createCoreStack, type CoreStack, type CoreStackOptions } from "../../testing/core-stack.ts";
import { at, planItem, v7, voiceLog } from "../../testing/fixtures/records.ts";
import type { ScriptedAnswer } from "../../testing/fake-service/service.ts";
import { createPlansService } from "../plans/plans-service.ts";
import { createLogsService } from "./logs-service.ts";

let stack: CoreStack | null = null;
afterEach(() => {
  stack?.dispose();
  stack = null;
  vi.useRealTimers();
});

const play = vi.fn(async () => {});
function start(options: CoreStackOptions = {}) {
  play.mockClear();
  stack = createCoreStack({ logs: createLogsService, ...options, platform: { sounds: { prime() {}, play }, ...options.platform } });
  return stack;
}

const toasts = () => stack!.core.toasts.getState().toasts;
const shown = () => toasts().map((toast) => ({ tone: toast.tone, text: toast.text, actions: toast.actions.map((action) => action.label) }));
type Shape = Record<string, unknown>;
const answerWith = answerLogWithItsId;
const sentBody = (name: "createTypedLog" | "uploadVoice") => stack!.service.requestsOf(name)[0]!.body as Shape;

const clip = (durationMs: number) => ({ audio: { kind: "blob" as const, blob: new Blob([new Uint8Array([1])], { type: "audio/wav" }), mime: "audio/wav" }, startedAt: Date.parse(at("09:00")), durationMs });

describe("sending a log", () => {
  it("refuses text of only spaces and sends nothing", async () => {
    const { core, service } = start();
    expect(await core.logs.sendTyped("   ")).toEqual({ kind: "failed", message: "Type what you're doing first." });
    expect(service.requestsOf("createTypedLog")).toEqual([]);
    expect(shown()).toEqual([{ tone: "warning", text: "Type what you're doing first.", actions: [] }]);
  });

  it("sends the trimmed text in field order, with the consent version only when the notice was on screen", async () => {
    const { core, service } = start();
    const me = await core.api.me();
    core.queryClient.setQueryData(queryKeys.me(), { ...me, ai_consent: { ...me.ai_consent, current: false, required_version: 3 } });
    service.on("createTypedLog", answerWith());
    const capture = { capture_id: v7(11), item_id: v7(12) };
    const result = await core.logs.sendTyped("  back from lunch  ", { noticeShown: true, capture });
    expect(result.kind).toBe("sent");
    const body = sentBody("createTypedLog");
    expect(Object.keys(body)).toEqual(["id", "text", "logged_at", "tz", "ai_consent_version"]);
    expect(body).toMatchObject({ text: "back from lunch", ai_consent_version: 3 });
    const fetches = stack!.host.callsOf("api_fetch").map((call) => (call.args as { request: { url: string; headers: [string, string][] } }).request);
    const headers = fetches.find((request) => request.url.endsWith("/v1/logs"))!.headers;
    expect(headers).toContainEqual(["x-quv-log-capture", `${v7(11)}/${v7(12)}`]);
    expect(core.queryClient.getQueryState(queryKeys.me())?.isInvalidated).toBe(true);

    await core.logs.sendTyped("again", { noticeShown: false });
    expect(service.requestsOf("createTypedLog")[1]!.body).not.toHaveProperty("ai_consent_version");
  });

  it.each([
    [75_000, 60_000],
    [2_400.4, 2_400],
    [0.2, 1],
  ])("a clip of %s ms is sent as %s ms", async (durationMs, sent) => {
    const { core, service } = start();
    service.on("uploadVoice", answerWith());
    await core.logs.sendVoice(clip(durationMs));
    expect(sentBody("uploadVoice")).toMatchObject({ recorded_at: at("09:00"), duration_ms: sent });
    expect(service.requestsOf("uploadVoice")[0]!.files.map((file) => file.filename)).toEqual([`${sentBody("uploadVoice").id as string}.wav`]);
  });

  it("an understood log is cached, plays the chime once, and says what it did with undo, edit and journal actions", async () => {
    const { core, service } = start();
    core.setNavigator({ openBlockAt: vi.fn() });
    service.on("createTypedLog", answerWith({ transcript: "starting the quarterly report" }));
    const result = await core.logs.sendTyped("starting the quarterly report");
    const id = result.kind === "sent" ? result.log.id : "";
    await vi.waitFor(() => expect(shown()).toEqual([{ tone: "success", text: "Started: Quarterly report", actions: ["Undo", "Edit", "Put it in my journal"] }]));
    expect(core.queryClient.getQueryData<VoiceLog>(queryKeys.log(id))?.status).toBe("applied");
    expect(core.logs.pending.has(id)).toBe(false);
    expect(play).toHaveBeenCalledTimes(1);
    expect(toasts()[0]!.durationMs).toBe(5_000);
  });

  it.each([
    ["a plan without a start opens the drafting sheet from the log", [{ start: null }], { open: true, source: { kind: "log" } }, ["Undo"]],
    ["plans that all have starts offer earlier leftovers on the log's toast", [{ start: at("15:00") }], { open: false }, ["Undo", "Add from earlier"]],
  ])("%s", async (_case, plans, sheet, actions) => {
    const { core, service } = start({ plans: createPlansService });
    core.plans.drafting.host();
    const parts = plans.map((fields) => ({ kind: "plan", action: "note", activity: "Report", also: null, type: "focus", end: null, duration_min: 30, duration_estimated: false, ...fields }));
    service.on("createTypedLog", answerWith({ transcript: "report later", parse: null, decision: null, parts }));
    service.on("proposePlan", () => ({ status: 500, json: { error: "internal", message: "No." } }));
    service.on("planLeftovers", () => ({ json: { day: "2026-03-02", items: [planItem({ day: "2026-02-27" })] } }));
    await core.logs.sendTyped("report later");
    await vi.waitFor(() => expect(toasts().at(-1)?.actions.map((action) => action.label)).toEqual(actions));
    expect(core.plans.drafting.sheet.getState()).toMatchObject(sheet);
  });

  it.each([
    { how: "a daily limit", answer: { status: 429, json: { error: "daily_limit", message: "limit" } }, text: "That's today's limit of logs. It resets at midnight." },
    { how: "a server fault", answer: { status: 503, json: { error: "unavailable", message: "down" } }, text: "Something went wrong. Try again." },
    { how: "too many requests", answer: { status: 429, json: { error: "rate_limited", message: "slow" } }, text: "Too many tries. Wait a moment." },
    { how: "a dropped connection", answer: { drop: true }, text: "You're offline. Try again when you're back." },
    { how: "a refusal", answer: { status: 400, json: { error: "bad_request", message: "no" } }, text: "Something went wrong. Try again." },
  ])("without a log outbox $how fails with its text and stops following the log", async ({ answer, text }) => {
    const { core, service } = start();
    service.answer("createTypedLog", answer as ScriptedAnswer);
    expect(await core.logs.sendTyped("lunch")).toEqual({ kind: "failed", message: text });
    expect(shown()).toEqual([{ tone: "danger", text, actions: [] }]);
    expect(core.logs.pending.size).toBe(0);
  });

  it("with a log outbox a retryable failure queues the log and says so", async () => {
    const outboxStore = createMemoryOutboxStore();
    const { core, service } = start({ platform: { outboxStore } });
    service.answer("createTypedLog", { drop: true });
    service.answer("createTypedLog", { drop: true });
    expect(await core.logs.sendTyped("lunch")).toEqual({ kind: "queued" });
    expect(shown()).toEqual([{ tone: "info", text: "Saved. It's sent when you're back online.", actions: [] }]);
    expect(core.logs.pending.size).toBe(0);
  });
});

/** A service that drops uploads while offline and keeps the logs it accepted, as the real one keeps each id once. */
function flakyVoiceService(service: CoreStack["service"]) {
  const state = { offline: true, accepted: new Map<string, number>() };
  service.on("uploadVoice", (request) => {
    if (state.offline) return { drop: true };
    const id = (request.body as { id: string }).id;
    if (state.accepted.has(id)) return { status: 409, json: { error: "duplicate", message: "That log is already here." } };
    state.accepted.set(id, request.files.find((file) => file.name === "audio")?.size ?? 0);
    return answerWith({ input: "voice", transcript: "back from lunch" })(request);
  });
  service.on("voiceLog", (request) =>
    state.accepted.has(request.params.id!) ? { json: { voice_log: voiceLog({ id: request.params.id, input: "voice", transcript: "back from lunch" }) } } : { status: 404, json: { error: "not_found", message: "No." } },
  );
  return state;
}

describe("a voice log whose upload fails, without a log outbox", () => {
  it.each([
    { how: "the connection is gone", fail: { drop: true }, text: "You're offline. Your recording is kept here until you try again." },
    { how: "the service is down", fail: { status: 503, json: { error: "unavailable", message: "down" } }, text: "Couldn't send your recording. It's kept here until you try again." },
    { how: "the service is busy", fail: { status: 429, json: { error: "rate_limited", message: "slow down" } }, text: "Couldn't send your recording. It's kept here until you try again." },
    { how: "the day's limit is reached", fail: { status: 429, json: { error: "daily_limit", message: "limit" } }, text: "That's today's limit of logs. Your recording is kept here until you send it or discard it." },
  ])("keeps the clip when $how, counts it as waiting and offers Try again", async ({ fail, text }) => {
    const { core, service } = start();
    service.on("uploadVoice", () => fail as ScriptedAnswer);
    const result = await core.logs.sendVoice(clip(4_000));
    expect(result).toEqual({ kind: "kept", id: sentBody("uploadVoice").id, message: text });
    expect(shown()).toEqual([{ tone: "warning", text, actions: ["Try again", "Discard"] }]);
    expect(toasts()[0]!.durationMs).toBeNull();
    expect(core.logs.kept.getState().logs).toMatchObject([{ recordedAt: Date.parse(at("09:00")), durationMs: 4_000, sending: false }]);
    await vi.waitFor(() => expect(core.sync.getState().queuedLogs).toBe(1));
  });

  it("Try again once back sends the same log with its clip, and the service gets it exactly once", async () => {
    const { core, service } = start();
    const state = flakyVoiceService(service);
    await core.logs.sendVoice(clip(4_000), { noticeShown: false });
    const firstMeta = sentBody("uploadVoice");
    toasts()[0]!.actions.find((action) => action.label === "Try again")!.onSelect();
    await vi.waitFor(() => expect(service.requestsOf("uploadVoice").length).toBeGreaterThan(1));
    await vi.waitFor(() => expect(core.logs.kept.getState().logs[0]?.sending).toBe(false));
    expect(shown()[0]!.actions).toEqual(["Try again", "Discard"]);

    state.offline = false;
    const [first, second] = await Promise.all([core.logs.retryKept(firstMeta.id as string), core.logs.retryKept(firstMeta.id as string)]);
    expect([first?.kind, second]).toEqual(["sent", null]);
    expect([...state.accepted.values()]).toEqual([1]);
    const sent = service.requestsOf("uploadVoice").map((request) => request.body as Shape);
    expect(new Set(sent.map((meta) => JSON.stringify(meta)))).toEqual(new Set([JSON.stringify(firstMeta)]));
    await vi.waitFor(() => expect(shown()[0]!.text).toBe("Started: Quarterly report"));
    expect(core.logs.kept.getState().logs).toEqual([]);
    await vi.waitFor(() => expect(core.sync.getState().queuedLogs).toBe(0));
    expect(await core.logs.retryKept(firstMeta.id as string)).toBeNull();
    expect(service.requestsOf("uploadVoice")).toHaveLength(sent.length);
  });

  it("a retry the service refuses as already there shows the log it has, and makes no second one", async () => {
    const { core, service } = start();
    const state = flakyVoiceService(service);
    await core.logs.sendVoice(clip(4_000));
    const id = sentBody("uploadVoice").id as string;
    // The first upload reached the service, but its answer was lost on the way back.
    state.accepted.set(id, 1);
    state.offline = false;
    const result = await core.logs.retryKept(id);
    expect(result?.kind).toBe("sent");
    expect(state.accepted.size).toBe(1);
    expect(core.logs.kept.getState().logs).toEqual([]);
  });

  it("Discard drops the clip and sends nothing more; a refused retry drops it with the error", async () => {
    const { core, service } = start();
    flakyVoiceService(service);
    await core.logs.sendVoice(clip(4_000));
    toasts()[0]!.actions.find((action) => action.label === "Discard")!.onSelect();
    await vi.waitFor(() => expect(core.logs.kept.getState().logs).toEqual([]));
    expect(shown()).toEqual([{ tone: "info", text: "Discarded. That recording is gone.", actions: [] }]);
    expect(core.logs.kept.getState().logs).toEqual([]);
    expect(await core.logs.retryKept(sentBody("uploadVoice").id as string)).toBeNull();
    expect(service.requestsOf("uploadVoice")).toHaveLength(1);

    service.on("uploadVoice", () => ({ drop: true }));
    const kept = await core.logs.sendVoice(clip(2_000));
    expect(kept.kind).toBe("kept");
    service.on("uploadVoice", () => ({ status: 400, json: { error: "bad_request", message: "no" } }));
    const id = core.logs.kept.getState().logs[0]!.id;
    expect(await core.logs.retryKept(id)).toEqual({ kind: "failed", message: "Something went wrong. Try again." });
    expect(core.logs.kept.getState().logs).toEqual([]);
  });
});

describe("following a log", () => {
  it("checks a pending log three times, 20 s apart, then says once that it is still working", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { core, service } = start();
    const parsing = { input: "typed", status: "parsing", transcript: "lunch", parse: null, decision: null };
    service.on("createTypedLog", answerWith(parsing));
    service.on("voiceLog", (request) => ({ json: { voice_log: voiceLog({ id: request.params.id, ...parsing }) } }));
    const pushed = vi.spyOn(core.toasts, "push");
    await core.logs.sendTyped("lunch");
    expect(shown()).toEqual([{ tone: "info", text: "Understanding your log…", actions: [] }]);
    for (const checks of [1, 2, 3]) {
      await vi.advanceTimersByTimeAsync(20_000);
      expect(service.requestsOf("voiceLog")).toHaveLength(checks);
    }
    expect(shown()).toEqual([{ tone: "info", text: "Still working on it. It'll show on Today when it's ready.", actions: [] }]);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(service.requestsOf("voiceLog")).toHaveLength(3);
    expect(pushed.mock.calls.filter(([toast]) => toast.text.startsWith("Still working"))).toHaveLength(1);
  });

  it("a live message about a followed log shows its outcome; one about an unfollowed log only refreshes its cache", async () => {
    const { core, service, host } = start();
    await loadDay(core, "2026-03-02", "UTC");
    await vi.waitFor(() => expect(host.listenerCount("live://message")).toBe(1));
    service.on("uploadVoice", answerWith({ status: "transcribing", transcript: null, parse: null, decision: null }));
    const sent = await core.logs.sendVoice(clip(3_000));
    const id = sent.kind === "sent" ? sent.log.id : "";
    service.on("voiceLog", (request) => ({ json: { voice_log: voiceLog({ id: request.params.id, status: "applied", input: "voice", transcript: "call with Ilse", parse: { ...(voiceLog().parse as Shape), action: "switch", activity: "Call with Ilse" } }) } }));

    const other = v7(777);
    core.queryClient.setQueryData(queryKeys.log(other), voiceLog({ id: other, status: "parsing" }));
    host.emit("live://message", { type: "voice_parsed", voice_log_id: other, status: "needs_answer" });
    await vi.waitFor(() => expect(core.queryClient.getQueryState(queryKeys.log(other))?.isInvalidated).toBe(true));

    host.emit("live://message", { type: "voice_parsed", voice_log_id: id, status: "applied" });
    await vi.waitFor(() => expect(shown().map((toast) => toast.text)).toEqual(["Now: Call with Ilse"]));
    expect(core.queryClient.getQueryState(queryKeys.pendingLogs())?.isInvalidated ?? true).toBe(true);
  });

  it("an answer that was not taken keeps the question on Today and says so", async () => {
    const { core, service } = start();
    const id = v7(610);
    service.on("answerVoiceLog", () => ({ json: { voice_log: voiceLog({ id, status: "needs_answer", answer_not_taken: true, question: "Which?", choices: ["A"] }) } }));
    expect(await core.logs.answer(id, 0)).toBe("sent");
    expect(shown()).toEqual([
      { tone: "warning", text: "QUV couldn't use that answer, so nothing was taken. Its question is still on Today.", actions: [] },
    ]);
    expect(service.requestsOf("answerVoiceLog")[0]!.body).toEqual({ choice: 0 });
  });

  it("an applied log that changed blocks highlights them for 2.4 s", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { core, service } = start();
    const changes = [{ kind: "edited", block_id: v7(801), title: "Standup", fields: [], from: at("09:00"), to: at("09:30") }];
    service.on("createTypedLog", answerWith({ changes, parse: { ...(voiceLog().parse as Shape), action: "note", activity: "" } }));
    await core.logs.sendTyped("standup was a sync");
    expect(core.view.getState().highlight?.ids).toEqual([v7(801)]);
    expect(shown()[0]!.text).toBe("Changed: Standup");
    await vi.advanceTimersByTimeAsync(2_400);
    expect(core.view.getState().highlight).toBeNull();
  });
});

describe("other operations", () => {
  it("a time answer is sent on the nearest whole minute, and a still pending log is followed", async () => {
    const { core, service } = start();
    const id = v7(615);
    service.on("answerLogTime", () => ({ json: { voice_log: voiceLog({ id, status: "parsing", transcript: null, parse: null, decision: null }) } }));
    expect(await core.logs.answerTime(id, Date.parse(at("09:00")) + 31_000)).toBe("sent");
    expect(service.requestsOf("answerLogTime")[0]!.body).toEqual({ start_at: at("09:01") });
    expect(core.logs.pending.has(id)).toBe(true);
  });

  it("a block that cannot be continued drops its working toast", async () => {
    const { core, service } = start();
    service.answer("continueBlock", { status: 409, json: { error: "cannot_continue", message: "no" } });
    expect(await core.logs.continueBlock(v7(801), "Report")).toBe("cannot_continue");
    expect(shown()).toEqual([]);
  });

  it("continuing moves the working toast from the block to the new log", async () => {
    const { core, service } = start();
    const id = v7(611);
    service.on("continueBlock", () => ({ json: { voice_log: voiceLog({ id, status: "parsing", transcript: null, parse: null, decision: null }) } }));
    expect(await core.logs.continueBlock(v7(801), "Report")).toBe("sent");
    expect(toasts().map((toast) => [toast.logId, toast.text])).toEqual([[id, "Continuing Report…"]]);
  });

  it("an edit that lost a race fetches the latest and says so", async () => {
    const { core, service } = start();
    const id = v7(612);
    service.answer("editLogText", { status: 409, json: { error: "cannot_edit", message: "no" } });
    service.on("voiceLog", () => ({ json: { voice_log: voiceLog({ id, transcript: "newer words" }) } }));
    expect(await core.logs.editText(id, "my words")).toBe("cannot_edit");
    expect(shown()).toEqual([{ tone: "info", text: "This log changed. Here's the latest.", actions: [] }]);
    await vi.waitFor(() => expect(core.queryClient.getQueryData<VoiceLog>(queryKeys.log(id))?.transcript).toBe("newer words"));
    expect(await core.logs.editText(id, "  ")).toBe("failed");
    expect(service.requestsOf("editLogText")).toHaveLength(1);
  });

  it("turning on a private count asks first: no means not now and nothing is changed", async () => {
    const { core, service } = start();
    const id = v7(613);
    const pending = core.logs.turnOn(id, { count: ["alcohol"], measure: [] });
    await vi.waitFor(() => expect(core.askOnce.getState().pending).toBe("alcohol"));
    core.askOnce.answer(false);
    expect(await pending).toBe("not_now");
    expect(service.requestsOf("updateSwitches")).toEqual([]);
  });

  it("turning on counts that need no question switches them on and names them", async () => {
    const { core, service } = start();
    expect(await core.logs.turnOn(v7(614), { count: ["sugar", "water"], measure: [] })).toBe("sent");
    expect(service.requestsOf("updateSwitches")[0]!.body).toEqual({ count: { sugar: true, water: true } });
    expect(shown()).toEqual([{ tone: "success", text: "Sugar, Water: on.", actions: [] }]);
  });
});
