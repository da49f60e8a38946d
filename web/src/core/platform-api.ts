// The service client over a platform's transport and session: the app core makes its own with it, and the meeting
// window, which needs the client and nothing else of the core, makes one on its own.
import { createApiClient, type ApiClient } from "../client/api-client.ts";
import type { SignedOutReason } from "../client/errors.ts";
import type { CorePlatform } from "./app-core.ts";
import { systemClock, systemTimers } from "./timers.ts";

export function createPlatformApi(
  platform: Pick<CorePlatform, "baseUrl" | "fetch" | "session" | "device" | "clock" | "timers">,
  onSignedOut?: (reason: SignedOutReason) => void,
): ApiClient {
  return createApiClient({
    baseUrl: platform.baseUrl,
    fetch: platform.fetch,
    clock: platform.clock ?? systemClock,
    timers: platform.timers ?? systemTimers,
    session: platform.session.factory,
    ...(onSignedOut ? { onSignedOut } : {}),
    ...(platform.device?.app_version ? { appVersion: platform.device.app_version } : {}),
  });
}
