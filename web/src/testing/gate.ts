// A load a test lets arrive, or fail, when it wants: what a module loaded on demand does over a slow or broken link.
import { vi } from "vitest";

export function gate<T>() {
  let open: (value: T) => void = () => {};
  let fail: (error: unknown) => void = () => {};
  const loads = vi.fn(
    () =>
      new Promise<T>((resolve, reject) => {
        open = resolve;
        fail = reject;
      }),
  );
  return { loads, arrive: (value: T) => open(value), fail: (error: unknown) => fail(error) };
}
