// The whole road of a request in a test: the service client over the desktop adapter's fetch and platform session,
// the fake host's `api_fetch` with the proxy's rules, and the fake service behind it.
import { createApiClient, type ApiClient, type ApiClientOptions } from "../../client/api-client.ts";
import { createProxyFetch } from "../../host/adapter/proxy.ts";
import { SessionHolder } from "../../host/adapter/session.ts";
import { FakeHost } from "../fake-host.ts";
import { installFakeService } from "./proxy.ts";
import { FakeService, type FakeServiceOptions } from "./service.ts";

export interface ServiceStack {
  host: FakeHost;
  service: FakeService;
  api: ApiClient;
  sessions: SessionHolder;
  /** Removes the fake host's bridge from the page's global. */
  uninstall(): void;
}

export function createServiceStack(
  options: FakeServiceOptions & Partial<Pick<ApiClientOptions, "clock" | "timers" | "onSignedOut">> = {},
): ServiceStack {
  const host = new FakeHost().install();
  const service = new FakeService(options);
  installFakeService(host, service);
  const sessions = new SessionHolder();
  const api = createApiClient({
    baseUrl: service.baseUrl,
    fetch: createProxyFetch(),
    session: sessions.factory(),
    ...(options.clock ? { clock: options.clock } : {}),
    ...(options.timers ? { timers: options.timers } : {}),
    ...(options.onSignedOut ? { onSignedOut: options.onSignedOut } : {}),
  });
  return { host, service, api, sessions, uninstall: () => FakeHost.uninstall() };
}
