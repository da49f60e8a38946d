// What every seed is made from: the service's clock at the account's first use and the account's time zone. A seed
// is a pure function of these, so the same day in the same zone gives the same account (and the same screenshots):
// times are the zone's wall-clock times of days counted from today, ids are made from the seed's area and a number.
import { addDays, partsIn, zonedInstant } from "../zones.ts";

export interface SeedContext {
  /** The instant the account was first used. */
  now: number;
  zone: string;
  /** Today in the zone, "YYYY-MM-DD". */
  today: string;
  /** The day `offset` days from today (negative: before). */
  day(offset: number): string;
  /** The instant of a wall-clock time ("HH:MM") on the day `offset` days from today, in the zone. */
  at(offset: number, clock: string): string;
  /** Minutes since midnight of `now` in the zone. */
  minuteOfDay: number;
  /** A device-made id (UUIDv7 form) of an area's record; the same area and number give the same id. */
  v7(area: number, n: number): string;
  /** A service-made id (UUIDv4 form). */
  uuid(area: number, n: number): string;
}

const hex = (value: number, width: number) => value.toString(16).padStart(width, "0").slice(-width);

export function seedContext(now: number, zone: string): SeedContext {
  const here = partsIn(zone, now);
  return {
    now,
    zone,
    today: here.day,
    minuteOfDay: here.hour * 60 + here.minute,
    day: (offset) => addDays(here.day, offset),
    at: (offset, clock) => new Date(zonedInstant(addDays(here.day, offset), clock, zone)).toISOString(),
    v7: (area, n) => `0190a000-${hex(area, 4)}-7${hex(n >> 12, 3)}-8${hex(n, 3)}-${hex(area, 4)}${hex(n, 8)}`,
    uuid: (area, n) => `5eed0000-${hex(area, 4)}-4${hex(n >> 12, 3)}-8${hex(n, 3)}-${hex(area, 4)}${hex(n, 8)}`,
  };
}

/** The zone this machine runs in (the demo account lives where its user is). */
export function localZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
}
