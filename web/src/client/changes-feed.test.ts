import { describe, expect, it, vi } from "vitest";
import { changesAnswer } from "../testing/fixtures/records.ts";
import { createChangesFeed, createMemoryCursorStore, STUCK_CURSOR_MESSAGE, type CursorStore } from "./changes-feed.ts";
import { compareCursors } from "./cursor.ts";
import { readLiveMessage } from "./live-messages.ts";
import type { ChangesAnswer } from "./schemas/timeline.ts";

type Page = { cursor: string; has_more?: boolean };

/** A changes method answering the given pages in turn; each call can be held open. */
function scriptedChanges(...pages: (Page | Error)[]) {
  const asked: { since?: string; limit?: number }[] = [];
  const held: (() => void)[] = [];
  let holding = false;
  const changes = vi.fn(async (query: { since?: string; limit?: number } = {}) => {
    asked.push(query);
    if (holding) await new Promise<void>((resolve) => held.push(resolve));
    const page = pages.shift() ?? { cursor: query.since ?? "0" };
    if (page instanceof Error) throw page;
    return changesAnswer({ cursor: page.cursor, has_more: page.has_more ?? false }) as ChangesAnswer;
  });
  return {
    api: { changes },
    asked,
    hold: () => (holding = true),
    release: () => {
      holding = false;
      held.splice(0).forEach((resolve) => resolve());
    },
  };
}

function recordingStore(initial: Record<string, string> = {}) {
  const store = createMemoryCursorStore();
  const writes: string[] = [];
  for (const [key, value] of Object.entries(initial)) void store.set(key, value);
  const recording: CursorStore = {
    get: store.get,
    set: async (key, value) => {
      writes.push(value);
      await store.set(key, value);
    },
    delete: store.delete,
  };
  return { store: recording, writes, raw: store };
}

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

describe("cursors", () => {
  it.each([
    ["0099", "100", -1],
    ["9", "10", -1],
    ["0", "000", 0],
    ["10", "9", 1],
    // one apart past 2^53, where numbers would call them equal
    ["9007199254740993", "9007199254740992", 1],
    ["9223372036854775807", "9223372036854775806", 1],
  ])("compares %s with %s as %i", (a, b, sign) => {
    expect(Math.sign(compareCursors(a, b))).toBe(sign);
  });
});

describe("a run of the feed", () => {
  it("asks page after page from the cursor, applying each before the cursor moves past it", async () => {
    const { api, asked } = scriptedChanges({ cursor: "600", has_more: true }, { cursor: "700" });
    const { store, raw } = recordingStore({ "quv.changes.cursor": "100" });
    const seenAtApply: (string | null)[] = [];
    const feed = createChangesFeed({ api, store, apply: async () => void seenAtApply.push(await raw.get("quv.changes.cursor")) });
    await expect(feed.pull()).resolves.toEqual({ pages: 2, cursor: "700" });
    expect(asked).toEqual([
      { since: "100", limit: 500 },
      { since: "600", limit: 500 },
    ]);
    expect(seenAtApply).toEqual(["100", "600"]);
    await expect(feed.cursor()).resolves.toBe("700");
  });

  it("fails on a page that reports more rows without moving its cursor, keeping what was applied", async () => {
    const { api } = scriptedChanges({ cursor: "9007199254740993", has_more: true }, { cursor: "9007199254740993", has_more: true });
    const apply = vi.fn();
    const feed = createChangesFeed({ api, store: createMemoryCursorStore(), apply });
    await expect(feed.pull()).rejects.toThrow(STUCK_CURSOR_MESSAGE);
    expect(apply).toHaveBeenCalledTimes(2);
    await expect(feed.cursor()).resolves.toBe("9007199254740993");
  });

  it.each([
    ["the same cursor", "500"],
    ["a smaller cursor", "499"],
    ["a smaller cursor of more digits once zeros are stripped", "0000000000000499"],
  ])("never stores %s", async (_name, cursor) => {
    const { api } = scriptedChanges({ cursor });
    const { store, writes } = recordingStore({ "quv.changes.cursor": "500" });
    const feed = createChangesFeed({ api, store, apply: () => {} });
    await feed.pull();
    expect(writes).toEqual([]);
    await expect(feed.cursor()).resolves.toBe("500");
  });

  it("keeps the cursor past 2^53 exact", async () => {
    const { api, asked } = scriptedChanges({ cursor: "9007199254740995", has_more: true }, { cursor: "9007199254740997" });
    const feed = createChangesFeed({ api, store: createMemoryCursorStore(), apply: () => {} });
    await feed.adoptCursor("9007199254740993");
    await feed.pull();
    expect(asked.map((query) => query.since)).toEqual(["9007199254740993", "9007199254740995"]);
    await expect(feed.cursor()).resolves.toBe("9007199254740997");
  });

  it("starts again from the last stored cursor after a failing page", async () => {
    const { api, asked } = scriptedChanges({ cursor: "20", has_more: true }, new Error("offline"), { cursor: "30" });
    const feed = createChangesFeed({ api, store: createMemoryCursorStore(), apply: () => {} });
    await expect(feed.pull()).rejects.toThrow("offline");
    await feed.pull();
    expect(asked.map((query) => query.since)).toEqual(["0", "20", "20"]);
  });

  it.each([
    ["a value that is no cursor", "abc"],
    ["a cursor beyond the signed 64-bit range", "9223372036854775808"],
  ])("reads %s in the store as 0", async (_name, stored) => {
    const feed = createChangesFeed({ api: scriptedChanges().api, store: recordingStore({ "quv.changes.cursor": stored }).store, apply: () => {} });
    await expect(feed.cursor()).resolves.toBe("0");
  });
});

