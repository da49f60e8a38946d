// The pages the interface opens outside must be on the desktop's list of pages it opens, or every press of "Open
// Claude" or the terms link is refused. Both sides take the partners' hosts from one file; this holds the page's
// addresses to the desktop's rules for each kind of page.
import { describe, expect, it } from "vitest";
import { AI_CONSENT } from "../../client/constants.ts";
import partners from "../../host/contract/partners.json";
import { ASSISTANT_PLACES } from "./model.ts";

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
    ["claude", partners.assistant_host, "/customize/connectors"],
    ["chatgpt", partners.second_assistant_host, "/plugins"],
  ] as const)("%s's connector page is the page the desktop opens for it", (assistant, host, path) => {
    expect(ASSISTANT_PLACES[assistant].host).toBe(host);
    expect(opensAsAssistantPage(ASSISTANT_PLACES[assistant].connectorPage, host, path)).toBe(true);
  });

  it("the AI provider's terms are on the provider's domain", () => {
    const url = new URL(AI_CONSENT.OPENAI_TERMS_URL);
    expect(url.protocol).toBe("https:");
    expect(url.hostname === partners.provider_domain || url.hostname.endsWith(`.${partners.provider_domain}`)).toBe(true);
  });
});
