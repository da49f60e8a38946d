// @vitest-environment jsdom
import { afterEach, expect, test } from "vitest";
import { act } from "react";
import { boot } from "./boot.tsx";

afterEach(() => {
  document.body.innerHTML = "";
});

test("boot renders into #root and refuses a page without one", async () => {
  document.body.innerHTML = '<div id="root"></div>';
  await act(async () => boot(document));
  expect(document.querySelector("[data-placeholder]")?.textContent).toBe("main window");

  document.body.innerHTML = "";
  expect(() => boot(document)).toThrow(/#root/);
});
