import { describe, expect, it } from "vitest";
import { acceleratorText, keyCaps, readAccelerator, shortcutProblem } from "./shortcuts.ts";

describe("reading a stored accelerator", () => {
  it.each([
    ["CommandOrControl+Shift+K", ["Ctrl", "Shift", "K"]],
    ["Alt+Backquote", ["Alt", "`"]],
    ["shift+ctrl+pagedown", ["Ctrl", "Shift", "Page Down"]],
    ["Super+ArrowUp", ["Win", "↑"]],
    ["Ctrl+Alt+7", ["Ctrl", "Alt", "7"]],
    ["F13", ["F13"]],
  ])("%s shows %j", (text, caps) => {
    expect(keyCaps(readAccelerator(text)!)).toEqual(caps);
  });

  it.each(["Ctrl+Ctrl+K", "Hyper+K", "Ctrl+F25", "Ctrl+", "Ctrl+Shift", "Alt+constructor"])("%s is no combination", (text) => {
    expect(readAccelerator(text)).toBeNull();
  });
});

describe("checking a new combination", () => {
  const combo = (text: string) => readAccelerator(text)!;
  it.each([
    ["Ctrl+C", "common"],
    ["Alt+Shift+K", "language"],
    ["Ctrl+Alt+L", "typing"],
    ["Super+L", "system"],
    ["F5", "common"],
    ["Shift+F5", "modifier"],
    ["Shift+K", "modifier"],
    ["Alt+Tab", "system"],
    ["Ctrl+Shift+Escape", "system"],
    ["Ctrl+Shift+Space", "apps"],
    ["F13", null],
    ["Ctrl+Shift+Backquote", null],
    ["Alt+Backquote", null],
  ])("%s gives %s", (text, problem) => {
    expect(shortcutProblem(combo(text))).toBe(problem);
  });

  it("writes the modifiers in their order before the key", () => {
    expect(acceleratorText({ modifiers: ["Shift", "Ctrl"], key: "Backquote" })).toBe("Ctrl+Shift+Backquote");
  });
});
