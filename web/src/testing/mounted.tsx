// A piece of the page mounted over a whole core stack in a jsdom test, and taken down again after each test, so no
// render of it runs once the file's document is gone.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { AppCoreProvider } from "../core/context.tsx";
import { createCoreStack, type CoreStack, type CoreStackOptions } from "./core-stack.ts";

let stack: CoreStack | null = null;
let root: Root | null = null;

/** Makes a core stack (`before` may script it first) and renders the content inside its core's provider. */
export async function mountWithCore(content: ReactNode, options: CoreStackOptions = {}, before: (stack: CoreStack) => void = () => {}): Promise<CoreStack> {
  stack = createCoreStack(options);
  before(stack);
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  const made = stack;
  await act(async () => root!.render(<AppCoreProvider core={made.core}>{content}</AppCoreProvider>));
  return made;
}

/** For afterEach: unmounts, disposes the stack and empties the document. */
export function unmountWithCore(): void {
  act(() => root?.unmount());
  root = null;
  stack?.dispose();
  stack = null;
  document.body.innerHTML = "";
}

/** Types into a React-controlled field as a user does. */
export async function typeInto(field: HTMLInputElement | HTMLTextAreaElement, value: string): Promise<void> {
  const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  const setter = Object.getOwnPropertyDescriptor(prototype, "value")!.set!;
  await act(async () => {
    setter.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
