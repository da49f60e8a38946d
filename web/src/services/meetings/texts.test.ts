import { describe, expect, it } from "vitest";
import { capturedMeeting, meetingAction } from "../../testing/fixtures/records.ts";
import { exportFileName, stillChanging } from "./data.ts";
import { briefLine, calendarState, dueLabel, filterChips, reassignChoices } from "./texts.ts";

type Summary = Parameters<typeof briefLine>[0];
const summary = (overrides: Record<string, unknown>) => capturedMeeting(overrides) as Summary;

describe("meeting texts", () => {
  it.each([
    ["a live meeting, whatever its status", { ended_at: null, brief_status: "ready" }, "Capturing now. The brief comes once it ends."],
    ["a ready brief", { brief_status: "ready", summary: "  Ship it.  " }, "Ship it."],
    ["a ready brief without a summary", { brief_status: "ready", summary: "   " }, "The brief comes in a minute or two."],
    ["an unknown status", { brief_status: "queued" }, "The brief comes in a minute or two."],
    ["a brief that needs consent", { brief_status: "needs_consent" }, "The brief waits until you agree to QUV’s use of AI."],
  ])("the brief line of %s", (_case, overrides, line) => {
    expect(briefLine(summary(overrides))).toBe(line);
  });

  it.each([
    [null, null],
    ["2026-03-01", "today"],
    ["2026-03-03", "today"],
    ["2026-03-04", "by Wed"],
    ["2026-03-06", "by Fri"],
  ])("due %s reads %s on 3 March", (due, label) => {
    expect(dueLabel(due, "2026-03-03")).toBe(label);
  });

  it.each([
    ["loading", "pending", undefined, "checking"],
    ["failed", "error", undefined, "quiet"],
    ["Outlook on", "success", [{ kind: "outlook_calendar", state: "on" }, { kind: "google_calendar", state: "off" }], "connected"],
    ["Google needing attention", "success", [{ kind: "google_calendar", state: "needs_attention" }], "connected"],
    ["Google off", "success", [{ kind: "google_calendar", state: "off" }], "connect"],
    ["no calendar", "success", [{ kind: "spotify", state: "on" }], "quiet"],
  ] as const)("calendar state with %s", (_case, status, connections, state) => {
    expect(calendarState(status, connections)).toBe(state);
  });

  it("offers each person of the meeting once, less the item's owner and people it cannot name", () => {
    const names: Record<string, string> = { a: "Priya", b: "Ravi", c: "Meena" };
    const nameOf = (id: string) => names[id.toLowerCase()];
    expect(reassignChoices(["a", "B", "b", "c", "x"], meetingAction({ owner_name: " priya " }), nameOf)).toEqual([
      { id: "B", name: "Ravi" },
      { id: "c", name: "Meena" },
    ]);
  });

  it.each([
    ['attachment; filename="Weekly sync.md"', "Weekly sync.md"],
    ["attachment; filename*=UTF-8''Gr%C3%BC%C3%9Fe.md", "Grüße.md"],
    ['attachment; filename="../../.bashrc"', ".bashrc"],
    ['attachment; filename=".."', "quv-meeting-m1.md"],
    [null, "quv-meeting-m1.md"],
  ])("export from %s is saved as %s", (disposition, name) => {
    expect(exportFileName(disposition, "m1")).toBe(name);
  });

  it.each([
    ["live", { ended_at: null, brief_status: "ready" }, true],
    ["writing", { brief_status: "writing" }, true],
    ["waiting", { brief_status: "waiting" }, true],
    ["ready", { brief_status: "ready" }, false],
    ["failed", { brief_status: "failed" }, false],
  ])("a %s meeting is fetched again: %s", (_case, overrides, polls) => {
    expect(stillChanging(summary(overrides))).toBe(polls);
  });

  it("offers everyone, then the groups holding someone met, then the people met once each, named", () => {
    const [ana, ravi, mo, stranger] = ["A1", "R1", "M1", "S1"];
    const names: Record<string, string> = { a1: "Ana", r1: "Ravi" };
    const meetings = [{ people_ids: [ana, mo] }, { people_ids: [ravi.toLowerCase(), ana.toLowerCase()] }];
    const groups = [
      { id: "G1", name: "Design", person_ids: [stranger] },
      // Mo has no name to show as a chip, but was met all the same.
      { id: "G2", name: "Runners", person_ids: [mo.toLowerCase()] },
      { id: "G3", name: "Family", person_ids: [stranger, ravi] },
    ];
    expect(filterChips(meetings, groups, (id) => names[id.toLowerCase()])).toEqual([
      { id: "all", name: "Everyone" },
      { id: "g:G2", name: "Runners" },
      { id: "g:G3", name: "Family" },
      { id: "p:A1", name: "Ana" },
      { id: "p:r1", name: "Ravi" },
    ]);
  });
});
