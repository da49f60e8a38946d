// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { createMemoryHistory } from "@tanstack/react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { QuvApp } from "../../shell/app.tsx";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { registerBuildScreens } from "../../testing/screens.ts";

// Screens load on first use; a busy machine takes its time.
const waitFor = <T,>(check: () => T | Promise<T>) => vi.waitFor(check, { timeout: 10_000 });

beforeAll(() => registerBuildScreens());

let stack: CoreStack | null = null;
let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  stack?.dispose();
  stack = null;
  document.body.innerHTML = "";
});

const tester = {
  id: "0190f3a4-5b6c-7d8e-9f01-000000000001",
  name: "Ada",
  email: "ada@example.com",
  cohort: "Private beta 1",
  platforms: ["windows"],
  invited_on: "2026-03-01",
  started_on: null,
  ok_to_contact: false,
  contact_changed_at: null,
  feedback_count: 0,
  last_seen_at: null,
  issue_numbers: [],
};

async function render(path: string, isTester: boolean) {
  stack = createCoreStack();
  stack.service.on("myTester", () => ({ json: { tester: isTester ? tester : null } }));
  stack.service.on("myTesterFeedback", () => ({
    json: {
      feedback: [],
      recordings: [{ id: "0190f3a4-5b6c-7d8e-9f01-000000000009", recorded_at: "2026-03-05T10:00:00.000Z", duration_ms: 7000, status: "needs_consent", error: null }],
    },
  }));
  const history = createMemoryHistory({ initialEntries: [path] });
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root!.render(<QuvApp core={stack!.core} history={history} />));
}

const text = () => document.body.textContent ?? "";

async function type(area: HTMLTextAreaElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  await act(async () => {
    setter.call(area, value);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("the feedback screen", { timeout: 30_000 }, () => {
  it("sends with the screen the tester came from, counts near the limit, and lists what was sent", async () => {
    await render("/feedback?from=%2Fday%2F2026-03-05%2Fblocks%2F0190f3a4-5b6c-7d8e-9f01-23456789abcd", true);
    const area = await waitFor(() => (document.querySelector('textarea[aria-label="Your feedback"]') as HTMLTextAreaElement) ?? Promise.reject(new Error("no form")));
    await waitFor(() => expect(text()).toContain("Waiting for your OK to use AI (You → Account). It's written down then."));
    expect(text()).toContain("0:07");
    await type(area, "x".repeat(3600));
    expect(text()).toContain("3,600 / 4,000");
    stack!.service.on("sendTesterFeedback", (request) => {
      const body = request.body as { id: string; body: string };
      return { status: 201, json: { feedback: { id: body.id, body: body.body, said: false, created_at: "2026-03-05T10:00:00.000Z" } } };
    });
    await type(area, "The tray froze.");
    await act(async () => area.form!.requestSubmit());
    await waitFor(() => expect(text()).toContain("Sent. Thank you."));
    expect(area.value).toBe("");
    expect(stack!.service.requestsOf("sendTesterFeedback").map((request) => (request.body as { screen: string }).screen)).toEqual(["/day/blocks"]);
    expect(text()).toContain("The tray froze.");
  });

  it("tells someone who is not testing so", async () => {
    await render("/feedback", false);
    await waitFor(() => expect(text()).toContain("This account isn't testing QUV."));
    expect(document.querySelector('textarea[aria-label="Your feedback"]')).toBeNull();
  });
});
