// The meetings screens rendered as the app renders them, over the fake service with its meetings, for the screens'
// tests; with the ways those tests find sections, buttons and text.
import { closeApp, showApp } from "./app-screen.tsx";
import type { CoreStack } from "./core-stack.ts";
import type { FakeService } from "./fake-service/index.ts";
import { installMeetings, type MeetingsFake } from "./fake-service/meetings.ts";

export interface MeetingsScreen {
  stack: CoreStack;
  fake: MeetingsFake;
}

/** Renders the app at a path; `setUp` fills the fake service before the first request. */
export async function showMeetings(
  path: string,
  { now, timers, settings = {}, setUp = () => {} }: { now: number; timers?: unknown; settings?: Record<string, unknown>; setUp?: (fake: MeetingsFake, service: FakeService) => void },
): Promise<MeetingsScreen> {
  let fake: MeetingsFake | null = null;
  const stack = await showApp(path, {
    now,
    timers,
    setUp: (made) => {
      fake = installMeetings(made.service, settings);
      setUp(fake, made.service);
    },
  });
  return { stack, fake: fake! };
}

/** Unmounts what `showMeetings` rendered; for afterEach. */
export const closeMeetings = closeApp;

/** Waits for the check as Testing Library does: answers that land while it waits are rendered inside act(). */
export { until as waitFor } from "./until.ts";
export const text = () => document.body.textContent ?? "";
export const section = (name: string) => document.querySelector(`section[aria-label="${name}"]`) as HTMLElement | null;
/** The button showing this text or labelled with it. */
export const button = (name: string, within: ParentNode = document) =>
  [...within.querySelectorAll("button")].find((element) => element.textContent?.trim() === name || element.getAttribute("aria-label") === name) as
    | HTMLButtonElement
    | undefined;
