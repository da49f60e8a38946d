// Days and wall-clock times in an account's zone, as the service counts them (its days, weeks and seeds).

const formats = new Map<string, Intl.DateTimeFormat>();
// Zones that are UTC all year: read without the date library, whose first use costs a start of the stand-in dearly.
const UTC_ZONES = new Set(["UTC", "Etc/UTC", "Etc/GMT", "GMT", "Etc/Universal", "Universal", "Etc/Zulu", "Zulu", "Etc/UCT", "UCT"]);

export function partsIn(zone: string, instant: number) {
  if (UTC_ZONES.has(zone)) {
    const date = new Date(instant);
    return { day: date.toISOString().slice(0, 10), hour: date.getUTCHours(), minute: date.getUTCMinutes(), second: date.getUTCSeconds() };
  }
  let format = formats.get(zone);
  if (!format) formats.set(zone, (format = formatIn(zone)));
  const parts = Object.fromEntries(format.formatToParts(new Date(instant)).map((part) => [part.type, part.value]));
  return { day: `${parts.year}-${parts.month}-${parts.day}`, hour: Number(parts.hour), minute: Number(parts.minute), second: Number(parts.second) };
}

function formatIn(zone: string): Intl.DateTimeFormat {
  return new Intl.DateTimeFormat("en-CA", {
    timeZone: zone,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
    hourCycle: "h23",
  });
}

/** The zone's offset from UTC at an instant, in milliseconds. */
function offsetAt(zone: string, instant: number): number {
  const parts = partsIn(zone, instant);
  const wall = Date.parse(`${parts.day}T${String(parts.hour).padStart(2, "0")}:${String(parts.minute).padStart(2, "0")}:${String(parts.second).padStart(2, "0")}Z`);
  return wall - Math.floor(instant / 1000) * 1000;
}

/** The instant of a wall-clock time on a day in a zone (the later one across a change of offset). */
export function zonedInstant(day: string, clock: string, zone: string): number {
  const wall = Date.parse(`${day}T${clock}:00Z`);
  let instant = wall - offsetAt(zone, wall);
  instant = wall - offsetAt(zone, instant);
  return instant;
}

export function addDays(day: string, offset: number): string {
  const date = new Date(`${day}T12:00:00Z`);
  date.setUTCDate(date.getUTCDate() + offset);
  return date.toISOString().slice(0, 10);
}


/** The day of an instant in a zone, "YYYY-MM-DD". */
export function dayIn(zone: string, instant: number): string {
  return partsIn(zone, instant).day;
}

/** The Monday of a day's week. */
export function mondayOf(day: string): string {
  const weekday = new Date(`${day}T12:00:00Z`).getUTCDay();
  return addDays(day, -((weekday + 6) % 7));
}
