// Where the sun and the moon are: sunrise and sunset by the NOAA general solar position equations, and the moon's
// rise, set and phase by a low-precision lunar theory (Meeus). Accurate to minutes, which is all a sky needs.

const RADIAN = Math.PI / 180;
const sin = (degrees: number) => Math.sin(degrees * RADIAN);
const cos = (degrees: number) => Math.cos(degrees * RADIAN);

export interface Place {
  latitude: number;
  longitude: number;
}

export interface SunTimes {
  /** Local minutes after midnight. */
  sunrise: number;
  sunset: number;
}

/** When the sun does not rise or does not set (polar summer and winter) the day counts these. */
export const POLAR_SUN: SunTimes = { sunrise: 360, sunset: 1080 };

const isLeap = (year: number) => (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;

function dayOfYear(year: number, month: number, day: number): number {
  return Math.round((Date.UTC(year, month - 1, day) - Date.UTC(year, 0, 1)) / 86_400_000) + 1;
}

/**
 * Sunrise and sunset of a local date at a place, in local minutes, for a zone `offsetMinutes` ahead of UTC. Each is
 * first estimated with the sun's position at noon, then once more with its position at the hour of that estimate.
 */
export function sunTimes(date: { year: number; month: number; day: number }, place: Place, offsetMinutes: number): SunTimes {
  const days = isLeap(date.year) ? 366 : 365;
  const ordinal = dayOfYear(date.year, date.month, date.day);
  const estimate = (hour: number, rising: boolean): number | null => {
    const year = ((2 * Math.PI) / days) * (ordinal - 1 + (hour - 12) / 24);
    const equationOfTime =
      229.18 *
      (0.000075 + 0.001868 * Math.cos(year) - 0.032077 * Math.sin(year) - 0.014615 * Math.cos(2 * year) - 0.040849 * Math.sin(2 * year));
    const declination =
      0.006918 -
      0.399912 * Math.cos(year) +
      0.070257 * Math.sin(year) -
      0.006758 * Math.cos(2 * year) +
      0.000907 * Math.sin(2 * year) -
      0.002697 * Math.cos(3 * year) +
      0.00148 * Math.sin(3 * year);
    const latitude = place.latitude * RADIAN;
    const cosHourAngle =
      Math.cos(90.833 * RADIAN) / (Math.cos(latitude) * Math.cos(declination)) - Math.tan(latitude) * Math.tan(declination);
    if (!(Math.abs(cosHourAngle) <= 1)) return null;
    const hourAngle = Math.acos(cosHourAngle) / RADIAN;
    const utc = 720 - 4 * (place.longitude + (rising ? hourAngle : -hourAngle)) - equationOfTime;
    return utc + offsetMinutes;
  };
  const refine = (rising: boolean) => {
    const first = estimate(12, rising);
    return first === null ? null : estimate(first / 60, rising);
  };
  const sunrise = refine(true);
  const sunset = refine(false);
  if (sunrise === null || sunset === null) return POLAR_SUN;
  return { sunrise, sunset };
}

interface LunarElements {
  t: number;
  jd: number;
  d: number;
  m: number;
  mPrime: number;
  f: number;
  lPrime: number;
}

function lunarElements(instant: number): LunarElements {
  const jd = instant / 86_400_000 + 2440587.5;
  const t = (jd - 2451545) / 36525;
  return {
    t,
    jd,
    lPrime: 218.3164477 + 481267.88123421 * t,
    d: 297.8501921 + 445267.1114034 * t,
    m: 357.5291092 + 35999.0502909 * t,
    mPrime: 134.9633964 + 477198.8675055 * t,
    f: 93.272095 + 483202.0175233 * t,
  };
}

/** The moon's altitude above the horizon, in degrees, without parallax or refraction. */
export function moonAltitude(instant: number, place: Place): number {
  const { t, jd, lPrime, d, m, mPrime, f } = lunarElements(instant);
  const longitude =
    lPrime + 6.289 * sin(mPrime) + 1.274 * sin(2 * d - mPrime) + 0.658 * sin(2 * d) + 0.214 * sin(2 * mPrime) - 0.186 * sin(m) - 0.114 * sin(2 * f);
  const latitude = 5.128 * sin(f) + 0.281 * sin(mPrime + f) + 0.278 * sin(mPrime - f) + 0.173 * sin(2 * d - f);
  const obliquity = 23.439291 - 0.0130042 * t;
  const rightAscension = Math.atan2(sin(longitude) * cos(obliquity) - Math.tan(latitude * RADIAN) * sin(obliquity), cos(longitude)) / RADIAN;
  const declination = Math.asin(sin(latitude) * cos(obliquity) + cos(latitude) * sin(obliquity) * sin(longitude)) / RADIAN;
  const siderealTime = 280.46061837 + 360.98564736629 * (jd - 2451545) + 0.000387933 * t * t;
  const hourAngle = siderealTime + place.longitude - rightAscension;
  return Math.asin(sin(place.latitude) * sin(declination) + cos(place.latitude) * cos(declination) * cos(hourAngle)) / RADIAN;
}

/** The lit share of the moon's disc (0 new, 1 full) and whether it is growing. */
export function moonPhase(instant: number): { lit: number; waxing: boolean } {
  const { d, m, mPrime } = lunarElements(instant);
  const phaseAngle =
    180 - d - 6.289 * sin(mPrime) + 2.1 * sin(m) - 1.274 * sin(2 * d - mPrime) - 0.658 * sin(2 * d) - 0.214 * sin(2 * mPrime) - 0.11 * sin(d);
  return { lit: (1 + cos(phaseAngle)) / 2, waxing: ((d % 360) + 360) % 360 < 180 };
}

export interface MoonWindow {
  /** Local minutes after the date's midnight; negative before it, above 1440 on the next day. */
  moonrise: number;
  moonset: number;
}

/** Altitude the moon's upper edge crosses when it rises or sets, roughly. */
const HORIZON = 0.125;
const SAMPLE_FROM = -720;
const SAMPLE_TO = 3180;
const SAMPLE_STEP = 10;

interface Crossing {
  at: number;
  rising: boolean;
}

/** Rises and sets from half a day before midnight to over two days after, and whether the moon was up at the start. */
function crossings(midnight: number, place: Place): { upAtStart: boolean; events: Crossing[] } {
  const events: Crossing[] = [];
  let previous = moonAltitude(midnight + SAMPLE_FROM * 60_000, place);
  const upAtStart = previous >= HORIZON;
  for (let minute = SAMPLE_FROM + SAMPLE_STEP; minute <= SAMPLE_TO; minute += SAMPLE_STEP) {
    const altitude = moonAltitude(midnight + minute * 60_000, place);
    if (previous < HORIZON !== altitude < HORIZON) {
      const at = minute - SAMPLE_STEP + (SAMPLE_STEP * (HORIZON - previous)) / (altitude - previous);
      events.push({ at, rising: altitude >= HORIZON });
    }
    previous = altitude;
  }
  return { upAtStart, events };
}

const MOON_CACHE_LIMIT = 16;
const moonCache = new Map<string, ReturnType<typeof crossings>>();

/**
 * The moon's window for a local date (its midnight as an instant) at a place, seen from `now` (minutes after that
 * midnight): the window that holds now, else the next rise, else the last one. A missing rise counts as twelve hours
 * before now and a missing set as twelve hours after; a moon that never rises in the whole span stays below.
 */
export function moonWindow(midnight: number, place: Place, now: number): MoonWindow {
  const key = `${midnight}:${place.latitude.toFixed(2)}:${place.longitude.toFixed(2)}`;
  let found = moonCache.get(key);
  if (!found) {
    found = crossings(midnight, { latitude: Number(place.latitude.toFixed(2)), longitude: Number(place.longitude.toFixed(2)) });
    moonCache.set(key, found);
    if (moonCache.size > MOON_CACHE_LIMIT) moonCache.clear();
  }
  const windows: { rise: number | null; set: number | null }[] = [];
  let open: { rise: number | null; set: number | null } | null = found.upAtStart ? { rise: null, set: null } : null;
  for (const event of found.events) {
    if (event.rising) {
      open = { rise: event.at, set: null };
    } else if (open) {
      open.set = event.at;
      windows.push(open);
      open = null;
    }
  }
  if (open) windows.push(open);
  if (windows.length === 0) return { moonrise: now + 720, moonset: now + 1440 };
  const chosen =
    windows.find(({ rise, set }) => (rise ?? -Infinity) <= now && now <= (set ?? Infinity)) ??
    windows.find(({ rise }) => rise !== null && rise > now) ??
    windows[windows.length - 1]!;
  return { moonrise: chosen.rise ?? now - 720, moonset: chosen.set ?? now + 720 };
}
