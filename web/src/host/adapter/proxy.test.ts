import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeHost } from "../../testing/fake-host.ts";
import { bytesToBase64, createProxyFetch } from "./proxy.ts";

let host: FakeHost;
const proxyFetch = createProxyFetch();
const url = "https://api.quv.example/v1/me";

beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => FakeHost.uninstall());

function sentRequest() {
  const calls = host.callsOf("api_fetch");
  expect(calls).toHaveLength(1);
  return (calls[0]!.args as { request: Record<string, unknown> }).request;
}

describe("the request proxy", () => {
  it("sends method, URL, headers in order and no body", async () => {
    host.answer("api_fetch", { status: 200, headers: [["content-type", "application/json"]], body: '{"a":1}' });
    const response = await proxyFetch(url, { method: "get", headers: { Accept: "application/json", "X-Quv-Op-Id": "op" } });
    expect(sentRequest()).toEqual({
      method: "GET",
      url,
      headers: [
        ["accept", "application/json"],
        ["x-quv-op-id", "op"],
      ],
      body: null,
    });
    expect(response.status).toBe(200);
    expect(response.headers.get("content-type")).toBe("application/json");
    expect(await response.json()).toEqual({ a: 1 });
  });

  it("sends a text body as JSON and a form as parts, files in base64", async () => {
    await proxyFetch(url, { method: "POST", body: '{"text":"lunch"}' });
    expect(sentRequest().body).toEqual({ kind: "json", text: '{"text":"lunch"}' });

    host.calls.length = 0;
    const form = new FormData();
    form.append("meta", '{"id":"x"}');
    form.append("audio", new File([new Uint8Array([82, 73, 70, 70])], "x.wav", { type: "audio/wav" }));
    form.append("blob", new Blob([new Uint8Array([1, 2, 3])]));
    await proxyFetch(url, { method: "POST", body: form });
    expect(sentRequest().body).toEqual({
      kind: "multipart",
      parts: [
        { name: "meta", text: '{"id":"x"}' },
        { name: "audio", filename: "x.wav", content_type: "audio/wav", base64: "UklGRg==" },
        { name: "blob", filename: "blob", content_type: null, base64: "AQID" },
      ],
    });
  });

  it("encodes large files in slices without changing the bytes", () => {
    const bytes = new Uint8Array(100_003).map((_, index) => (index * 7919) % 256);
    expect(bytesToBase64(bytes)).toBe(btoa(Array.from(bytes, (byte) => String.fromCharCode(byte)).join("")));
  });

  it.each([
    { what: "a byte array body", init: { method: "POST", body: new Uint8Array([1]) }, message: "The desktop app sends JSON or form bodies only." },
    { what: "a method the proxy does not forward", init: { method: "OPTIONS" }, message: "The desktop app doesn't forward OPTIONS requests." },
  ])("refuses $what before anything is sent", async ({ init, message }) => {
    await expect(proxyFetch(url, init)).rejects.toThrow(message);
    expect(host.callsOf("api_fetch")).toHaveLength(0);
  });

  it("fails at once on an aborted signal and when aborted while waiting", async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(proxyFetch(url, { signal: controller.signal })).rejects.toMatchObject({ name: "AbortError", message: "The request was aborted." });
    expect(host.callsOf("api_fetch")).toHaveLength(0);

    host.on("api_fetch", () => new Promise(() => {}));
    const later = new AbortController();
    const pending = proxyFetch(url, { signal: later.signal });
    later.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
  });

  it.each([
    { what: "a refusal", failure: { kind: "refused", message: "Only the QUV api is reachable.", status: null, code: null } },
    { what: "a time-out", failure: { kind: "timeout", message: "The api didn't answer in time.", status: null, code: null } },
    { what: "a framework failure", failure: "Command api_fetch not found" },
  ])("turns $what into the page's network failure", async ({ failure }) => {
    host.fail("api_fetch", failure);
    const error = await proxyFetch(url).catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(TypeError);
    expect((error as Error).message).toBe("Failed to fetch");
  });

  it("turns an answer that breaks the contract into the network failure", async () => {
    host.answer("api_fetch", { status: 200, headers: [], body: "", extra: true });
    await expect(proxyFetch(url)).rejects.toThrow("Failed to fetch");
  });

  it.each([101, 103, 204, 205, 304])("drops the body of a %i answer", async (status) => {
    host.answer("api_fetch", { status, headers: [], body: "ignored" });
    const response = await proxyFetch(url);
    expect(response.status).toBe(status);
    expect(response.body).toBeNull();
    expect(await response.text()).toBe("");
  });

  it("keeps the body of error answers", async () => {
    host.answer("api_fetch", { status: 429, headers: [["retry-after", "120"]], body: '{"error":"rate_limited","message":"Slow."}' });
    const response = await proxyFetch(url);
    expect(response.status).toBe(429);
    expect(response.headers.get("retry-after")).toBe("120");
    expect(await response.text()).toBe('{"error":"rate_limited","message":"Slow."}');
  });
});
