import { describe, expect, it } from "vitest";
import { dispositionFileName, FILE_NAME_MAX_CHARS } from "./file-names.ts";

describe("the file name an answer offers", () => {
  const long = `${"a".repeat(300)}.json`;
  it.each([
    ["a plain name", 'attachment; filename="quv-export-2026-03-02.json"', "quv-export-2026-03-02.json"],
    ["an encoded name", "attachment; filename*=UTF-8''Ma%C3%AFa%20week.csv", "Maïa week.csv"],
    ["a folder is never chosen", 'attachment; filename="../../.bashrc"', ".bashrc"],
    ["control characters are dropped", "attachment; filename*=UTF-8''report%0A%00%1B%7F%C2%85.csv", "report.csv"],
    ["a name of control characters alone is none", "attachment; filename*=UTF-8''%0A%0D", null],
    ["a long name is cut, keeping its extension", `attachment; filename="${long}"`, `${"a".repeat(FILE_NAME_MAX_CHARS - 5)}.json`],
    ["no header", null, null],
    ["a dot alone", 'attachment; filename=".."', null],
  ])("%s", (_name, header, expected) => {
    expect(dispositionFileName(header)).toBe(expected);
  });
});
