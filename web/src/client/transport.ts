// Sends one request through the platform's fetch with the client's headers and a time limit, and keeps the last
// measured round trip.
import { CLIENT_LIMITS } from "./constants.ts";
import { NetworkError } from "./errors.ts";
import type { HttpMethod } from "./http.ts";
import type { Clock, Timers } from "./session.ts";

export type FetchLike = (url: string, init: RequestInit) => Promise<Response>;

export interface ApiRequest {
  method: HttpMethod;
  /** Begins "/v1/"; query included. */
  path: string;
  headers?: Record<string, string>;
  json?: unknown;
  form?: FormData;
  timeoutMs?: number;
}

export interface Transport {
  send(request: ApiRequest): Promise<Response>;
  lastRttMs(): number | null;
}

const headerValueLimit = 1_000_000_000_000_000;

function headerNumber(value: number): string | null {
  const whole = Math.floor(value);
  return Number.isSafeInteger(whole) && whole >= 0 && whole < headerValueLimit ? String(whole) : null;
}

export interface TransportOptions {
  baseUrl: string;
  fetch: FetchLike;
  clock: Clock;
  timers: Timers;
  requestTimeoutMs?: number;
  appVersion?: string;
}

export function createTransport(options: TransportOptions): Transport {
  const { baseUrl, fetch, clock, timers } = options;
  const defaultTimeoutMs = options.requestTimeoutMs ?? CLIENT_LIMITS.REQUEST_TIMEOUT_MS;
  let rtt: number | null = null;

  return {
    lastRttMs: () => rtt,
    async send(request) {
      const headers: Record<string, string> = { ...request.headers };
      let body: string | FormData | undefined;
      if (request.json !== undefined) {
        headers["content-type"] = "application/json";
        body = JSON.stringify(request.json);
      } else if (request.form !== undefined) {
        body = request.form;
      }
      const started = clock.now();
      const clientTime = headerNumber(started);
      if (clientTime !== null) headers["x-client-time"] = clientTime;
      const knownRtt = rtt === null ? null : headerNumber(rtt);
      if (knownRtt !== null) headers["x-client-rtt-ms"] = knownRtt;
      if (options.appVersion !== undefined) headers["x-quv-app-version"] = options.appVersion;

      const controller = typeof AbortController === "function" ? new AbortController() : null;
      let timer: unknown = null;
      const timedOut = new Promise<never>((_, reject) => {
        timer = timers.setTimeout(() => {
          reject(new NetworkError("timeout"));
          controller?.abort();
        }, request.timeoutMs ?? defaultTimeoutMs);
      });
      const init: RequestInit = { method: request.method, headers };
      if (body !== undefined) init.body = body;
      if (controller) init.signal = controller.signal;
      const sent = fetch(baseUrl + request.path, init).catch((error: unknown) => {
        throw new NetworkError("failed", error);
      });
      try {
        const response = await Promise.race([sent, timedOut]);
        if (body === undefined) rtt = Math.max(0, clock.now() - started);
        return response;
      } finally {
        timers.clearTimeout(timer);
        sent.catch(() => {});
        timedOut.catch(() => {});
      }
    },
  };
}