describe("pulls, notifications and adoption", () => {
  it("collapses pulls asked during a run into one more run", async () => {
    const { api, hold, release } = scriptedChanges({ cursor: "1" }, { cursor: "2" }, { cursor: "3" });
    const feed = createChangesFeed({ api, store: createMemoryCursorStore(), apply: () => {} });
    hold();
    const first = feed.pull();
    await flush();
    const later = [feed.pull(), feed.pull(), feed.pull()];
    release();
    await flush();
    release();
    const results = await Promise.all([first, ...later]);
    expect(api.changes).toHaveBeenCalledTimes(2);
    expect(new Set(results.map((result) => result.cursor))).toEqual(new Set(["2"]));
  });

  it("pulls on a notified cursor only when it is ahead, and reports a failure", async () => {
    const { api } = scriptedChanges(new Error("offline"));
    const onError = vi.fn();
    const feed = createChangesFeed({ api, store: recordingStore({ "quv.changes.cursor": "0100" }).store, apply: () => {}, onError });
    feed.notify("100");
    feed.notify("99");
    feed.notify("not a cursor");
    feed.notify(101);
    await flush();
    expect(api.changes).not.toHaveBeenCalled();
    feed.notify("101");
    await vi.waitFor(() => expect(onError).toHaveBeenCalledWith(new Error("offline")));
  });

  it("adopts only a greater cursor, after the run in flight", async () => {
    const { api, hold, release } = scriptedChanges({ cursor: "50" });
    const feed = createChangesFeed({ api, store: createMemoryCursorStore(), apply: () => {} });
    await expect(feed.adoptCursor("-1")).rejects.toEqual(new TypeError("not a cursor"));
    hold();
    const pulling = feed.pull();
    await flush();
    const adopting = feed.adoptCursor("40");
    release();
    await Promise.all([pulling, adopting]);
    await expect(feed.cursor()).resolves.toBe("50");
    await feed.adoptCursor("60");
    await expect(feed.cursor()).resolves.toBe("60");
  });

  it("forgets the cursor on reset, after the run in flight, even a failing one", async () => {
    const { api, hold, release } = scriptedChanges(new Error("offline"));
    const { store, raw } = recordingStore({ "quv.changes.cursor": "77" });
    const feed = createChangesFeed({ api, store, apply: () => {} });
    hold();
    const pulling = feed.pull().catch(() => "failed");
    await flush();
    const resetting = feed.reset();
    release();
    await expect(pulling).resolves.toBe("failed");
    await resetting;
    await expect(raw.get("quv.changes.cursor")).resolves.toBeNull();
    await expect(feed.cursor()).resolves.toBe("0");
  });
});

describe("live messages", () => {
  const nudgeMessage = {
    type: "nudge",
    nudge: {
      id: "6f1c2a3b-4d5e-4f60-9a1b-000000000001",
      rule_key: "N-gap",
      block_id: null,
      title: "A gap",
      body: "What were you doing?",
      actions: [],
      status: "sent",
      created_at: "2026-03-02T10:00:00Z",
      expires_at: "2026-03-02T11:00:00Z",
    },
  };

  it.each([
    ["hello", { type: "hello", server_time: "2026-03-02T10:00:00.000Z" }],
    ["a timeline change", { type: "timeline_changed", from: "2026-03-02T09:00:00Z", to: "2026-03-02T10:00:00Z", cursor: "9223372036854775807" }],
    ["a log that moved on", { type: "voice_parsed", voice_log_id: "0190f3a4-5b6c-7d8e-af01-23456789abce", status: "applied" }],
    ["a nudge", nudgeMessage],
    ["people changed", { type: "people_changed" }],
  ])("reads %s", (_name, message) => {
    expect(readLiveMessage(JSON.stringify(message))).toMatchObject(message);
  });

  it.each([
    ["text that is not JSON", "{type"],
    ["another type", { type: "party" }],
    ["a nudge without its nudge", { type: "nudge" }],
    ["a nudge of a rule it does not know", { ...nudgeMessage, nudge: { ...nudgeMessage.nudge, rule_key: "N-party" } }],
    ["a timeline change past the cursor range", { type: "timeline_changed", from: "2026-03-02T09:00:00Z", to: "2026-03-02T10:00:00Z", cursor: "9223372036854775808" }],
    ["a log status it does not know", { type: "voice_parsed", voice_log_id: "0190f3a4-5b6c-7d8e-af01-23456789abce", status: "pondering" }],
    ["an account change of another part", { type: "account_changed", what: "everything" }],
    ["no object at all", null],
  ])("drops %s", (_name, message) => {
    expect(readLiveMessage(typeof message === "string" ? message : JSON.stringify(message))).toBeNull();
  });
});
