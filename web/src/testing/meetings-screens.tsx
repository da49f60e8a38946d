// The meetings screens rendered as the app renders them, over the fake service with its meetings, for the screens'
// tests; with the ways those tests find sections, buttons and text.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { createMemoryHistory } from "@tanstack/react-router";
import { vi } from "vitest";
import { QuvApp } from "../shell/app.tsx";
import { createCoreStack, type CoreStack } from "./core-stack.ts";
import { installMeetings, type MeetingsFake } from "./fake-service/meetings.ts";

export interface MeetingsScreen {
  stack: CoreStack;
  fake: MeetingsFake;
}

let shown: { stack: CoreStack; root: Root } | null = null;

/** Renders the app at a path; `setUp` fills the fake service before the first request. */
export async function showMeetings(
  path: string,
  { now, timers, settings = {}, setUp = () => {} }: { now: number; timers?: unknown; settings?: Record<string, unknown>; setUp?: (fake: MeetingsFake) => void },
): Promise<MeetingsScreen> {
  const stack = createCoreStack({ platform: { clock: { now: () => now }, ...(timers ? { timers } : {}) }, now: () => now });
  const fake = installMeetings(stack.service, settings);
  setUp(fake);
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  shown = { stack, root };
  await act(async () => root.render(<QuvApp core={stack.core} history={createMemoryHistory({ initialEntries: [path] })} />));
  return { stack, fake };
}

/** Unmounts what `showMeetings` rendered; for afterEach. */
export function closeMeetings(): void {
  if (!shown) return;
  const { stack, root } = shown;
  shown = null;
  act(() => root.unmount());
  stack.dispose();
  document.body.innerHTML = "";
}

export const waitFor = (check: () => void) => vi.waitFor(check, { timeout: 10_000 });
export const text = () => document.body.textContent ?? "";
export const section = (name: string) => document.querySelector(`section[aria-label="${name}"]`) as HTMLElement | null;
/** The button showing this text or labelled with it. */
export const button = (name: string, within: ParentNode = document) =>
  [...within.querySelectorAll("button")].find((element) => element.textContent?.trim() === name || element.getAttribute("aria-label") === name) as
    | HTMLButtonElement
    | undefined;
