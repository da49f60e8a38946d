// Time-ordered identifiers (UUID version 7) for the records the interface creates: 48 bits of milliseconds, then
// 74 random bits. Ids made within one millisecond are not ordered among themselves.

export const uuidPattern = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
export const uuidV7Pattern = /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export function isUuid(value: unknown): value is string {
  return typeof value === "string" && uuidPattern.test(value);
}

export function isUuidV7(value: unknown): value is string {
  return typeof value === "string" && uuidV7Pattern.test(value);
}

export type RandomBytes = (count: number) => Uint8Array;

const maxMs = 2 ** 48;

function defaultRandomBytes(count: number): Uint8Array {
  const crypto = globalThis.crypto;
  if (!crypto || typeof crypto.getRandomValues !== "function") {
    throw new Error("crypto.getRandomValues is not available: inject randomBytes");
  }
  return crypto.getRandomValues(new Uint8Array(count));
}

export function uuidv7(clock: { now(): number } = Date, randomBytes: RandomBytes = defaultRandomBytes): string {
  const ms = Math.floor(clock.now());
  if (!Number.isSafeInteger(ms) || ms < 0 || ms >= maxMs) {
    throw new RangeError("the clock is outside UUIDv7's 48-bit millisecond range");
  }
  const random = randomBytes(10);
  if (random.length < 10) throw new Error("randomBytes returned too few bytes");
  const bytes = new Uint8Array(16);
  // 48 bits do not fit a 32-bit shift: split into the high 16 and low 32 bits.
  const high = Math.floor(ms / 2 ** 32);
  const low = ms % 2 ** 32;
  bytes[0] = (high >>> 8) & 0xff;
  bytes[1] = high & 0xff;
  bytes[2] = (low >>> 24) & 0xff;
  bytes[3] = (low >>> 16) & 0xff;
  bytes[4] = (low >>> 8) & 0xff;
  bytes[5] = low & 0xff;
  bytes.set(random.subarray(0, 10), 6);
  bytes[6] = 0x70 | (bytes[6]! & 0x0f);
  bytes[8] = 0x80 | (bytes[8]! & 0x3f);
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
