import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost, fromFixture } from "../../testing/fake-host.ts";
import commandFixtures from "./fixtures/commands.json";
import eventFixtures from "./fixtures/events.json";
import refused from "./fixtures/refused.json";
import errorFixtures from "./fixtures/errors.json";
import frameworkFixtures from "./fixtures/framework.json";
import meetingFixtures from "./fixtures/meeting.json";
import { pluginCommand } from "../bridge/bridge.ts";
import { answerSchemas, eventSchemas, meetingAnswerSchemas, meetingEventSchemas } from "./answer-schemas.ts";
import { call, callPlain, listenTyped } from "./call.ts";
import { DesktopError, toDesktopError } from "./errors.ts";
import { commands, events, hostCommandNames, meetingCommands, meetingEvents } from "./names.ts";
import {
  appInfoSchema,
  ipcErrorKinds,
  meetingOpSchema,
  meetingStateAnswerSchema,
  meetingStatusSchema,
  meetingUploadStatusSchema,
  meetingWatchSchema,
  meetingWindowFitSchema,
  switchOnResultSchema,
  trackerStatusSchema,
} from "./schemas.ts";

type Fixture = { group: string; key: string; answer_schema?: string; answers?: unknown[]; payloads?: unknown[] };
const commandTable = commandFixtures as Record<string, Fixture>;
const eventTable = eventFixtures as Record<string, Fixture>;

function flatten(table: Record<string, Record<string, string>>) {
  return Object.entries(table).flatMap(([group, names]) =>
    Object.entries(names).map(([key, name]) => ({ name, group, key })),
  );
}

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => FakeHost.uninstall());

describe("the fixtures folder and the name tables", () => {
  it("name the same commands and events, in the same groups and under the same keys", () => {
    const fromFixtures = (table: Record<string, Fixture>) =>
      Object.entries(table).map(([name, fixture]) => ({ name, group: fixture.group, key: fixture.key }));
    const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name);
    expect(fromFixtures(commandTable).sort(byName)).toEqual(flatten(commands).sort(byName));
    expect(fromFixtures(eventTable).sort(byName)).toEqual(flatten(events).sort(byName));
  });

  it("list the IpcError kinds of the schema", () => {
    expect(errorFixtures.ipc_error_kinds).toEqual([...ipcErrorKinds]);
  });
});

describe("records the desktop writes field by field", () => {
  // The page receives them with their members in the order the desktop wrote them; the fixtures the fake host
  // answers with hold that order too.
  const orders: { name: string; examples: unknown[]; members: string[] }[] = [
    { name: "capture_take", examples: commandTable.capture_take!.answers ?? [], members: ["kind", "at_ms", "app", "site", "title"] },
    { name: "api_fetch", examples: commandTable.api_fetch!.answers ?? [], members: ["status", "headers", "body"] },
    { name: "wifi_status", examples: commandTable.wifi_status!.answers ?? [], members: ["name", "access", "os"] },
    { name: "wifi://changed", examples: eventTable["wifi://changed"]!.payloads ?? [], members: ["name", "access", "os"] },
    { name: "tracker_status", examples: commandTable.tracker_status!.answers ?? [], members: ["tracker", "upload"] },
  ];

  it.each(orders)("keep the members of $name in the desktop's order", ({ examples, members }) => {
    const records = examples.filter((example): example is Record<string, unknown> => typeof example === "object" && example !== null);
    expect(records.length).toBeGreaterThan(0);
    for (const record of records) expect(Object.keys(record)).toEqual(members.filter((member) => member in record));
  });
});

