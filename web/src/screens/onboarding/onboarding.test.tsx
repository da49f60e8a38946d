// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { registerBuildScreens } from "../../testing/screens.ts";
import { QuvApp } from "../../shell/app.tsx";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { codeDigits, signInErrorText } from "./sign-in.ts";
import { PENDING_EMAIL_KEY } from "../../core/onboarding.ts";
import { until as waitFor } from "../../testing/until.ts";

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

const text = () => document.body.textContent ?? "";
const button = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent === label) as HTMLButtonElement | undefined;

async function render(path: string): Promise<RouterHistory> {
  const history = createMemoryHistory({ initialEntries: [path] });
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root!.render(<QuvApp core={stack!.core} history={history} />));
  return history;
}

async function signedOutAt(path = "/sign-in", stores?: Record<string, Record<string, unknown>>) {
  stack = createCoreStack({ signedOut: true, host: { stores: stores ?? {} } });
  return render(path);
}

/** Types into a React-controlled field as a user does. */
async function type(field: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  await act(async () => {
    setter.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

const codeField = () => document.getElementById("sign-in-code") as HTMLInputElement;
const emailField = () => document.getElementById("sign-in-email") as HTMLInputElement;
const verifications = () => stack!.service.requestsOf("verifyCode").map((request) => (request.body as { code: string }).code);

async function toCodeForm(address = "ada@example.com") {
  // This window offers no Google sign-in, so the e-mail form shows at once.
  await waitFor(() => expect(emailField()).not.toBeNull());
  await type(emailField(), `  ${address} `);
  await act(async () => button("Send code")!.click());
  await waitFor(() => expect(codeField()).not.toBeNull());
}

describe("sign-in with a mailed code", { timeout: 30_000 }, () => {
  it("keeps only the digits of what is pasted and signs in when six are there", async () => {
    const history = await signedOutAt();
    await toCodeForm();
    expect(text()).toContain("We sent a 6-digit code to ada@example.com.");
    expect(stack!.host.stores.get("ui-prefs.json")?.get("quv.signin.email")).toBe("ada@example.com");
    await type(codeField(), "12-34");
    expect(codeField().value).toBe("1234");
    expect(verifications()).toEqual([]);
    await type(codeField(), "12 34 567");
    await waitFor(() => expect(history.location.pathname).toBe("/today"));
    expect(verifications()).toEqual(["123456"]);
    expect(stack!.core.api.session.state).toBe("signed_in");
    expect(stack!.host.stores.get("ui-prefs.json")?.has("quv.signin.email")).toBe(false);
    await waitFor(() => expect(stack!.service.requestsOf("updateMe")).toHaveLength(1));
  });

  it("does not send the same wrong code twice in a row unless it changes or Enter is pressed", async () => {
    await signedOutAt();
    await toCodeForm();
    await type(codeField(), "000000");
    await waitFor(() => expect(text()).toContain(signInErrorText.invalid_code));
    await type(codeField(), "00000");
    await type(codeField(), "000000");
    expect(verifications()).toEqual(["000000"]);
    await act(async () => codeField().form!.requestSubmit());
    await waitFor(() => expect(verifications()).toEqual(["000000", "000000"]));
    // A code typed while the last one is still being checked waits for Enter; this one comes after the answer.
    await waitFor(() => expect([...document.querySelectorAll('[role="status"]')].map((status) => status.textContent)).not.toContain("Signing in…"));
    await type(codeField(), "000001");
    await waitFor(() => expect(verifications()).toEqual(["000000", "000000", "000001"]));
  });

  it.each([
    ["a wrong code", { status: 401, json: { error: "invalid_code", message: "No." } }, "invalid_code"],
    ["an expired link", { status: 400, json: { error: "invalid_link", message: "No." } }, "invalid_code"],
    ["too many tries", { status: 429, json: { error: "rate_limited", message: "Slow down." } }, "rate_limited"],
    ["a server error", { status: 503, json: { error: "unavailable", message: "Down." } }, "offline"],
    ["a dropped connection", { drop: true }, "offline"],
    ["anything else", { status: 400, json: { error: "bad_email", message: "No." } }, "failed"],
  ] as const)("%s shows its text and keeps the address", async (_name, answer, kind) => {
    await signedOutAt();
    await toCodeForm();
    stack!.service.answer("verifyCode", answer as never);
    await type(codeField(), "123456");
    await waitFor(() => expect(document.querySelector('[role="alert"]')?.textContent).toBe(signInErrorText[kind]));
    expect(stack!.host.stores.get("ui-prefs.json")?.get("quv.signin.email")).toBe("ada@example.com");
  });

  it("a request that fails shows why under the form; a blank address only takes focus", async () => {
    await signedOutAt();
    await waitFor(() => expect(emailField()).not.toBeNull());
    await act(async () => button("Send code")!.click());
    expect(document.activeElement).toBe(emailField());
    expect(stack!.service.requestsOf("requestMagicLink")).toEqual([]);
    stack!.service.answer("requestMagicLink", { status: 429, json: { error: "rate_limited", message: "Slow down." } });
    await type(emailField(), "ada@example.com");
    await act(async () => button("Send code")!.click());
    await waitFor(() => expect(document.querySelector('[role="alert"]')?.textContent).toBe(signInErrorText.rate_limited));
  });

  it("the code form comes back for the same address after the window reopens, and a new code resets the hint", async () => {
    stack = createCoreStack({ signedOut: true, host: { stores: { "ui-prefs.json": { "quv.signin.email": "ada@example.com" } } } });
    await render("/sign-in");
    await waitFor(() => expect(text()).toContain("We sent a 6-digit code to ada@example.com."));
    expect(text()).not.toContain("Say what you're doing.");
    await act(async () => button("Send a new code")!.click());
    await waitFor(() => expect(text()).toContain("A new code is on its way."));
    await act(async () => button("Use a different email")!.click());
    await waitFor(() => expect(emailField()).not.toBeNull());
  });

  it("shows the sign-in step whole once the pending address is read: no title before its controls", async () => {
    stack = createCoreStack({ signedOut: true, host: { stores: {} } });
    const host = stack.host as unknown as { plugin(cmd: string, args: Record<string, unknown>): unknown };
    let release = () => {};
    const read = new Promise<void>((resolve) => (release = resolve));
    stack.host.on("plugin:store|get", async (args) => {
      const wire = args as Record<string, unknown>;
      if (wire.key === PENDING_EMAIL_KEY) await read;
      return host.plugin("plugin:store|get", wire);
    });
    await render("/sign-in");
    await waitFor(() => expect(stack!.host.callsOf("plugin:store|get").some((call) => (call.args as { key?: string }).key === PENDING_EMAIL_KEY)).toBe(true));
    expect(document.querySelector("h1")).toBeNull();
    expect(document.querySelectorAll("button, input")).toHaveLength(0);
    expect(text()).toContain("Loading…");

    await act(async () => release());
    await waitFor(() => expect(document.querySelector("h1")?.textContent).toBeTruthy());
    expect(emailField()).not.toBeNull();
  });

  it("a sign-out for a deleted account says so", async () => {
    stack = createCoreStack();
    await render("/today");
    await waitFor(() => expect(stack!.core.api.session.state).toBe("signed_in"));
    await act(async () => stack!.core.api.session.end("account_deleted"));
    await waitFor(() => expect(text()).toContain("Your account and everything in it were deleted."));
  });

  it.each([
    ["Pasted: 12-34-56", "123456"],
    ["1234567", "123456"],
    ["abc", ""],
  ])("the code of %j is %j", (typed, digits) => {
    expect(codeDigits(typed)).toBe(digits);
  });
});

describe("the consent step", { timeout: 30_000 }, () => {
  function consentNeeded(stores: Record<string, Record<string, unknown>> = {}) {
    stack = createCoreStack({ host: { stores } });
    const account = stack.service.account();
    account.me = { ...account.me, ai_consent: { ...account.me.ai_consent, current: false } };
  }

  it("\"Not now\" marks this computer as asked and never shows the step again", async () => {
    consentNeeded();
    const history = await render("/today");
    await waitFor(() => expect(history.location.pathname).toBe("/onboarding"));
    await waitFor(() => expect(text()).toContain("QUV understands what you say with AI"));
    expect(text()).toContain("OpenAI's API terms");
    await act(async () => button("Not now")!.click());
    await waitFor(() => expect(history.location.pathname).toBe("/today"));
    expect(stack!.core.view.getState().consentDeferred).toBe(true);
    expect(stack!.host.stores.get("ui-prefs.json")?.get("quv.onboarding.consent")).toBe("yes");
  });

  it("a computer that asked already goes straight on; agreeing records the required version", async () => {
    consentNeeded({ "ui-prefs.json": { "quv.onboarding.consent": "yes" } });
    const history = await render("/onboarding");
    await waitFor(() => expect(history.location.pathname).toBe("/today"));

    act(() => root!.unmount());
    stack!.dispose();
    consentNeeded();
    const again = await render("/onboarding");
    await waitFor(() => expect(button("Agree and continue")).toBeDefined());
    await act(async () => button("Agree and continue")!.click());
    await waitFor(() => expect(again.location.pathname).toBe("/today"));
    expect(stack!.service.requestsOf("giveAiConsent").map((request) => request.body)).toEqual([{ consent: true, version: 2 }]);
  });

  it.each([
    ["a server error", { status: 503, json: { error: "unavailable", message: "Down for now." } }],
    ["a notice that changed meanwhile", { status: 409, json: { error: "consent_version", message: "The notice changed." } }],
    ["an answer that is not the agreement", { json: { consent: true, version: 2 } as never }],
  ])("a failed answer (%s) is said on the step, which stays; agreeing again goes on", async (_name, answer) => {
    consentNeeded();
    stack!.service.on("giveAiConsent", () => answer);
    const history = await render("/onboarding");
    await waitFor(() => expect(button("Agree and continue")).toBeDefined());
    await act(async () => button("Agree and continue")!.click());
    await waitFor(() => expect(document.querySelector("[role=alert]")?.textContent).toBe("Something went wrong. Try again."));
    expect(history.location.pathname).toBe("/onboarding");
    expect(stack!.host.stores.get("ui-prefs.json")?.get("quv.onboarding.consent")).toBeUndefined();

    stack!.service.on("giveAiConsent", (_request, account) => {
      account.me = { ...account.me, ai_consent: { ...account.me.ai_consent, current: true, version: 2, given_at: "2026-03-02T10:00:00.000Z" } };
      return { json: { ai_consent: account.me.ai_consent, released: 0 } };
    });
    await act(async () => button("Agree and continue")!.click());
    await waitFor(() => expect(history.location.pathname).toBe("/today"));
  });

  it("an account that did not load says so with Try again, and the step comes once it loads", async () => {
    consentNeeded();
    stack!.service.answer("me", { status: 503, json: { error: "unavailable", message: "Down for now." } }, { status: 503, json: { error: "unavailable", message: "Down for now." } });
    await render("/onboarding");
    await waitFor(() => expect(button("Try again")).toBeDefined());
    expect(text()).toContain("Something went wrong. Try again.");
    await act(async () => button("Try again")!.click());
    await waitFor(() => expect(text()).toContain("QUV understands what you say with AI"));
  });
});
