// Typed calls and listens over the bridge: failures become DesktopError, answers and payloads of the wrong shape
// never reach a caller.
import { bridge, findBridge, type InvokeArgs } from "../bridge/bridge.ts";
import { contractMismatch, toDesktopError } from "./errors.ts";
import type { Check } from "./shape.ts";

async function invokeOrThrow(command: string, args?: InvokeArgs): Promise<unknown> {
  try {
    return await bridge().invoke(command, args);
  } catch (failure) {
    throw toDesktopError(failure);
  }
}

/** Calls a command and checks its answer against the schema. */
export async function call<T>(command: string, args: InvokeArgs | undefined, schema: Check<T>): Promise<T> {
  const answer = await invokeOrThrow(command, args);
  const parsed = schema.safeParse(answer);
  if (!parsed.success) throw contractMismatch(command);
  return parsed.data as T;
}

/** Calls a command whose answer does not matter; a failure still throws. */
export async function callPlain(command: string, args?: InvokeArgs): Promise<void> {
  await invokeOrThrow(command, args);
}

export type Unlisten = () => Promise<void>;

/** Registers a handler for an event (target: a window label, or any); answers the function that unregisters. */
export async function listen(
  event: string,
  handler: (payload: unknown) => void,
  target: "any" | string = "any",
): Promise<Unlisten> {
  try {
    return await bridge().listen(event, (message) => handler(message.payload), { target });
  } catch (failure) {
    throw toDesktopError(failure);
  }
}

/**
 * Listens with a schema: payloads that do not fit are dropped. Answers the unsubscribe function at once; calling it
 * before the registration is in place removes the registration when it arrives. A failed registration is swallowed.
 */
export function listenTyped<T>(
  event: string,
  schema: Check<T>,
  handler: (payload: T) => void,
  target: "any" | string = "any",
): () => void {
  let stopped = false;
  let unlisten: Unlisten | null = null;
  if (!findBridge()) return () => {};
  listen(
    event,
    (payload) => {
      if (stopped) return;
      const parsed = schema.safeParse(payload);
      if (parsed.success) handler(parsed.data as T);
    },
    target,
  ).then(
    (registered) => {
      if (stopped) void registered().catch(() => {});
      else unlisten = registered;
    },
    () => {},
  );
  return () => {
    if (stopped) return;
    stopped = true;
    if (unlisten) void unlisten().catch(() => {});
  };
}
