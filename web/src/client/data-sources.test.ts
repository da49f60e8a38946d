import { afterEach, describe, expect, it, vi } from "vitest";
import { createServiceStack, type ServiceStack } from "../testing/fake-service/index.ts";
import {
  checkPhoneNumber,
  importFile,
  importMessage,
  phoneErrorText,
  PHONE_COPY,
  SOURCE_COPY,
  sourceCard,
  type ImportApi,
  type SourceAccount,
} from "./data-sources.ts";
import { ApiError, NetworkError } from "./errors.ts";
import { weatherView } from "./record-utils.ts";

const now = Date.parse("2026-03-02T12:00:00.000Z");
/** A watch history of n entries a minute apart, the last one a minute before now. */
const history = (n: number) =>
  Array.from({ length: n }, (_, index) => ({
    header: "YouTube",
    title: `Watched video ${index}`,
    titleUrl: `https://www.youtube.com/watch?v=video${String(index).padStart(6, "0")}`,
    time: new Date(now - (n - index) * 60_000).toISOString(),
  }));

describe("source cards", () => {
  const spotifyAccount: SourceAccount = { id: "a1", provider: "spotify", name: "ada.listens", status: "active" };
  it.each([
    ["spotify", { state: "needs_attention" }, [spotifyAccount], { word: "Stopped", primary: "reconnect", secondary: ["disconnect"], note: "Spotify lets only 5 people use a new app. Ask to be added first." }],
    ["spotify", { state: "off" }, [{ ...spotifyAccount, status: "disconnected" }], { word: "Off", primary: "connect", secondary: [], account: null }],
    ["gmail", { state: "beta", has_data: true }, [], { word: "Needs setup", primary: null, secondary: ["delete"], note: SOURCE_COPY.notReady }],
    ["gmail", { state: "on", has_data: true }, [{ ...spotifyAccount, provider: "gmail", name: "ada@example.com" }], { word: "On", primary: null, secondary: ["disconnect", "delete"] }],
    ["youtube_history", { state: "on", has_data: true }, [spotifyAccount], { word: "On", primary: "import", secondary: ["delete"], account: null, note: null }],
    ["maps_timeline", undefined, [], { word: "Off", primary: "import", secondary: [] }],
  ] as const)("a %s card for %j", (source, entry, accounts, card) => {
    expect(sourceCard(source, entry, accounts)).toMatchObject(card);
  });
});

