// The live feed on the desktop: the native side holds the connection and forwards its messages and state as events.
import { liveMessageSchema, type LiveMessage } from "../../client/live-messages.ts";
import { listenTyped } from "../contract/call.ts";
import { events } from "../contract/names.ts";
import { liveStateSchema, type LiveState } from "../contract/schemas.ts";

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

export function createLiveFeed(now: () => number = Date.now): LiveFeed {
  return {
    kind: "external",
    subscribe(handler) {
      let stopped = false;
      const deliver = (message: LiveMessage) => {
        if (!stopped) handler(message);
      };
      const stopMessages = listenTyped(events.host.liveMessage, liveMessageSchema, deliver);
      // Messages may have been missed while the connection was down: a made-up hello makes the client catch up.
      const stopStates = listenTyped(events.host.liveState, liveStateSchema, (state) => {
        if (state.resync) deliver(hello(now));
      });
      queueMicrotask(() => deliver(hello(now)));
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
