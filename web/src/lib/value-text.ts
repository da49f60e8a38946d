// A value with its unit as every screen writes it: minutes as a duration, money with its currency's symbol (or its
// code), anything else as the number and the unit. Numbers are rounded to one decimal and grouped the Indian way.
import { hoursDuration } from "./time.ts";

export const currencySymbols: Readonly<Record<string, string>> = { inr: "₹", usd: "$", eur: "€", gbp: "£", jpy: "¥" };

/** Three-letter units that measure something rather than name a currency. */
const measures = new Set(["min", "cal", "sec", "hrs", "kms", "lbs", "mmhg"]);

const grouped = new Intl.NumberFormat("en-IN", { maximumFractionDigits: 1 });

export function numberText(value: number): string {
  return grouped.format(Math.round(value * 10) / 10);
}

export function isCurrency(unit: string | null | undefined): unit is string {
  if (!unit) return false;
  const code = unit.toLowerCase();
  return code in currencySymbols || (/^[a-z]{3}$/.test(code) && !measures.has(code));
}

/** "₹1,24,000", "USD 12.5"… "1 h 05 m" for minutes; "72.4 kg"; the bare number without a unit. */
export function valueText(value: number, unit: string | null | undefined): string {
  if (unit === "min") return hoursDuration(value * 60_000);
  if (isCurrency(unit)) {
    const symbol = currencySymbols[unit.toLowerCase()];
    return `${symbol ?? `${unit.toUpperCase()} `}${numberText(value)}`;
  }
  return unit ? `${numberText(value)} ${unit}` : numberText(value);
}
