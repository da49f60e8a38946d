// The page's fetch on the desktop: every request goes to the native proxy command, which checks it, adds the
// account's credentials and sends it. The page never holds a token.
import { call } from "../contract/call.ts";
import { commands } from "../contract/names.ts";
import { proxyRequestSchema, proxyResponseSchema, type ProxyBody, type ProxyPart, type ProxyResponse } from "../contract/schemas.ts";

/** Statuses whose answers carry no body. */
const noBodyStatuses = new Set([101, 103, 204, 205, 304]);
const base64SliceBytes = 32_768;

export type ProxyFetch = (input: string | URL, init?: RequestInit) => Promise<Response>;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let start = 0; start < bytes.length; start += base64SliceBytes) {
    binary += String.fromCharCode(...bytes.subarray(start, start + base64SliceBytes));
  }
  return btoa(binary);
}

async function proxyBody(body: RequestInit["body"]): Promise<ProxyBody | null> {
  if (body === undefined || body === null) return null;
  if (typeof body === "string") return { kind: "json", text: body };
  if (body instanceof FormData) {
    const parts: ProxyPart[] = [];
    for (const [name, value] of body.entries()) {
      if (typeof value === "string") {
        parts.push({ name, text: value });
      } else {
        parts.push({
          name,
          filename: value.name === "" ? null : value.name,
          content_type: value.type === "" ? null : value.type,
          base64: bytesToBase64(new Uint8Array(await value.arrayBuffer())),
        });
      }
    }
    return { kind: "multipart", parts };
  }
  throw new TypeError("The desktop app sends JSON or form bodies only.");
}

function abortError(): DOMException {
  return new DOMException("The request was aborted.", "AbortError");
}

/** A response for a status the Response constructor refuses (1xx): what the service client reads of one. */
function informationalResponse(answer: ProxyResponse): Response {
  const headers = new Headers(answer.headers);
  return {
    status: answer.status,
    statusText: "",
    ok: false,
    headers,
    body: null,
    bodyUsed: false,
    redirected: false,
    type: "default",
    url: "",
    text: async () => "",
    json: async () => {
      throw new SyntaxError("The answer has no body.");
    },
  } as unknown as Response;
}

export function toResponse(answer: ProxyResponse): Response {
  if (answer.status < 200) return informationalResponse(answer);
  const body = noBodyStatuses.has(answer.status) ? null : answer.body;
  return new Response(body, { status: answer.status, headers: answer.headers });
}

export function createProxyFetch(): ProxyFetch {
  return async (input, init = {}) => {
    const signal = init.signal ?? null;
    if (signal?.aborted) throw abortError();
    const draft = {
      method: (init.method ?? "GET").toUpperCase(),
      url: String(input),
      headers: [...new Headers(init.headers).entries()],
      body: await proxyBody(init.body),
    };
    const request = proxyRequestSchema.safeParse(draft);
    if (!request.success) throw new TypeError(`The desktop app doesn't forward ${draft.method} requests.`);
    if (signal?.aborted) throw abortError();

    const answered = call(commands.host.apiFetch, { request: request.data }, proxyResponseSchema).catch((error: unknown) => {
      // Refusals, network failures and time-outs all reach the service client as a failed fetch; the host's error
      // stays as its cause, so a refusal can be told from being offline.
      throw new TypeError("Failed to fetch", { cause: error });
    });
    if (!signal) return toResponse(await answered);
    return toResponse(
      await new Promise<ProxyResponse>((resolve, reject) => {
        const onAbort = () => reject(abortError());
        signal.addEventListener("abort", onAbort, { once: true });
        if (signal.aborted) onAbort();
        answered.then(resolve, reject).finally(() => signal.removeEventListener("abort", onAbort));
      }),
    );
  };
}
