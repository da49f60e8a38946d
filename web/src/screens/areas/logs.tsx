// Every log of the last 30 days, of one area or of all, newest first in sections per day, with chips that narrow the
// list to the most frequent types, tags and person of what loaded.
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { LOG_TYPES } from "../../client/schemas/logs.ts";
import { ChipButton } from "../../kit/chips.tsx";
import { Icon } from "../../kit/icons.tsx";
import { Button } from "../../kit/button.tsx";
import { LogRow } from "../../kit/log/log-row.tsx";
import { Page } from "../../kit/page.tsx";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { dayOf, firstName, parseDay } from "../../lib/time.ts";
import { useCatalogueNames } from "../../services/areas/catalogue-names.ts";
import { openLog, useLogPages, type ListedLog } from "../../kit/log/log-pages.ts";

export type LogFilter = { key: "type" | "tag_id" | "person_id"; value: string };

/** The most frequent values, most frequent first (ties in the order they came). */
export function mostFrequent(values: Iterable<string>, count: number): string[] {
  const seen = new Map<string, number>();
  for (const value of values) seen.set(value, (seen.get(value) ?? 0) + 1);
  return [...seen.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([value]) => value);
}

const LONG_WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const LONG_MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

/** "Monday 2 March". */
export function longDate(day: string): string {
  const { year, month, day: date } = parseDay(day);
  return `${LONG_WEEKDAYS[new Date(Date.UTC(year, month - 1, date)).getUTCDay()]} ${date} ${LONG_MONTHS[month - 1]}`;
}

export function AreaLogsScreen({ areaId }: { areaId?: string }) {
  const core = useAppCore();
  const names = useCatalogueNames();
  const zone = useTimeZone();
  const navigate = useNavigate();
  const [filter, setFilter] = useState<LogFilter | null>(null);
  const area_id = areaId ? { area_id: areaId } : {};
  const base = useLogPages(area_id);
  const chosen = useLogPages({ ...area_id, ...(filter ? { [filter.key]: filter.value } : {}) });
  const tags = useQuery({ queryKey: queryKeys.tags(), queryFn: async () => (await core.api.tags()).tags });
  const tagName = (id: string) => tags.data?.find((tag) => tag.id.toLowerCase() === id.toLowerCase())?.name;
  const typeName = (id: string) => LOG_TYPES.find((type) => type.id === id)?.name ?? id;

  const loaded = base.data?.pages.flatMap((page) => page.logs) ?? [];
  const chips: (LogFilter & { label: string })[] = [
    ...mostFrequent(loaded.flatMap((log) => (log.type ? [log.type] : [])), 2).map((value) => ({ key: "type" as const, value, label: typeName(value) })),
    ...mostFrequent(loaded.flatMap((log) => log.tags), 2).map((value) => ({ key: "tag_id" as const, value, label: tagName(value) ?? "A tag" })),
    ...mostFrequent(loaded.flatMap((log) => log.people), 1).map((value) => ({ key: "person_id" as const, value, label: `With ${firstName(names.person(value) ?? "someone")}` })),
  ];

  const area = areaId ? names.catalog.area(areaId) : undefined;
  const title = areaId ? `All logs in ${area?.name ?? "this area"}` : "Every log";
  const logs = (chosen.data?.pages.flatMap((page) => page.logs) ?? []).slice().sort((a, b) => b.at - a.at);
  const today = dayOf(core.now(), zone);
  const sections: { day: string; logs: ListedLog[] }[] = [];
  for (const log of logs) {
    const day = dayOf(log.at, zone);
    if (sections.at(-1)?.day !== day) sections.push({ day, logs: [] });
    sections.at(-1)!.logs.push(log);
  }

  return (
    <Page title={title} sub="Filter by type, tag or person" {...(areaId ? { back: { to: `/areas/${areaId}`, label: area?.name ?? "Area" } } : {})}>
      {chips.length > 0 && (
        <div role="group" aria-label="Narrow the list" className="logs-chips">
          {chips.map((chip) => {
            const pressed = filter?.key === chip.key && filter.value === chip.value;
            return (
              <ChipButton key={`${chip.key}:${chip.value}`} selected={pressed} onClick={() => setFilter(pressed ? null : { key: chip.key, value: chip.value })}>
                {pressed && <Icon name="check" size={14} />}
                {chip.label}
              </ChipButton>
            );
          })}
        </div>
      )}
      {chosen.isError ? (
        <div className="card areas-failed" role="alert">
          <p>These logs didn't load.</p>
          <Button size="sm" onClick={() => void chosen.refetch()}>
            Try again
          </Button>
        </div>
      ) : chosen.isPending ? (
        <div className="logs-skeleton">
          <span className="sr-only" role="status">
            Loading the logs
          </span>
          {[0, 1, 2].map((row) => (
            <div key={row} className="logs-skeleton__row" aria-hidden="true" />
          ))}
        </div>
      ) : logs.length === 0 ? (
        <p className="muted">Nothing here yet. It fills in as you log.</p>
      ) : (
        <>
          {sections.map((section) => (
            <section key={section.day} aria-label={section.day === today ? "Today" : longDate(section.day)}>
              <h2 className="quv-heading">{section.day === today ? "Today" : longDate(section.day)}</h2>
              <ul className="area-page__rows">
                {section.logs.map((log, index) => (
                  <LogRow
                    key={index}
                    item={log.item}
                    timeZone={zone}
                    lookups={{ area: (id) => names.catalog.area(id) ?? null, typeName: (type) => LOG_TYPES.find((entry) => entry.id === type)?.name }}
                    open={(item) => openLog(navigate, item, zone)}
                  />
                ))}
              </ul>
            </section>
          ))}
          {chosen.hasNextPage && (
            <Button size="sm" busy={chosen.isFetchingNextPage} onClick={() => void chosen.fetchNextPage()}>
              Show more
            </Button>
          )}
        </>
      )}
    </Page>
  );
}
