// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CoreStack } from "../../testing/core-stack.ts";
import { mountWithCore, unmountWithCore } from "../../testing/mounted.tsx";
import { v7 } from "../../testing/fixtures/records.ts";
import { CAPTURE_TITLES_KEY, CAPTURE_TITLES_MAX, captureLine, withTitle } from "./capture.ts";
import { CaptureInApp } from "./in-app.tsx";
import { until } from "../../testing/until.ts";

let stack: CoreStack | null = null;
afterEach(() => {
  unmountWithCore();
  stack = null;
  vi.useRealTimers();
});

const at_ms = Date.parse("2026-03-02T09:05:00.000Z");
const windowCapture = { kind: "window", at_ms, app: "chrome", site: "github.com", title: "Pull request #12" };

async function show(capture: unknown, before: (stack: CoreStack) => void = () => {}) {
  stack = await mountWithCore(<CaptureInApp />, { host: { label: "capture" } }, (made) => {
    made.host.answer("capture_take", capture);
    before(made);
  });
  return stack;
}
const card = () => document.querySelector<HTMLElement>('[aria-label="Captured"]')!;
// The card's title (the window's h1) and its line.
const texts = () => [...card().querySelectorAll(".capture-card__text > *")].map((line) => line.textContent);
const button = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent === label) as HTMLButtonElement;
const hides = () => stack!.host.callsOf("plugin:window|hide").length;

describe("the capture card", () => {
  it.each([
    ["private", "Not captured", "That app is private, so QUV never reads it."],
    ["nothing", "Nothing to capture", "No window was in front."],
  ])("a %s capture shows %s and never calls the service", async (kind, title, line) => {
    const { service } = await show({ kind, at_ms });
    await until(() => expect(texts()).toEqual([title, line]));
    expect(service.requests.filter((request) => request.name.includes("Capture"))).toEqual([]);
  });

  it("marks a window as a moment named by its site, keeping the title on this computer", async () => {
    const { service, core } = await show(windowCapture);
    await until(() => expect(service.requestsOf("putCapture")).toHaveLength(1));
    // The time is told in the account's zone, which arrives with the account, not with the answer to the capture.
    await until(() => expect(texts()[0]).toBe("Moment marked · 2:35 PM"));
    expect(texts()[1]).toBe("Chrome on github.com, in “Pull request #12”. The window’s title stays on this computer.");
    const put = service.requestsOf("putCapture")[0]!;
    expect(put.body).toMatchObject({ app: "chrome", label: "Chrome", source: "desktop", started_at: "2026-03-02T09:05:00.000Z", ended_at: "2026-03-02T09:05:00.000Z" });
    expect((put.body as { items: unknown[] }).items).toEqual([
      expect.objectContaining({ kind: "moment", title: "github.com", url: "https://github.com/", at: "2026-03-02T09:05:00.000Z" }),
    ]);
    expect(JSON.stringify(put.body)).not.toContain("Pull request");
    expect(JSON.parse((await core.platform.kv.get(CAPTURE_TITLES_KEY))!)).toEqual({ [put.params.id!]: "Pull request #12" });
  });

  it("a send that fails offers to try again, and the retry sends the same capture", async () => {
    const { service } = await show(windowCapture, ({ service }) => service.answer("putCapture", { status: 503, json: { error: "unavailable", message: "down" } }));
    await until(() => expect(texts()).toEqual(["Couldn’t mark the moment", "QUV couldn’t reach the server. Try again."]));
    await act(async () => button("Try again").click());
    await until(() => expect(texts()[0]).toMatch(/^Moment marked/));
    const [first, second] = service.requestsOf("putCapture");
    expect(second!.params.id).toBe(first!.params.id);
  });

  it("undo removes the moment, even when the delete fails, and closes soon after", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { service } = await show(windowCapture);
    await until(() => expect(service.requestsOf("putCapture")).toHaveLength(1));
    service.answer("deleteCapture", { status: 503, json: { error: "unavailable", message: "down" } });
    await act(async () => button("Undo").click());
    expect(texts()[0]).toBe("Removed the moment");
    expect(service.requestsOf("deleteCapture")).toHaveLength(1);
    await act(async () => vi.advanceTimersByTimeAsync(1_600 + 140));
    expect(hides()).toBe(1);
  });

  it("stays open while the pointer rests on it, and closes about a second after it leaves", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await show({ kind: "nothing", at_ms });
    await until(() => expect(texts()[0]).toBe("Nothing to capture"));
    await act(async () => card().dispatchEvent(new PointerEvent("pointerover", { bubbles: true })));
    await act(async () => vi.advanceTimersByTimeAsync(12_000));
    expect(hides()).toBe(0);
    await act(async () => card().dispatchEvent(new PointerEvent("pointerout", { bubbles: true })));
    await act(async () => vi.advanceTimersByTimeAsync(1_000 + 140));
    expect(hides()).toBe(1);
  });

  it("closes at once when nothing was captured", async () => {
    await show(null);
    await until(() => expect(hides()).toBe(1));
  });
});

describe("the local list of titles", () => {
  it("drops the oldest title once it holds the most it may", () => {
    let stored: string | null = null;
    for (let n = 1; n <= CAPTURE_TITLES_MAX; n += 1) stored = withTitle(stored, v7(n), `title ${n}`);
    const next = JSON.parse(withTitle(stored, v7(CAPTURE_TITLES_MAX + 1), "newest")) as Record<string, string>;
    expect(Object.keys(next)).toHaveLength(CAPTURE_TITLES_MAX);
    expect(next[v7(1)]).toBeUndefined();
    expect(next[v7(2)]).toBe("title 2");
    expect(next[v7(CAPTURE_TITLES_MAX + 1)]).toBe("newest");
  });

  it("starts again from a damaged list", () => {
    expect(JSON.parse(withTitle("{not json", v7(1), "a"))).toEqual({ [v7(1)]: "a" });
  });

  it("a window without a title reads as its place alone", () => {
    expect(captureLine({ kind: "window", at_ms, app: "code", title: " " })).toBe("VS Code.");
  });
});
