// @vitest-environment jsdom
import { act } from "react";
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { registerBuildScreens } from "../../testing/screens.ts";
import { until as waitFor } from "../../testing/until.ts";

// Screens load on first use; a busy machine takes its time.

beforeAll(() => registerBuildScreens());

let stack: CoreStack | null = null;
afterEach(() => closeApp());

const NOW = Date.parse("2026-03-03T06:30:00.000Z");

const sections = {
  sections: [
    { id: "ops", title: "Service health", summary: "How the service runs.", group: "ops" },
    { id: "voice", title: "Voice", summary: "", group: "product", windowed: false },
  ],
  links: [
    { id: "v1", label: "Stage one", summary: "", url: "https://design.example/1", served: true },
    { id: "v2", label: "Stage two", summary: "", url: "https://design.example/2", served: false },
  ],
};

const section = (id: string, days: number, metrics: unknown[]) => ({
  section: sections.sections.find((entry) => entry.id === id),
  generated_at: "2026-03-03T06:00:00.000Z",
  time_zone: "Asia/Kolkata",
  days,
  metrics,
});

const opsMetrics = [
  { id: "api", label: "API", help: "Answers in time.", kind: "status", level: "ok", value: "All good", at: "2026-03-03T06:00:00.000Z" },
  { id: "spend", label: "AI spend", help: null, kind: "count", unit: "usd", value: 12.5 },
  { id: "storage", label: "Storage", help: null, kind: "count", unit: "bytes", value: 1536 },
  { id: "parse", label: "Parse time", help: null, kind: "timing", n: 0, median_ms: null, p95_ms: null },
  { id: "queue", label: "Queue", help: null, kind: "failed", error: "timeout" },
  { id: "future", label: "Heat map", help: null, kind: "heatmap", cells: [] },
  {
    id: "logs",
    label: "Logs a day",
    help: null,
    kind: "daily",
    unit: "count",
    series: [{ key: "voice", label: "Spoken" }],
    days: [{ day: "2026-03-02", values: { voice: 0 } }],
  },
  { id: "later", label: "Retention", help: null, kind: "pending", reason: "Needs a full week." },
];

async function render(path: string, admin: boolean, failing?: "adminSections" | "adminSection"): Promise<RouterHistory> {
  const history = createMemoryHistory({ initialEntries: [path] });
  stack = await showApp(path, {
    now: NOW,
    history,
    setUp: (made) => {
      const account = made.service.account();
      account.me = { ...account.me, is_admin: admin };
      made.service.on("adminSections", () => ({ json: sections }));
      made.service.on("adminSection", (request) => {
        const days = Number((request.query as { days: string }).days);
        const id = request.path.split("/").at(-1)!;
        return { json: section(id, days, id === "ops" ? opsMetrics : []) };
      });
      if (failing) made.service.on(failing, () => ({ status: 500, json: { error: "internal", message: "Broken." } }));
    },
  });
  return history;
}

const text = () => document.body.textContent ?? "";
const button = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent?.trim() === label) as HTMLButtonElement | undefined;
const cardText = (title: string) => document.querySelector(`section[aria-label="${title}"]`)?.textContent ?? "";

describe("the admin area", { timeout: 30_000 }, () => {
  it.each([
    { case: "the sections fail", fail: "adminSections" as const, path: "/admin", heading: "Admin" },
    { case: "a section fails", fail: "adminSection" as const, path: "/admin/ops", heading: "Service health" },
  ])("has one h1 when $case", async ({ fail, path, heading }) => {
    await render(path, true, fail);
    await waitFor(() => expect(document.querySelector('[role="alert"]')).not.toBeNull());
    expect([...document.querySelectorAll("h1")].map((one) => one.textContent)).toEqual([heading]);
  });

  it("is not there for an account that is not an administrator", async () => {
    await render("/admin", false);
    await waitFor(() => expect(text()).toContain("Nothing here"));
    expect(stack!.service.requestsOf("adminSections")).toEqual([]);
  });

  it("opens the first section, reads each figure by its kind, and keeps what it cannot read apart", async () => {
    const history = await render("/admin", true);
    await waitFor(() => expect(history.location.pathname).toBe("/admin/ops"));
    await waitFor(() => expect(text()).toContain("All good"));
    const nav = document.querySelector('nav[aria-label="Admin sections"]')!.textContent;
    expect(nav).toContain("Running QUV");
    expect(nav).toContain("Features");
    expect(nav).toContain("Testers");
    expect(nav).toContain("Stage one, opens in the browser");
    expect(nav).toContain("Stage two, Not served on this server");
    expect(text()).toContain("Read 30 min ago");
    expect(cardText("Health")).toContain("OK");
    expect(cardText("Figures")).toContain("$12.50");
    expect(cardText("Figures")).toContain("1.5 KB");
    expect(cardText("Figures")).toContain("No samples in this window.");
    expect(cardText("Couldn't read")).toContain("The reading failed (timeout). It's tried again with the next read.");
    expect(cardText("Couldn't read")).toContain("Heat mapThis figure needs a newer version of the app.");
    expect(cardText("Logs a day")).toContain("Nothing in this window yet.");
    expect(cardText("Not counted yet")).toContain("Needs a full week.");
  });

  it("reads again with another window, and a section without a window takes the one chosen last", async () => {
    const history = await render("/admin/ops", true);
    await waitFor(() => expect(button("30 days")).toBeDefined());
    await act(async () => button("30 days")!.click());
    await waitFor(() => expect(stack!.service.requestsOf("adminSection").map((request) => request.query)).toContainEqual({ days: "30" }));
    await act(async () => history.push("/admin/voice"));
    await waitFor(() => expect(stack!.service.requestsOf("adminSection").at(-1)?.path).toMatch(/\/voice$/));
    expect(stack!.service.requestsOf("adminSection").at(-1)?.query).toEqual({ days: "30" });
    expect(button("30 days")).toBeUndefined();
  });
});

describe("the admin area's design links", { timeout: 30_000 }, () => {
  it("say so when the desktop refuses to open them", async () => {
    await render("/admin/ops", true);
    stack!.host.fail("open_external", { kind: "refused", message: "QUV opens only its own and its partners' pages.", status: null, code: null });
    const link = await waitFor(() => {
      const found = [...document.querySelectorAll("a")].find((anchor) => anchor.textContent?.startsWith("Stage one"));
      expect(found).toBeDefined();
      return found!;
    });
    await act(async () => link.click());
    await waitFor(() => expect(document.querySelector(".toasts")?.textContent).toContain("Couldn't open that page. QUV opens only its own and its partners' pages."));
    expect(stack!.host.callsOf("open_external").map((call) => call.args)).toEqual([{ url: "https://design.example/1" }]);
  });
});
