import { describe, expect, it } from "vitest";
import { addDomain, normaliseDomain } from "./work-domains.ts";

describe("reading a work domain", () => {
  it.each([
    ["Asha.Rao@Acme.Co.IN", "acme.co.in"],
    ["https://www.acme.com/careers?x=1", "acme.com"],
    ["acme.com:8443", "acme.com"],
    ["  acme.com.  ", "acme.com"],
    ["acme", null],
    ["-acme.com", null],
    ["acme.c", null],
    ["acme.123", null],
    ["bad_name.com", null],
  ])("%s reads as %s", (text, domain) => {
    expect(normaliseDomain(text)).toBe(domain);
  });

  it.each([
    [["acme.com"], "ACME.com", { problem: "acme.com is already on the list." }],
    [Array.from({ length: 10 }, (_, n) => `d${n}.com`), "acme.com", { problem: "You have 10 work domains, the most QUV keeps. Remove one first." }],
    [["acme.com"], "team@beta.io", { list: ["acme.com", "beta.io"] }],
  ])("adding to %j", (list, text, outcome) => {
    expect(addDomain(list, text)).toEqual(outcome);
  });
});
