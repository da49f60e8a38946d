// The small observable state containers of the interface (toasts, view, sync, preferences, weather, ...), and the
// hook through which components read them. Every store of the page is made here, so all of them behave alike.
import { useStore as useZustandStore } from "zustand";
import { createStore as createZustandStore, type StoreApi } from "zustand/vanilla";

/**
 * A store: `getState`; `setState` merges a partial state (or the result of an updater) shallowly, or replaces the
 * state when its second argument is true; `subscribe` calls the listener with the new and the previous state after
 * every change and answers the function that unsubscribes; `getInitialState` gives the state the store began with.
 */
export type Store<T> = StoreApi<T>;

/** What a reader of a store needs; a store hands it on without giving away `setState`. */
export type ReadableStore<T> = Pick<Store<T>, "getState" | "getInitialState" | "subscribe">;

export function createStore<T extends object>(initial: T): Store<T> {
  return createZustandStore<T>()(() => initial);
}

/**
 * The selected part of a store's state; the component renders again when that part changes (by `Object.is`). A
 * selector must answer the same value for the same state: one that builds a new object each time never settles.
 */
export function useStore<T, U>(store: ReadableStore<T>, selector: (state: T) => U): U {
  return useZustandStore(store, selector);
}
