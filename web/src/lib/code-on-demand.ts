// Code a window loads when it is first needed rather than with the window: loaded once for every asker, and a load
// that failed is forgotten, so the next ask tries afresh.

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
