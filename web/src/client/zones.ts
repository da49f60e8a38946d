// IANA time zones as the service takes them: an old alias becomes its current name first (matched in any letter
// case), then the runtime's date formatter must know the zone.
import { z } from "zod";
import { ZONE_ALIASES } from "./zone-aliases.ts";

const aliasesByLowerName = new Map([...ZONE_ALIASES].map(([old, current]) => [old.toLowerCase(), current]));

/** The current name of an old alias; any other text unchanged. */
export function currentZoneName(zone: string): string {
  return aliasesByLowerName.get(zone.toLowerCase()) ?? zone;
}

export function isKnownZone(zone: string): boolean {
  if (zone === "") return false;
  try {
    new Intl.DateTimeFormat("en-US", { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

export const timeZoneSchema = z
  .string()
  .trim()
  .transform(currentZoneName)
  .refine(isKnownZone, "Invalid IANA time zone");