describe("typed calls", () => {
  const examples = Object.entries(commandTable).flatMap(([name, fixture]) =>
    (fixture.answers ?? []).map((answer, index) => ({ name, schema: fixture.answer_schema ?? "", answer, label: `${name} #${index}` })),
  );

  it.each(examples)("accept the example answer $label", async ({ name, schema, answer }) => {
    const answerSchema = answerSchemas[schema];
    expect(answerSchema, `no schema named ${schema}`).toBeDefined();
    host.answer(name, answer);
    await expect(call(name, {}, answerSchema!)).resolves.toEqual(answerSchema!.parse(fromFixture(answer)));
  });

  const refusals = Object.entries(refused.answers).flatMap(([name, answers]) =>
    answers.map((answer, index) => ({ name, answer, label: `${name} #${index}` })),
  );

  it.each(refusals)("refuse the answer $label with the contract message", async ({ name, answer }) => {
    host.answer(name, answer);
    const schema = answerSchemas[commandTable[name]!.answer_schema!]!;
    await expect(call(name, {}, schema)).rejects.toMatchObject({
      name: "DesktopError",
      kind: "ipc",
      message: `The answer to ${name} didn't match the contract.`,
    });
  });

  it("throw a DesktopError for each form of failure", async () => {
    const cases: { failure: unknown; kind: string; message: string; status: number | null; code: string | null }[] = [
      { failure: { kind: "refused", message: "No.", status: null, code: null }, kind: "refused", message: "No.", status: null, code: null },
      { failure: { kind: "http", message: "Bad code.", status: 401, code: "invalid_code" }, kind: "http", message: "Bad code.", status: 401, code: "invalid_code" },
      { failure: "window_unavailable", kind: "ipc", message: "window_unavailable", status: null, code: null },
      { failure: { kind: "refused", message: "No.", status: null, code: null, extra: 1 }, kind: "ipc", message: "The desktop app didn't answer.", status: null, code: null },
      { failure: { kind: "lost", message: "No." }, kind: "ipc", message: "The desktop app didn't answer.", status: null, code: null },
      { failure: 42, kind: "ipc", message: "The desktop app didn't answer.", status: null, code: null },
      { failure: null, kind: "ipc", message: "The desktop app didn't answer.", status: null, code: null },
    ];
    for (const { failure, ...expected } of cases) {
      host.fail("window_show", failure);
      const error = await callPlain("window_show", { window: "main" }).then(
        () => null,
        (caught: unknown) => caught,
      );
      expect(error).toBeInstanceOf(DesktopError);
      expect(error).toMatchObject({ name: "DesktopError", ...expected });
    }
  });

  it("pass the fixtures' failures through as DesktopErrors of their own kind", () => {
    for (const failure of errorFixtures.ipc_errors) expect(toDesktopError(failure).kind).toBe(failure.kind);
    for (const text of [...errorFixtures.code_texts, ...errorFixtures.framework_texts]) {
      expect(toDesktopError(text)).toMatchObject({ kind: "ipc", message: text });
    }
  });

  it("send the arguments as the native side reads them", async () => {
    await call("app_info", undefined, appInfoSchema);
    await callPlain("window_show", { window: "main", path: undefined });
    expect(host.calls.map(({ cmd, args }) => ({ cmd, args }))).toEqual([
      { cmd: "app_info", args: {} },
      { cmd: "window_show", args: { window: "main" } },
    ]);
  });

  it("know which commands fail with IpcError objects", () => {
    expect([...hostCommandNames].sort()).toEqual(
      ["sign_out", "app_info", "api_fetch", "window_show", "sign_in_code", "sign_in_token", "open_external", "session_status", "sign_in_google"].sort(),
    );
  });
});

describe("typed listens", () => {
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

  const examples = Object.entries(eventTable).flatMap(([name, fixture]) =>
    name === "live://message" ? [] : (fixture.payloads ?? []).map((payload, index) => ({ name, payload, label: `${name} #${index}` })),
  );

  it.each(examples)("deliver the example payload $label", async ({ name, payload }) => {
    const handler = vi.fn();
    listenTyped(name, eventSchemas[name]!, handler);
    await flush();
    host.emit(name, payload);
    expect(handler).toHaveBeenCalledTimes(1);
  });

  const refusals = Object.entries(refused.events).flatMap(([name, payloads]) =>
    payloads.map((payload, index) => ({ name, payload, label: `${name} #${index}` })),
  );

  it.each(refusals)("drop the refused payload $label", async ({ name, payload }) => {
    const handler = vi.fn();
    listenTyped(name, eventSchemas[name]!, handler);
    await flush();
    host.emit(name, payload);
    expect(handler).not.toHaveBeenCalled();
  });

  it("deliver a tracker status without the keys the page does not read", async () => {
    const handler = vi.fn();
    listenTyped("tracker://status", trackerStatusSchema, handler);
    await flush();
    host.emit("tracker://status", { state: "paused", paused_until_ms: 5, session: "locked" });
    expect(handler).toHaveBeenCalledWith({ state: "paused", paused_until_ms: 5 });
  });

  it("remove a registration that arrives after the unsubscribe", async () => {
    host.holdListens();
    const handler = vi.fn();
    const unsubscribe = listenTyped("navigate", eventSchemas.navigate!, handler);
    unsubscribe();
    host.releaseListens();
    await flush();
    host.emit("navigate", { path: "/" });
    expect(handler).not.toHaveBeenCalled();
    expect(host.listenerCount("navigate")).toBe(0);
  });

  it("stop delivering at once on unsubscribe and swallow a failed registration", async () => {
    const handler = vi.fn();
    const unsubscribe = listenTyped("navigate", eventSchemas.navigate!, handler);
    await flush();
    unsubscribe();
    host.emit("navigate", { path: "/" });
    expect(handler).not.toHaveBeenCalled();

    host.fail("plugin:event|listen", "plugin:event|listen not allowed by ACL");
    const refusedHandler = vi.fn();
    expect(() => listenTyped("navigate", eventSchemas.navigate!, refusedHandler)).not.toThrow();
    await flush();
    host.emit("navigate", { path: "/" });
    expect(refusedHandler).not.toHaveBeenCalled();
  });

  it("follow events sent to the own label and to every window, not those sent to another label", async () => {
    const handler = vi.fn();
    listenTyped("navigate", eventSchemas.navigate!, handler);
    await flush();
    host.emitTo("main", "navigate", { path: "/a" });
    host.emitTo("tray", "navigate", { path: "/b" });
    host.emit("navigate", { path: "/c" });
    expect(handler.mock.calls.map(([payload]) => payload.path)).toEqual(["/a", "/c"]);
  });
});