describe("importing a file", () => {
  let stack: ServiceStack | undefined;
  afterEach(() => stack?.uninstall());

  /** An import double recording the batches; `failAt` fails that batch (counted from 1). */
  function recordingImports(failAt = 0) {
    const batches: number[] = [];
    const api: ImportApi = {
      createSourceImport: vi.fn(async () => ({ import: { id: "i1" } })),
      addSourceImportItems: vi.fn(async (_id: string, { items }: { items: unknown[] }) => {
        batches.push(items.length);
        if (batches.length === failAt) throw new ApiError(500, "boom", "Boom.", null);
        return { added: items.length, skipped: 0 };
      }),
      undoSourceImport: vi.fn(async () => {}),
    };
    return { api, batches };
  }

  it("sends full batches, then the rest, reporting progress after each", async () => {
    const { api, batches } = recordingImports();
    const progress = vi.fn();
    const outcome = await importFile(api, history(4_500), now, progress);
    expect(batches).toEqual([2_000, 2_000, 500]);
    expect(progress.mock.calls).toEqual([
      [2_000, 4_500],
      [4_000, 4_500],
      [4_500, 4_500],
    ]);
    expect(outcome).toMatchObject({ kind: "done", importId: "i1", source: "youtube_history", added: 4_500, skipped: 0 });
    expect(importMessage(outcome)).toBe("Added 4500 stretches in pencil.");
  });

  it("undoes the whole import when a batch fails, and says nothing was kept", async () => {
    const { api, batches } = recordingImports(2);
    const outcome = await importFile(api, history(4_500), now);
    expect(batches).toEqual([2_000, 2_000]);
    expect(outcome).toMatchObject({ kind: "failed", error: { status: 500 } });
    expect(api.undoSourceImport).toHaveBeenCalledWith("i1");
    expect(importMessage(outcome)).toBe("Couldn't finish bringing it in. Nothing was kept. Try again.");
  });

  it("brings a file in through the service, and the same file again adds nothing new", async () => {
    stack = createServiceStack();
    const first = await importFile(stack.api, history(3), now);
    expect(first).toMatchObject({ kind: "done", added: 3, skipped: 0 });
    const again = await importFile(stack.api, history(3), now);
    expect(again).toMatchObject({ added: 0, skipped: 3 });
    expect(importMessage(again)).toBe("Nothing new: it was all here already.");
    expect(stack.service.refusals).toEqual([]);
  });

  it("still says it failed when the undo fails too, and tells an offline user so", async () => {
    const api: ImportApi = {
      createSourceImport: async () => ({ import: { id: "i1" } }),
      addSourceImportItems: async () => Promise.reject(new NetworkError("failed")),
      undoSourceImport: vi.fn(async () => Promise.reject(new NetworkError("failed"))),
    };
    const outcome = await importFile(api, history(3), now);
    expect(outcome.kind).toBe("failed");
    expect(api.undoSourceImport).toHaveBeenCalledWith("i1");
    expect(importMessage(outcome)).toBe(SOURCE_COPY.offline);
  });

  it.each([
    ["a file of something else", [{ name: "x" }], "unknown", SOURCE_COPY.unknownFile],
    ["a history of only old entries", [{ ...history(1)[0], time: "2020-01-01T00:00:00Z" }], "empty", SOURCE_COPY.empty],
  ])("sends nothing for %s", async (_name, file, kind, message) => {
    const api = { createSourceImport: vi.fn(), addSourceImportItems: vi.fn(), undoSourceImport: vi.fn() };
    const outcome = await importFile(api, file, now);
    expect(outcome.kind).toBe(kind);
    expect(importMessage(outcome)).toBe(message);
    expect(api.createSourceImport).not.toHaveBeenCalled();
  });

  it("sends at most the most recent items up to the cap, counting the rest as skipped", async () => {
    const sent: string[] = [];
    const api: ImportApi = {
      createSourceImport: async () => ({ import: { id: "i1" } }),
      addSourceImportItems: async (_id, { items }) => {
        sent.push(...items.map((item) => item.external_id));
        return { added: items.length, skipped: 0 };
      },
      undoSourceImport: async () => {},
    };
    const file = history(50_002);
    const outcome = await importFile(api, file, now);
    expect(sent).toHaveLength(50_000);
    expect(sent[0]).toContain("video000002");
    expect(outcome).toMatchObject({ added: 50_000, skipped: 2 });
    // fifty thousand entries take a while on a busy machine; the time is no part of what this checks
  }, 30_000);

  it("says a single stretch in the singular", () => {
    expect(importMessage({ kind: "done", importId: "i", source: "maps_timeline", added: 1, skipped: 0 })).toBe("Added 1 stretch in pencil.");
  });
});

describe("weather and phone texts", () => {
  it.each([
    [{ condition: "rain", temp_c: 26.6 }, { condition: "rain", label: "Rain", short: "27° Rain", tag: "Rain · 27 °C" }],
    [{ condition: "Hot", temp_c: 34.6 }, { condition: "hot", label: "Hot", short: "35° Hot", tag: "Hot · 35 °C" }],
    [{ condition: "hail", temp_c: 3.2 }, { condition: null, label: "Weather", short: "3° Weather" }],
  ])("shows the weather %j", (weather, view) => {
    expect(weatherView({ ...weather, at: "2026-03-02T12:00:00Z", credit: "Open-Meteo" })).toMatchObject({ ...view, credit: "Open-Meteo" });
  });

  it.each([
    ["invalid_phone", PHONE_COPY.invalidNumber],
    ["wrong_code", "That code didn't match. Check it, or send a new one."],
    ["phone_not_configured", "Finding by number isn't set up on QUV's side yet."],
    ["rate_limited", "Too many codes for now. Try again later."],
    ["not_found", "Nobody found. They may not use QUV, or may not let people find them."],
    ["sms_down", "The code couldn't be sent. Try again in a minute."],
    [null, "The code couldn't be sent. Try again in a minute."],
  ])("says %j as %j", (code, text) => {
    expect(phoneErrorText(code)).toBe(text);
  });

  it("checks a typed number before it is sent", () => {
    expect(checkPhoneNumber(" 098765 43210 ")).toEqual({ number: "+919876543210" });
    expect(checkPhoneNumber("12345")).toEqual({ refusal: PHONE_COPY.invalidNumber });
  });
});
