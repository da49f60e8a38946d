import { describe, expect, it } from "vitest";
import { withoutDetail } from "./plan-drafting.tsx";

describe("the day page under an open detail", () => {
  it.each([
    ["/today/blocks/0190f3a4-5b6c-7001-8000-000000000001", "/today"],
    ["/timeline/plan/abc", "/timeline"],
    ["/day/2026-03-02/blocks/abc", "/day/2026-03-02"],
    // The review route is the sheet's own way in, and other pages have no detail to close.
    ["/today/plan/review/abc", null],
    ["/today", null],
    ["/plans", null],
  ])("%s gives %s", (path, day) => {
    expect(withoutDetail(path)).toBe(day);
  });
});
