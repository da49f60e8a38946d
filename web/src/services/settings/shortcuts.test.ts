import { describe, expect, it } from "vitest";
import { keyCaps, readAccelerator } from "./shortcuts.ts";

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
