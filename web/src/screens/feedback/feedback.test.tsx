// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { testerRecord } from "../../testing/fixtures/records.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { cacheTold, until as waitFor } from "../../testing/until.ts";

// Screens load on first use; a busy machine takes its time.

beforeAll(() => registerBuildScreens());
afterEach(() => closeApp());

let stack: CoreStack | null = null;

async function render(path: string, isTester: boolean) {
  stack = await showApp(path, {
    now: Date.parse("2026-03-05T12:00:00.000Z"),
    setUp: (made) => {
      made.service.on("myTester", () => ({ json: { tester: isTester ? testerRecord() : null } }));
      made.service.on("myTesterFeedback", () => ({
        json: {
          feedback: [],
          recordings: [{ id: "0190f3a4-5b6c-7d8e-9f01-000000000009", recorded_at: "2026-03-05T10:00:00.000Z", duration_ms: 7000, status: "needs_consent", error: null }],
        },
      }));
    },
  });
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
    await cacheTold();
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
