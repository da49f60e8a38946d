// The pages the interface opens outside must be on the desktop's list of pages it opens, or every press of "Open
// Claude" or the terms link is refused. The list's hosts are settings of the build (app/CMakeLists.txt); this holds
// the page's addresses and those settings in step, with the desktop's rules for each kind of page.
import { describe, expect, it } from "vitest";
import { AI_CONSENT } from "../../client/constants.ts";
import cmake from "../../../../app/CMakeLists.txt?raw";
import { ASSISTANT_PLACES } from "./model.ts";

const setting = (name: string) => {
  const found = new RegExp(`set\\(${name} "([^"]*)"`).exec(cmake);
  if (!found) throw new Error(`app/CMakeLists.txt sets no ${name}`);
  return found[1]!;
};

/** The desktop's rule for an assistant's page: https, no credentials or port, that host, that path, nothing after it. */
function opensAsAssistantPage(address: string, host: string, path: string): boolean {
  const url = new URL(address);
  return (
    url.protocol === "https:" &&
    url.username === "" &&
    url.password === "" &&
    url.port === "" &&
    url.hostname === host &&
    url.pathname === path &&
    !address.includes("?") &&
    !address.includes("#")
  );
}

describe("the pages the interface opens outside", () => {
  it.each([
    ["claude", "QUV_PARTNER_ASSISTANT_HOST", "/customize/connectors"],
    ["chatgpt", "QUV_PARTNER_SECOND_ASSISTANT_HOST", "/plugins"],
  ] as const)("%s's connector page is the page the desktop opens for it", (assistant, hostSetting, path) => {
    const place = ASSISTANT_PLACES[assistant];
    expect(place.host).toBe(setting(hostSetting));
    expect(opensAsAssistantPage(place.connectorPage, place.host, path)).toBe(true);
  });

  it("the AI provider's terms are on the provider's domain", () => {
    const domain = setting("QUV_PARTNER_PROVIDER_DOMAIN");
    const url = new URL(AI_CONSENT.OPENAI_TERMS_URL);
    expect(url.protocol).toBe("https:");
    expect(url.hostname === domain || url.hostname.endsWith(`.${domain}`)).toBe(true);
  });
});
