// Code a window loads when it is first needed rather than with the window: loaded once for every asker, and a load
// that failed is forgotten, so the next ask tries afresh.
import { useEffect, useState } from "react";

export interface OnDemand<T> {
  /** What the load answered, once it has; else null. */
  loaded(): T | null;
  /** Loads it, once for every asker; a load that failed is tried afresh by the next ask. */
  load(): Promise<T>;
}

export function codeOnDemand<T>(load: () => Promise<T>): OnDemand<T> {
  let value: T | null = null;
  let loading: Promise<T> | null = null;
  return {
    loaded: () => value,
    load: () =>
      (loading ??= load().then(
        (loaded) => (value = loaded),
        (error: unknown) => {
          loading = null;
          throw error;
        },
      )),
  };
}

/**
 * The code for a component that draws with it: loaded while `wanted`, and drawn again once it has come. A load that
 * failed stays failed until `retry`, which asks afresh.
 */
export function useCodeOnDemand<T>(code: OnDemand<T>, wanted = true): { loaded: T | null; failed: boolean; retry(): void } {
  const [failed, setFailed] = useState(false);
  const [, setArrived] = useState(0);
  const loaded = code.loaded();
  const loading = wanted && loaded === null && !failed;
  useEffect(() => {
    if (!loading) return;
    let live = true;
    code.load().then(
      () => live && setArrived((count) => count + 1),
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, [code, loading]);
  return { loaded, failed, retry: () => setFailed(false) };
}