describe("the framework commands the page uses", () => {
  it("are all in the fixtures, and the fake host answers each example", async () => {
    const framework = frameworkFixtures as {
      commands: Record<string, { labels: string[]; args: Record<string, unknown>[]; answers: unknown[] }>;
    };
    const named = new Set([...Object.values(pluginCommand), "plugin:event|listen", "plugin:event|unlisten"]);
    expect(new Set(Object.keys(framework.commands))).toEqual(named);
    const failures: unknown[] = [];
    for (const [cmd, fixture] of Object.entries(framework.commands)) {
      if (cmd === "plugin:process|exit") continue; // the program exits instead of answering
      for (const args of fixture.args) await host.bridge.invoke(cmd, args).catch((failure: unknown) => failures.push([cmd, failure]));
    }
    expect(failures).toEqual([]);
  });
});

describe("the meeting companion's part of the contract", () => {
  const fixtureCommands = meetingFixtures.commands as Record<string, { args: Record<string, unknown>[]; answers: unknown[] }>;
  const fixtureEvents = meetingFixtures.events as Record<string, { payloads: unknown[] }>;

  it("names the fixtures' commands and events, and has a schema for each", () => {
    expect(Object.values(meetingCommands).sort()).toEqual(Object.keys(fixtureCommands).sort());
    expect(Object.values(meetingEvents).sort()).toEqual(Object.keys(fixtureEvents).sort());
    expect(Object.keys(meetingAnswerSchemas).sort()).toEqual(Object.keys(fixtureCommands).sort());
    expect(Object.keys(meetingEventSchemas).sort()).toEqual(Object.keys(fixtureEvents).sort());
  });

  it("accepts every example answer and payload", () => {
    for (const [name, fixture] of Object.entries(fixtureCommands)) {
      for (const answer of fixture.answers) expect(meetingAnswerSchemas[name]!.safeParse(answer).success, name).toBe(true);
    }
    for (const [name, fixture] of Object.entries(fixtureEvents)) {
      for (const payload of fixture.payloads) expect(meetingEventSchemas[name]!.safeParse(payload).success, name).toBe(true);
    }
  });

  it("sends arguments of the fixtures' shapes", () => {
    const argumentSchemas: Record<string, { key: string; schema: { safeParse(value: unknown): { success: boolean } } }> = {
      meeting_queue: { key: "op", schema: meetingOpSchema },
      meeting_watch_set: { key: "watch", schema: meetingWatchSchema },
      meeting_window_fit: { key: "fit", schema: meetingWindowFitSchema },
    };
    for (const [name, { key, schema }] of Object.entries(argumentSchemas)) {
      for (const args of fixtureCommands[name]!.args) expect(schema.safeParse(args[key]).success, name).toBe(true);
    }
  });

  const status = (fixtureEvents["meeting://state"]!.payloads[0] as Record<string, unknown>)!;
  it.each([
    { label: "a status with an unknown key", schema: meetingStatusSchema, value: { ...status, extra: 1 } },
    { label: "a status from an unknown app", schema: meetingStatusSchema, value: { ...status, app: "meet" } },
    { label: "a status with a negative call", schema: meetingStatusSchema, value: { ...status, call: -1 } },
    { label: "an upload status with a negative count", schema: meetingUploadStatusSchema, value: { waiting: -1, offline: false, gone: null } },
    { label: "an upload notice for another reason", schema: meetingUploadStatusSchema, value: { waiting: 0, offline: false, gone: { meeting_id: "m", why: "lost" } } },
    { label: "a switch-on that pressed an unknown control", schema: switchOnResultSchema, value: { pressed: ["menu"], live_captions_started: false } },
    { label: "a meeting state without its upload status", schema: meetingStateAnswerSchema, value: { watch: { on: true, teams: true, zoom: true, live_captions: false, offered: true }, status: null } },
  ])("refuses $label", ({ schema, value }) => {
    expect(schema.safeParse(value).success).toBe(false);
  });
});
