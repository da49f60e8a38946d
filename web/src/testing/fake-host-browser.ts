// The fake host as a page script for browser tests: it reads its scenario from a global set just before it runs,
// installs the bridge before the page's own scripts, and leaves itself on window.__QUV_FAKE__ for the test to drive.
// With `service` the fake service stands behind the request proxy, so the page's screens get real answers; with
// `standIn` the proxy forwards to the stand-in over HTTP through the test's binding, which holds the session.
// The page's policy forbids evaluating strings, so this bundle's schemas run without compiling, as the page's do.
import "../host/no-eval.ts";
import { FakeHost, type FakeHostOptions } from "./fake-host.ts";
import { FakeService, installFakeService, installRemoteService } from "./fake-service/index.ts";
import type { IncomingRequest, ServiceResponse } from "./fake-service/service.ts";
import { seedDay } from "./seeded-day.ts";

interface Scenario extends FakeHostOptions {
  answers?: Record<string, unknown>;
  failures?: Record<string, unknown>;
  /** `seed: "day"`: a lived-in working day (the page's clock set to its instant, SEEDED_NOW). */
  service?: { signedOut?: boolean; consentNeeded?: boolean; seed?: "day" };
  /** The stand-in's session the test signed in (web/browser/stand-in.ts); the page's base URL is set to the stand-in's. */
  standIn?: { baseUrl: string; userId: string; deviceId: string };
}

/** The test's binding that sends a forwarded request to the stand-in with the desktop's session. */
type StandInSend = (incoming: IncomingRequest) => Promise<ServiceResponse>;

const scope = window as unknown as {
  __QUV_FAKE_SCENARIO__?: Scenario | null;
  __QUV_FAKE__?: FakeHost;
  __QUV_FAKE_SERVICE__?: FakeService;
  __QUV_STAND_IN__?: StandInSend;
};
const scenario = scope.__QUV_FAKE_SCENARIO__;
// Without a scenario the page stays outside the desktop.
if (scenario) {
  const standIn = scenario.standIn;
  const host = new FakeHost({ persist: sessionStorage, ...scenario, appInfo: { ...scenario.appInfo, ...(standIn ? { base_url: standIn.baseUrl } : {}) } });
  if (standIn) {
    installRemoteService(host, {
      ...standIn,
      send: (incoming) => {
        if (!scope.__QUV_STAND_IN__) throw new Error("The test did not bind the stand-in.");
        return scope.__QUV_STAND_IN__(incoming);
      },
    });
  }
  if (scenario.service) {
    const service = new FakeService();
    if (scenario.service.signedOut) service.signOut();
    if (scenario.service.consentNeeded) {
      const account = service.account();
      account.me = { ...account.me, ai_consent: { ...account.me.ai_consent, current: false } };
    }
    if (scenario.service.seed === "day") seedDay(service);
    installFakeService(host, service);
    scope.__QUV_FAKE_SERVICE__ = service;
  }
  for (const [cmd, answer] of Object.entries(scenario.answers ?? {})) host.answer(cmd, answer);
  for (const [cmd, failure] of Object.entries(scenario.failures ?? {})) host.fail(cmd, failure);
  host.install(window);
  scope.__QUV_FAKE__ = host;
}
