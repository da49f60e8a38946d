// The live feed on the desktop: the native side holds the connection and forwards its messages and state as events.
import type { LiveMessage } from "../../client/live-messages.ts";
import type { Check } from "../contract/shape.ts";
import { listenTyped } from "../contract/call.ts";
import { events } from "../contract/names.ts";
import { liveStateSchema, type LiveState } from "../contract/schemas.ts";
import { shape } from "../contract/shape.ts";

export interface LiveFeed {
  kind: "external";
  subscribe(handler: (message: LiveMessage) => void): () => void;
}

export interface ConnectionState {
  state: LiveState["state"];
  since: number;
}

function hello(now: () => number): LiveMessage {
  return { type: "hello", server_time: new Date(now()).toISOString() };
}

/** The check of the service's messages, with the service's schemas: loaded with the first message, not at start. */
export type LoadMessageCheck = () => Promise<Check<LiveMessage>>;

const loadMessageCheck: LoadMessageCheck = async () => (await import("../../client/live-messages.ts")).liveMessageSchema;

export function createLiveFeed(now: () => number = Date.now, loadCheck: LoadMessageCheck = loadMessageCheck): LiveFeed {
  return {
    kind: "external",
    subscribe(handler) {
      let stopped = false;
      const deliver = (message: LiveMessage) => {
        if (!stopped) handler(message);
      };
      // Every message waits for the check and for the messages before it, so they reach the client in order.
      let check: Promise<Check<LiveMessage>> | null = null;
      let missed = false;
      let queue = Promise.resolve();
      const inOrder = (task: () => Promise<void> | void) => {
        queue = queue.then(task);
      };
      const stopMessages = listenTyped(events.host.liveMessage, shape.unknown(), (payload) =>
        inOrder(async () => {
          try {
            check ??= loadCheck();
            const parsed = (await check).safeParse(payload);
            // Messages were dropped while the check could not load: a made-up hello makes the client catch up.
            if (missed) {
              missed = false;
              deliver(hello(now));
            }
            if (parsed.success) deliver(parsed.data as LiveMessage);
          } catch (error) {
            check = null;
            missed = true;
            console.warn("A live message was dropped: its check could not load.", error);
          }
        }),
      );
      // Messages may have been missed while the connection was down: a made-up hello makes the client catch up.
      const stopStates = listenTyped(events.host.liveState, liveStateSchema, (state) => {
        if (state.resync) inOrder(() => deliver(hello(now)));
      });
      inOrder(() => deliver(hello(now)));
      return () => {
        stopped = true;
        stopMessages();
        stopStates();
      };
    },
  };
}

/** Reports each change of the live connection's state, with the time it was seen. */
export function watchConnectionState(listener: (state: ConnectionState) => void, now: () => number = Date.now): () => void {
  let last: LiveState["state"] | null = null;
  return listenTyped(events.host.liveState, liveStateSchema, ({ state }) => {
    if (state === last) return;
    last = state;
    listener({ state, since: now() });
  });
}
