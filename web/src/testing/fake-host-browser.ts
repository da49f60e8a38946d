// The fake host as a page script for browser tests: it reads its scenario from a global set just before it runs,
// installs the bridge before the page's own scripts, and leaves itself on window.__QUV_FAKE__ for the test to drive.
import { FakeHost, type FakeHostOptions } from "./fake-host.ts";

interface Scenario extends FakeHostOptions {
  answers?: Record<string, unknown>;
  failures?: Record<string, unknown>;
}

const scope = window as unknown as { __QUV_FAKE_SCENARIO__?: Scenario | null; __QUV_FAKE__?: FakeHost };
const scenario = scope.__QUV_FAKE_SCENARIO__;
// Without a scenario the page stays outside the desktop.
if (scenario) {
  const host = new FakeHost(scenario);
  for (const [cmd, answer] of Object.entries(scenario.answers ?? {})) host.answer(cmd, answer);
  for (const [cmd, failure] of Object.entries(scenario.failures ?? {})) host.fail(cmd, failure);
  host.install(window);
  scope.__QUV_FAKE__ = host;
}
