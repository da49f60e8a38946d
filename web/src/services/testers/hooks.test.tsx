// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { CoreStack } from "../../testing/core-stack.ts";
import { testerRecord } from "../../testing/fixtures/records.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import { useContact, useMyTester, useSendFeedback } from "./hooks.ts";
import { until as waitFor } from "../../testing/until.ts";

// Screens load on first use; a busy machine takes its time.

afterEach(() => unmountWithCore());

const tester = (fields: Record<string, unknown> = {}) => testerRecord({ name: "Ada", platforms: ["windows"], ...fields });

let hooks: { contact: ReturnType<typeof useContact>; send: ReturnType<typeof useSendFeedback>; tester: ReturnType<typeof useMyTester> } | null = null;
function Probe() {
  hooks = { contact: useContact(), send: useSendFeedback(), tester: useMyTester() };
  return null;
}

async function mount(script: (stack: CoreStack) => void) {
  const stack = await mountWithCore(<Probe />, {}, (made) => {
    made.service.on("myTester", () => ({ json: { tester: tester() } }));
    script(made);
  });
  await waitFor(() => expect(hooks?.tester.tester).not.toBeNull());
  return stack;
}

describe("the contact choice", { timeout: 30_000 }, () => {
  it.each([
    [[true, false, true], true],
    [[true, false], false],
  ])("choosing %j quickly ends with the service holding %s", async (choices, last) => {
    let held = false;
    const stack = await mount((made) =>
      made.service.on("setTesterContact", (request) => {
        held = (request.body as { ok_to_contact: boolean }).ok_to_contact;
        return { json: { tester: tester({ ok_to_contact: held }) }, delayMs: 5 };
      }),
    );
    await act(async () => {
      const [first, ...rest] = choices.map((choice) => hooks!.contact.set(choice));
      await Promise.all([first, ...rest]);
    });
    await waitFor(() => expect(hooks!.contact.saving).toBe(false));
    expect(held).toBe(last);
    expect(hooks!.tester.tester?.ok_to_contact).toBe(last);
    expect(stack.service.requestsOf("setTesterContact").length).toBeGreaterThanOrEqual(1);
  });

  it("puts the last confirmed choice back when a change fails", async () => {
    const stack = await mount((made) => made.service.answer("setTesterContact", { status: 500, json: { error: "internal", message: "Down." } }));
    await act(async () => hooks!.contact.set(true));
    expect(hooks!.tester.tester?.ok_to_contact).toBe(false);
    expect(stack.core.toasts.getState().toasts.map((toast) => toast.text)).toEqual(["Couldn't save that. It's back as it was."]);
  });
});

describe("sending feedback", { timeout: 30_000 }, () => {
  it("sends exactly 4000 characters, refuses 4001 before any request, and keeps one id across retries of a text", async () => {
    const stack = await mount((made) => {
      made.service.answer("sendTesterFeedback", { status: 429, json: { error: "rate_limited", message: "Slow down." } });
      made.service.on("sendTesterFeedback", (request) => {
        const body = request.body as { id: string; body: string };
        return { status: 201, json: { feedback: { id: body.id, body: body.body, said: false, created_at: "2026-03-05T10:00:00.000Z" } } };
      });
    });
    const send = (text: string) => act(async () => hooks!.send.send(text, "/day/blocks"));
    expect(await send("x".repeat(4001))).toEqual({ ok: false, message: "That's over 4,000 characters. Shorten it a little." });
    expect(await send("   ")).toEqual({ ok: false, message: "Write something first." });
    expect(stack.service.requestsOf("sendTesterFeedback")).toEqual([]);
    expect(await send("The tray froze.")).toEqual({ ok: false, message: "That's a lot of feedback this hour. Your words are kept here; try again later." });
    expect(await send("The tray froze.")).toMatchObject({ ok: true });
    expect(await send("x".repeat(4000))).toMatchObject({ ok: true });
    const bodies = stack.service.requestsOf("sendTesterFeedback").map((request) => request.body as { id: string; screen: string });
    expect(bodies[0]!.id).toBe(bodies[1]!.id);
    expect(bodies[2]!.id).not.toBe(bodies[1]!.id);
    expect(bodies[0]!.screen).toBe("/day/blocks");
  });

  it("forgets the tester record when the service no longer has one", async () => {
    await mount((made) => made.service.answer("sendTesterFeedback", { status: 404, json: { error: "not_found", message: "No." } }));
    await act(async () => hooks!.send.send("Hello"));
    expect(hooks!.tester.tester).toBeNull();
  });
});
