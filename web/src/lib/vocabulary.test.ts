import { describe, expect, it } from "vitest";
import { ApiError, NetworkError } from "../client/errors.ts";
import { appDisplayName, isSystemShell } from "./app-names.ts";
import { categoryOfAreaColor } from "./area-color.ts";
import { alsoText, blockTitle, nameList, titleWithAlso } from "./labels.ts";
import { queryKeys } from "./query-keys.ts";
import { queryStatus } from "./query-status.ts";
import { quvProperty } from "./tokens.ts";
import { areaDescription } from "./vocabulary.ts";

describe("application names", () => {
  it.each([
    ["Code.exe", "VS Code"],
    ["whatsapp.root", "WhatsApp"],
    ["MS-Teams", "Teams"],
    ["\u200eslack\u200f", "Slack"],
    ["acme-desktop", "Acme"],
    ["ledger.root", "Ledger"],
    ["notepad.exe", "Notepad"],
    ["ACME.EXE", "ACME"],
    ["Photoshop.exe", "Photoshop"],
    ["Acme-desktop", "Acme-desktop"],
    ["gnome-terminal", "GNOME Terminal"],
    ["libreoffice", "LibreOffice"],
    ["  ", ""],
  ])("%j shows as %j", (name, expected) => {
    expect(appDisplayName(name)).toBe(expected);
  });

  it.each([
    ["Pixel Launcher", true],
    ["SearchHost.exe", true],
    ["\u2066LockApp.exe\u2069", true],
    ["Dock", true],
    ["Slack", false],
    ["launcher", false],
  ])("%j is a system shell: %s", (name, expected) => {
    expect(isSystemShell(name)).toBe(expected);
  });
});

describe("the category of an area colour", () => {
  it.each([
    ["a default area without a colour", null, "work", "blue"],
    ["a default area with its default colour", "#4d7838", "health", "green"],
    ["a default area with another category's colour", "#A3485E", "work", "rose"],
    ["no colour and no default", null, null, "slate"],
    ["a light edge colour", "#3F6497", null, "blue"],
    ["a dark edge colour", "#dd9f75", "finance", "orange"],
    ["a grey", "#777777", null, "slate"],
    ["a warm grey below the chroma limit", "#8a8378", null, "slate"],
    ["an off-palette blue", "#1E90FF", null, "blue"],
    ["an off-palette red", "#D0243C", null, "rose"],
    ["an off-palette yellow", "#E8C547", null, "amber"],
    ["an off-palette purple", "#9B30FF", null, "plum"],
    ["a text that is no colour", "tomato", null, "slate"],
  ])("%s", (_, color, key, expected) => {
    expect(categoryOfAreaColor(color, key)).toBe(expected);
  });
});

describe("block labels", () => {
  const projects = (id: string) => ({ p1: "Atlas" })[id];

  it("names a block by its title, its project or its type", () => {
    expect(blockTitle({ type: "focus", title: "  Report  ", project_id: "p1" }, projects)).toBe("Report");
    expect(blockTitle({ type: "focus", title: " ", project_id: "p1" }, projects)).toBe("Atlas");
    expect(blockTitle({ type: "meeting", title: null, project_id: "gone" }, projects)).toBe("Meeting");
  });

  it.each([
    ["with Design team", "with design team"],
    ["PR review", "with PR review"],
    ["iOS build", "with iOS build"],
    ["  Team   sync ", "with team sync"],
    ["With Asha", "with asha"],
    ["with ", null],
    ["report", null],
    [null, null],
  ])("also %j reads %j beside the title Report", (also, expected) => {
    expect(alsoText(also, "Report")).toBe(expected);
  });

  it("joins the title and the also text", () => {
    expect(titleWithAlso({ type: "focus", title: "Report", also: "emails" })).toBe("Report · with emails");
    expect(titleWithAlso({ type: "break", also: "break" })).toBe("Break");
  });

  it.each([
    [[], ""],
    [["Asha"], "Asha"],
    [["Asha", "Ravi"], "Asha and Ravi"],
    [["Asha", "Ravi", "Meera"], "Asha, Ravi and Meera"],
  ])("lists %j as %j", (names, expected) => {
    expect(nameList(names)).toBe(expected);
  });
});

describe("small shared words", () => {
  it.each([
    [{ data: { id: 1 } }, "ready"],
    [{ data: null }, "ready"],
    [{ status: "error", error: new NetworkError("timeout") }, "offline"],
    [{ status: "error", error: new ApiError(500, "internal", "Boom.", null) }, "error"],
    [{ status: "pending" }, "loading"],
  ])("query %# is %s", (query, expected) => {
    expect(queryStatus(query)).toBe(expected);
  });

  it("builds query keys the account-change table can match by prefix", () => {
    expect(queryKeys.day("2026-01-05", "Asia/Kolkata")).toEqual(["day", "2026-01-05", "Asia/Kolkata"]);
    expect(queryKeys.pendingLogs().slice(0, queryKeys.logs().length)).toEqual(queryKeys.logs());
    expect(queryKeys.areas()).toEqual(["catalog", "areas"]);
  });

  it("names custom properties and describes areas", () => {
    expect(quvProperty("color", "surfaceRaised")).toBe("--quv-color-surface-raised");
    expect(quvProperty("category", "blue", "tile")).toBe("--quv-category-blue-tile");
    expect(areaDescription("knowledge")).toBe("What you read, learn and ask AI about.");
    expect(areaDescription("garden")).toBe("Your own area.");
    expect(areaDescription("constructor")).toBe("Your own area.");
  });
});
