// @vitest-environment jsdom
// The demo account as the screens meet it: each screen its seeds fill shows the account's own content, and none
// shows a failure. The seeds are written against the service's records; this is where a seed the screens cannot
// read would show.
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { closeApp, showApp } from "../../app-screen.tsx";
import { registerBuildScreens } from "../../screens.ts";
import { until } from "../../until.ts";
import { seedContext } from "./context.ts";
import { seedDemo } from "./index.ts";

// A Thursday afternoon: the week behind it is full and the evening still to come.
const NOW = Date.parse("2026-03-05T15:30:00Z");

beforeAll(() => registerBuildScreens());
afterEach(closeApp);

const text = () => document.body.textContent ?? "";

describe("the demo account's screens", () => {
  it.each([
    ["/", ["Launch plan review", "Design crew sync", "Ask Priya about the onboarding figures"]],
    ["/areas", ["Work", "Mostly Spring launch", "Learning"]],
    ["/people", ["Lena Ortiz wants to connect", "Design crew · Shared", "Sunday runners"]],
    ["/meetings", ["Design crew sync", "1:1 with Lena", "Send Tom the beta figures"]],
    // The newest captured meeting, today's 1:1: its brief, the item it found and what was said.
    [`/meetings/${seedContext(NOW, "UTC").v7(70, 1)}`, ["Two candidates stand out; both meet", "Send Lena the shortlist", "I can do Thursday afternoon."]],
    ["/areas/insights", ["Your longest focus was 1 h 30 m, on Launch plan review"]],
    ["/areas/insights?view=week", ["Meetings took 34% of your work time", "Create Garden beds", "Hours per project"]],
    // Tom, with the dinner he still owes for.
    [`/people/${seedContext(NOW, "UTC").uuid(3, 2)}`, ["Tom owes you ₹1,400", "Design crew sync"]],
    // Priya, with the week's time together and what it was on; the Work area's page, with its week and projects.
    [`/people/${seedContext(NOW, "UTC").uuid(3, 1)}`, ["Today together30 m", "This week2 h 00 m", "Usually onSpring launch"]],
    [`/page/area/${seedContext(NOW, "UTC").uuid(1, 1)}`, ["Time in it", "This week", "Onboarding redesign", "Launch copy"]],
    // The "review" tag: the blocks its log carries it on, and the decision a moment logged with it.
    [`/tag/${seedContext(NOW, "UTC").uuid(5, 2)}`, ["review", "Review candidates", "Launch copy goes out in two rounds"]],
    ["/settings/rules", ["On duolingo.com → Spanish", "Learned from your edits · used 14 times", "In Figma → Spring launch"]],
    [`/people/shared/${seedContext(NOW, "UTC").uuid(51, 1)}`, ["Design crew", "review the launch together"]],
    ["/admin", ["Accounts", "Stretches a day"]],
    ["/admin/testers", ["Ravi Kumar", "Feedback: 2", "Never seen"]],
    ["/journal", ["Decided the copy goes out in two rounds", "Garden beds are in"]],
    ["/you", ["Up 6:50 AM", "Product designer", "Run twice a week", "Lisbon"]],
  ])("%s shows the account's own content", async (path, expected) => {
    await showApp(path, { now: NOW, setUp: ({ service }) => void seedDemo(service) });
    for (const words of expected) await until(() => expect(text()).toContain(words), 30_000);
    expect(text()).not.toContain("Something went wrong");
    // A whole screen over the seeded service, the first to load its code in the file: slow on a loaded machine.
  }, 90_000);
});
