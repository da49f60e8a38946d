// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { useAppCore } from "../core/context.tsx";
import { mountWithCore, unmountWithCore } from "../testing/mounted.tsx";
import { until } from "../testing/until.ts";
import { ConsentNotice } from "./titles.tsx";
import { ToastRegion } from "./toast-region.tsx";

afterEach(() => unmountWithCore());

function WithToasts() {
  return (
    <>
      <ConsentNotice notice={{ text: "Your logs go to OpenAI to be understood.", termsUrl: "https://openai.com/policies/api-data-usage-policies" }} />
      <ToastRegion toasts={useAppCore().toasts} />
    </>
  );
}

const link = () => document.querySelector<HTMLAnchorElement>(".notice a")!;
const toasts = () => document.querySelector(".toasts")?.textContent ?? "";

describe("the consent notice's terms link", () => {
  it("opens the terms through the desktop", async () => {
    const { host } = await mountWithCore(<WithToasts />);
    await act(async () => link().click());
    await until(() => expect(host.callsOf("open_external").map((call) => call.args)).toEqual([{ url: "https://openai.com/policies/api-data-usage-policies" }]));
    expect(toasts()).toBe("");
  });

  it.each([
    [{ kind: "refused", message: "QUV opens only its own and its partners' pages.", status: null, code: null }, "Couldn't open that page. QUV opens only its own and its partners' pages."],
    ["window_unavailable", "Couldn't open that page. The browser couldn't be opened."],
  ])("says the page did not open when the desktop fails with %j", async (failure, text) => {
    await mountWithCore(<WithToasts />, {}, ({ host }) => host.fail("open_external", failure));
    await act(async () => link().click());
    await until(() => expect(toasts()).toContain(text));
  });
});
