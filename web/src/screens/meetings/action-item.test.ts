import { describe, expect, it } from "vitest";
import { initialsOf as deskInitials } from "../../lib/labels.ts";
import { initials } from "./action-item.tsx";

describe("the faces of meetings", () => {
  // The page takes the first and last word, the desk the first two words, or two letters of a lone word.
  it.each([
    ["Ana Maria Ruiz", "AR", "AM"],
    ["  ravi  ", "R", "RA"],
    ["Mo", "M", "MO"],
    ["", "?", "?"],
  ])("%j shows %s on the page and %s on the desk", (name, page, desk) => {
    expect(initials(name)).toBe(page);
    expect(deskInitials(name)).toBe(desk);
  });
});
