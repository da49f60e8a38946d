// The fake service of the interface's tests: see service.ts for what it checks and keeps, proxy.ts for the desktop's
// request proxy in front of it.
export { FakeService, DEFAULT_DEVICE_ID, DEFAULT_USER_ID } from "./service.ts";
export type { Handler, RecordedRequest, Refusal, ScriptedAnswer, ServiceRequest } from "./service.ts";
export { FakeProxy, installFakeService, installRemoteService, proxyRefusal, type RemoteService } from "./proxy.ts";
export type { AccountState } from "./state.ts";
export { createServiceStack, type ServiceStack } from "./stack.ts";
