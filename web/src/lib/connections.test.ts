import { describe, expect, it } from "vitest";
import { connectionCatalogue, connectionEntry, connectionNames, type ConnectionEntry, type ConnectionKey } from "./connections.ts";

const entries = Object.entries(connectionCatalogue) as [string, ConnectionEntry][];

describe("the connection catalogue", () => {
  it("describes every connection, in order", () => {
    expect(entries.map(([key]) => key)).toEqual([
      "calendar", "notifications", "usage", "activity", "assistants", "health", "places", "calls",
      "outlook", "clickup", "github", "linear", "jira", "notion", "claude", "chatgpt",
    ]);
    for (const [, entry] of entries) {
      expect(entry.reads.items.length).toBeGreaterThan(0);
      expect(entry.never.items.length).toBeGreaterThan(0);
      expect(entry.needs.length).toBeGreaterThan(0);
    }
  });

  it.each([
    ["notifications", "QUV sends", "QUV never"],
    ["assistants", "They can", "They never get"],
    ["claude", "Claude can", "Claude never gets"],
    ["chatgpt", "ChatGPT can", "ChatGPT never gets"],
  ])("%s has its own labels", (key, readsLabel, neverLabel) => {
    const entry = connectionEntry(key)!;
    expect([entry.reads.label, entry.never.label]).toEqual([readsLabel, neverLabel]);
  });

  it("labels the other lists plainly", () => {
    const own = new Set(["notifications", "assistants", "claude", "chatgpt"]);
    for (const [key, entry] of entries.filter(([key]) => !own.has(key))) {
      expect([key, entry.reads.label, entry.never.label]).toEqual([key, "QUV reads", "QUV never reads"]);
    }
    expect(connectionCatalogue.calendar.writes).toEqual({
      label: "QUV writes",
      items: ["Your plans, to its own “QUV plans” calendar; your other calendars never change"],
    });
  });

  it("reads exactly the two calendar items, nothing about joining calls", () => {
    expect(connectionCatalogue.calendar.reads.items).toEqual([
      "Each event’s title and time",
      "Who’s invited, and whether you’re going",
    ]);
  });

  it("names connections inside running text by their list names", () => {
    const listNames = Object.fromEntries(entries.filter(([, entry]) => entry.listName !== entry.name).map(([key, entry]) => [key, entry.listName]));
    expect(listNames).toEqual({
      usage: "app usage",
      activity: "apps on this computer",
      assistants: "other AI assistants",
      calls: "calls",
    });
  });

  it.each<[ConnectionKey[], string]>([
    [[], ""],
    [["usage"], "app usage"],
    [["calls", "github"], "calls and GitHub"],
    [["activity", "places", "assistants"], "apps on this computer, Places and other AI assistants"],
  ])("joins %j inside a sentence by their list names", (keys, expected) => {
    expect(connectionNames(keys)).toBe(expected);
  });

  it("fills each assistant's texts with its own name and example", () => {
    expect(connectionCatalogue.chatgpt.adds).toBe(
      "Ask ChatGPT about your time, like “What did I work on yesterday?”, and it answers from your QUV day.",
    );
    expect(connectionCatalogue.claude.needs).toEqual([
      ["Claude", "Any plan; on Team and Enterprise, an Owner adds it"],
      ["Sign-in", "Your QUV account, with Google"],
    ]);
  });

  it("carries the optional texts only where they are given", () => {
    const pick = (field: "unavailable" | "turnedOn" | "attentionSpoken") =>
      Object.fromEntries(entries.filter(([, entry]) => entry[field] !== undefined).map(([key, entry]) => [key, entry[field]]));
    expect(pick("unavailable")).toEqual({
      calendar: "Not set up",
      usage: "Not on iPhone",
      places: "Set up on your phone",
      calls: "Android only",
    });
    expect(pick("turnedOn")).toEqual({
      notifications: "Notifications on. Checks can come as notifications.",
      usage: "App usage on. Phone time will show on your day.",
    });
    expect(pick("attentionSpoken")).toEqual({ calls: "stopped, the phone permission is off" });
    const deletes = entries.filter(([, entry]) => entry.deletes === "The names it gave your stretches go. Your own logs stay.");
    expect(deletes.map(([key]) => key)).toEqual(["clickup", "github", "linear", "jira", "notion"]);
  });

  it("knows no other connection", () => {
    expect(connectionEntry("spotify")).toBeNull();
    expect(connectionEntry("toString")).toBeNull();
  });
});
