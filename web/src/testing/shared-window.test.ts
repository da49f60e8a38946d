// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { registeredServices, registerServices } from "../core/services.ts";
import { keepWindowAsFound } from "./shared-window.ts";

describe("the window a file leaves to the next", () => {
  const before = { hidden: document.visibilityState, theme: document.documentElement.getAttribute("data-theme") };
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    {
      what: "a document property a test stood in for",
      leave: () => Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" }),
      found: () => document.visibilityState === before.hidden,
    },
    {
      what: "marks and variables on the root element",
      leave: () => {
        document.documentElement.dataset.motion = "reduce";
        document.documentElement.style.setProperty("--quv-ease-enter", "linear");
      },
      found: () => document.documentElement.dataset.motion === undefined && document.documentElement.getAttribute("style") === null,
    },
    {
      what: "what the page stored",
      leave: () => {
        localStorage.setItem("quv.sidebar", "narrow");
        sessionStorage.setItem("quv.draft", "x");
      },
      found: () => localStorage.length === 0 && sessionStorage.length === 0,
    },
    {
      what: "the page's content and its head",
      leave: () => {
        document.body.innerHTML = "<div role='dialog'>left open</div>";
        document.body.className = "is-dragging";
        document.head.append(document.createElement("style"));
      },
      found: () => document.body.childElementCount === 0 && !document.body.hasAttribute("class") && document.head.querySelector("style") === null,
    },
    {
      what: "a stubbed global",
      leave: () => vi.stubGlobal("matchMedia", () => ({ matches: true })),
      found: () => typeof window.matchMedia !== "function" || (window.matchMedia("(min-width: 1px)") as { matches?: boolean } | undefined)?.matches !== true,
    },
    {
      what: "fake timers",
      leave: () => vi.useFakeTimers(),
      found: () => !vi.isFakeTimers(),
    },
    {
      what: "the services a booted page registered",
      leave: () => registerServices({ logs: () => ({}) as never }),
      found: () => registeredServices().logs === null,
    },
    {
      what: "the address",
      leave: () => history.pushState(null, "", "/settings/privacy"),
      found: () => !location.pathname.startsWith("/settings"),
    },
  ])("puts back $what", ({ leave, found }) => {
    const putBack = keepWindowAsFound();
    leave();
    expect(found()).toBe(false);
    putBack();
    expect(found()).toBe(true);
  });

  it("keeps what was there before the file began", () => {
    document.documentElement.setAttribute("data-theme", "dark");
    const putBack = keepWindowAsFound();
    document.documentElement.setAttribute("data-theme", "light");
    putBack();
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    if (before.theme === null) document.documentElement.removeAttribute("data-theme");
  });
});
