// The page's key-value store: one framework store file shared by every window, holding texts.
import { shape } from "../contract/shape.ts";
import { frameworkEvent, pluginCommand } from "../bridge/bridge.ts";
import { call, callPlain, listenTyped } from "../contract/call.ts";

export const preferencesFile = "ui-prefs.json";

export interface KeyValueStore {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  delete(key: string): Promise<void>;
  /** Calls the listener with the key of every change of this store's file, from any window. */
  changes(listener: (key: string) => void): () => void;
}

const storeChangeSchema = shape.object({ rid: shape.number(), key: shape.string() });

export function createKeyValueStore(path: string = preferencesFile): KeyValueStore {
  let handle: Promise<number> | null = null;
  const rid = () => {
    handle ??= call(pluginCommand.storeLoad, { path }, shape.number()).catch((error: unknown) => {
      handle = null;
      throw error;
    });
    return handle;
  };
  return {
    async get(key) {
      const [value] = await call(pluginCommand.storeGet, { rid: await rid(), key }, shape.tuple([shape.unknown(), shape.boolean()]));
      return typeof value === "string" ? value : null;
    },
    async set(key, value) {
      const id = await rid();
      await callPlain(pluginCommand.storeSet, { rid: id, key, value });
      await callPlain(pluginCommand.storeSave, { rid: id });
    },
    async delete(key) {
      const id = await rid();
      await callPlain(pluginCommand.storeDelete, { rid: id, key });
      await callPlain(pluginCommand.storeSave, { rid: id });
    },
    changes(listener) {
      let ownRid: number | null = null;
      rid().then(
        (id) => {
          ownRid = id;
        },
        () => {},
      );
      return listenTyped(frameworkEvent.storeChange, storeChangeSchema, (change) => {
        if (ownRid !== null && change.rid === ownRid) listener(change.key);
      });
    },
  };
}
