// Listed logs under the day each was on, newest first: the lists of an area's, a type's and a tag's logs.
import { LogRow } from "./log-row.tsx";
import { daySections, type ListedLog } from "./log-pages.ts";
import type { RowItem, RowLookups } from "./rows.ts";

export interface LogDaysProps {
  logs: readonly ListedLog[];
  zone: string;
  now: number;
  lookups: RowLookups;
  open: (item: RowItem) => void;
  /** The days' heading level, one below the list's own heading. */
  heading: "h2" | "h3" | "h4";
  classes: { day?: string; heading: string; rows: string };
}

export function LogDays({ logs, zone, now, lookups, open, heading: Heading, classes }: LogDaysProps) {
  return daySections(logs, zone, now).map((section) => (
    <section key={section.day} className={classes.day} aria-label={section.label}>
      <Heading className={classes.heading}>{section.label}</Heading>
      <ul className={classes.rows}>
        {section.logs.map((log, index) => (
          <LogRow key={index} item={log.item} timeZone={zone} lookups={lookups} open={open} />
        ))}
      </ul>
    </section>
  ));
}
