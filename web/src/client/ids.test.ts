import { describe, expect, it } from "vitest";
import { uuidv7 } from "./ids.ts";

const clock = (ms: number) => ({ now: () => ms });
const fixed = (value: number) => (count: number) => new Uint8Array(count).fill(value);
const shape = /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("uuidv7", () => {
  it.each([
    { ms: 0, random: 0x00, id: "00000000-0000-7000-8000-000000000000" },
    { ms: 0, random: 0xff, id: "00000000-0000-7fff-bfff-ffffffffffff" },
    { ms: 1_772_352_909_042, random: 0x5a, id: "019ca877-2ef2-7a5a-9a5a-5a5a5a5a5a5a" },
    { ms: 2 ** 48 - 1, random: 0x00, id: "ffffffff-ffff-7000-8000-000000000000" },
    { ms: 1.9, random: 0x00, id: "00000000-0001-7000-8000-000000000000" },
  ])("writes $ms ms with random bytes $random", ({ ms, random, id }) => {
    const made = uuidv7(clock(ms), fixed(random));
    expect(made).toMatch(shape);
    expect(made).toBe(id);
  });

  it("puts the time first, so later ids sort after earlier ones", () => {
    const ids = [1, 2, 255, 256, 65_536, 2 ** 32, 2 ** 40].map((ms) => uuidv7(clock(ms)));
    expect([...ids].sort()).toEqual(ids);
    for (const id of ids) expect(id).toMatch(shape);
  });

  it.each([2 ** 48, -1, Number.NaN, Number.POSITIVE_INFINITY, 2 ** 53])("refuses the clock value %s", (ms) => {
    expect(() => uuidv7(clock(ms), fixed(0))).toThrow(new RangeError("the clock is outside UUIDv7's 48-bit millisecond range"));
  });

  it("refuses a random source that gives too few bytes", () => {
    expect(() => uuidv7(clock(0), () => new Uint8Array(9))).toThrow("randomBytes returned too few bytes");
  });

  it("asks for an injected source when the runtime has none", () => {
    const original = globalThis.crypto;
    Object.defineProperty(globalThis, "crypto", { value: undefined, configurable: true });
    try {
      expect(() => uuidv7(clock(0))).toThrow("crypto.getRandomValues is not available: inject randomBytes");
    } finally {
      Object.defineProperty(globalThis, "crypto", { value: original, configurable: true });
    }
  });
});
