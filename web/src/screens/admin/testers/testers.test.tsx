// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { CoreStack } from "../../../testing/core-stack.ts";
import { testerRecord } from "../../../testing/fixtures/records.ts";
import { mountWithCore, typeInto, unmountWithCore } from "../../../testing/mounted.tsx";
import { until as waitFor } from "../../../testing/until.ts";
import { TestersSection } from "./index.tsx";
import { localInstant } from "./parts.tsx";
import { Issues } from "./tester-page.tsx";
import { useAppCore } from "../../../core/context.tsx";
import { ToastRegion } from "../../../kit/toast-region.tsx";

afterEach(() => unmountWithCore());

const ID = "0190f3a4-5b6c-7d8e-9f01-000000000001";
const tester = (fields: Record<string, unknown> = {}) => testerRecord({ id: ID, ok_to_contact: true, feedback_count: 2, ...fields });
const full = (fields: Record<string, unknown> = {}) => tester({ notes: [], feedback: [], ...fields });

const text = () => document.body.textContent ?? "";
const button = (label: string) =>
  [...document.querySelectorAll("button")].find((entry) => entry.textContent?.trim() === label || entry.getAttribute("aria-label") === label) as HTMLButtonElement;
const labelled = (label: string) =>
  [...document.querySelectorAll("label")].find((entry) => entry.textContent?.startsWith(label))?.querySelector("input") as HTMLInputElement;

async function mount(script: (stack: CoreStack) => void) {
  return mountWithCore(<TestersSection />, {}, script);
}

describe("the testers section", { timeout: 30_000 }, () => {
  it("adds a tester by the e-mail of their account and opens them; checks the form before sending", async () => {
    const stack = await mount((made) => {
      made.service.on("testers", () => ({ json: { testers: [] } }));
      made.service.on("addTester", (request) => ({ status: 201, json: { tester: tester(request.body as Record<string, unknown>) } }));
      made.service.on("tester", () => ({ json: { tester: full() } }));
    });
    await waitFor(() => expect(text()).toContain("No testers yet"));
    await act(async () => button("Add tester").click());
    await typeInto(labelled("Email of their QUV account"), "ada@example");
    await act(async () => button("Add").click());
    expect(text()).toContain("That isn't an email address.");
    await typeInto(labelled("Email of their QUV account"), " Ada@Example.com");
    await typeInto(labelled("Cohort"), "Private beta 1");
    await act(async () => button("Web").click());
    await act(async () => button("Windows").click());
    await act(async () => button("Add").click());
    await waitFor(() => expect(document.querySelector("h2.quv-title")?.textContent).toBe("ada@example.com"));
    const body = stack.service.requestsOf("addTester")[0]!.body as Record<string, unknown>;
    expect(body).toMatchObject({ email: "ada@example.com", cohort: "Private beta 1", platforms: ["windows", "web"], started_on: null });
    expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toEqual(["Tester added"]);
  });

  it("links issues, refusing what is not an issue number, and ends testing after asking", async () => {
    const stack = await mount((made) => {
      // The tester is already gone from the service: once asked to end her, it no longer lists her either, so the
      // list may be read again at any moment without bringing her back.
      let gone = false;
      made.service.on("testers", () => ({ json: { testers: gone ? [] : [tester()] } }));
      made.service.on("tester", () => ({ json: { tester: full() } }));
      made.service.on("linkTesterIssue", (request) => ({ json: { issue_numbers: [(request.body as { number: number }).number] } }));
      made.service.on("removeTester", () => {
        gone = true;
        return { status: 404, json: { error: "not_found", message: "Gone." } };
      });
    });
    await waitFor(() => expect(text()).toContain("Feedback: 2"));
    expect(text()).toContain("OK to contact");
    await act(async () => (document.querySelector(".testers-list__item") as HTMLButtonElement).click());
    await waitFor(() => expect(text()).toContain("No issues linked."));
    const field = document.querySelector('input[aria-label="Issue number"]') as HTMLInputElement;
    await typeInto(field, "12345678");
    await act(async () => button("Link").click());
    expect(text()).toContain("An issue number, like 120.");
    await typeInto(field, "#120");
    await act(async () => button("Link").click());
    await waitFor(() => expect(button("Unlink issue 120")).toBeDefined());
    expect(stack.service.requestsOf("linkTesterIssue").map((request) => request.body)).toEqual([{ number: 120 }]);

    await act(async () => button("End testing").click());
    expect(text()).toContain("End ada@example.com's testing?");
    await act(async () => [...document.querySelectorAll('[role="group"] button')].find((entry) => entry.textContent === "End testing")!.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    // A tester already gone counts as ended.
    // The list shows at once; the ended tester leaves it when it is read again.
    await waitFor(() => {
      expect(text()).toContain("Add tester");
      expect(text()).not.toContain("Feedback: 2");
    });
    expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toEqual(["ada@example.com is no longer a tester"]);
  });

  it("says when the list needs an admin account, without trying again", async () => {
    const stack = await mount((made) => made.service.on("testers", () => ({ status: 403, json: { error: "forbidden", message: "No." } })));
    await waitFor(() => expect(text()).toContain("This needs an admin account."));
    expect(stack.service.requestsOf("testers")).toHaveLength(1);
  });
});

describe("a note's local time", () => {
  it.each([
    ["2026-03-05T09:30", Date.parse("2026-03-05T04:00:00.000Z")],
    ["2026-02-30T09:30", null],
    ["2026-03-05T24:00", null],
    ["2026-03-05 09:30", null],
  ])("%s", (value, instant) => {
    expect(localInstant(value, "Asia/Kolkata")).toBe(instant);
  });
});

describe("a tester's issue numbers", () => {
  const issues = () => [...document.querySelectorAll(".testers-chips li")];

  it("without a tracker in the build are plain numbers, not links", async () => {
    await mountWithCore(<Issues tester={full({ issue_numbers: [120] })} tracker={null} />);
    expect(issues()[0]!.querySelector("a")).toBeNull();
    expect(issues()[0]!.textContent).toContain("#120");
  });

  it("with a tracker open its page, and say so when the desktop refuses it", async () => {
    const stack = await mountWithCore(
      <>
        <Issues tester={full({ issue_numbers: [120] })} tracker="https://api.quv.example/issues/" />
        <ToastRegionOfCore />
      </>,
      {},
      (made) => made.host.fail("open_external", { kind: "refused", message: "QUV opens only its own and its partners' pages.", status: null, code: null }),
    );
    const link = issues()[0]!.querySelector("a")!;
    expect(link.getAttribute("href")).toBe("https://api.quv.example/issues/120");
    await act(async () => link.click());
    await waitFor(() => expect(document.querySelector(".toasts")?.textContent).toContain("Couldn't open that page. QUV opens only its own and its partners' pages."));
    expect(stack.host.callsOf("open_external").map((call) => call.args)).toEqual([{ url: "https://api.quv.example/issues/120" }]);
  });
});

function ToastRegionOfCore() {
  return <ToastRegion toasts={useAppCore().toasts} />;
}
