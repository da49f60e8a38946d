// The app rendered as the boot renders it, at a path, over a core stack on the fake service: for the screens' tests.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { QuvApp } from "../shell/app.tsx";
import { createCoreStack, type CoreStack } from "./core-stack.ts";

let shown: { stack: CoreStack; root: Root } | null = null;

/** Renders the app at a path; `setUp` fills the fake service before the first request; `history` lets a test follow the address. */
export async function showApp(
  path: string,
  { now, timers, setUp = () => {}, history }: { now: number | (() => number); timers?: unknown; setUp?: (stack: CoreStack) => void; history?: RouterHistory },
): Promise<CoreStack> {
  const clock = typeof now === "function" ? now : () => now;
  const stack = createCoreStack({ platform: { clock: { now: clock }, ...(timers ? { timers } : {}) }, now: clock });
  setUp(stack);
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  shown = { stack, root };
  await act(async () => root.render(<QuvApp core={stack.core} history={history ?? createMemoryHistory({ initialEntries: [path] })} />));
  return stack;
}

/** Unmounts what `showApp` rendered; for afterEach. */
export function closeApp(): void {
  if (!shown) return;
  const { stack, root } = shown;
  shown = null;
  act(() => root.unmount());
  stack.dispose();
  document.body.innerHTML = "";
}
