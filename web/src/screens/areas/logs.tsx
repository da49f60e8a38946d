// Every log of the last 30 days, of one area or of all, newest first in sections per day, with chips that narrow the
// list to the most frequent types, tags and person of what loaded.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { LOG_TYPES } from "../../client/schemas/logs.ts";
import { ChipButton } from "../../kit/chips.tsx";
import { Icon } from "../../kit/icons.tsx";
import { Button } from "../../kit/button.tsx";
import { Page } from "../../kit/page.tsx";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { useCatalogueNames } from "../../services/areas/catalogue-names.ts";
import { useLogPages } from "../../kit/log/log-pages.ts";
import { useLogSheet } from "../../kit/log/log-sheet.tsx";
import { LogDays } from "../../kit/log/log-days.tsx";
import { quickFilters, type QuickFilter } from "../../kit/log/quick-filters.ts";

export type LogFilter = QuickFilter["filter"];

export function AreaLogsScreen({ areaId }: { areaId?: string }) {
  const core = useAppCore();
  const names = useCatalogueNames();
  const zone = useTimeZone();
  const logSheet = useLogSheet();
  const [filter, setFilter] = useState<LogFilter | null>(null);
  const area_id = areaId ? { area_id: areaId } : {};
  const base = useLogPages(area_id);
  const chosen = useLogPages({ ...area_id, ...(filter ? { [filter.key]: filter.value } : {}) });
  const tags = useQuery({ queryKey: queryKeys.tags(), queryFn: async () => (await core.api.tags()).tags });
  const tagName = (id: string) => tags.data?.find((tag) => tag.id.toLowerCase() === id.toLowerCase())?.name;
  const typeName = (id: string) => LOG_TYPES.find((type) => type.id === id)?.name;

  const loaded = base.data?.pages.flatMap((page) => page.logs) ?? [];
  const chips = quickFilters(loaded, { type: typeName, tag: tagName, person: (id) => names.person(id) ?? undefined });

  const area = areaId ? names.catalog.area(areaId) : undefined;
  const title = areaId ? `All logs in ${area?.name ?? "this area"}` : "Every log";
  const logs = chosen.data?.pages.flatMap((page) => page.logs) ?? [];

  return (
    <Page title={title} sub="Filter by type, tag or person" {...(areaId ? { back: { to: `/areas/${areaId}`, label: area?.name ?? "Area" } } : {})}>
      {chips.length > 0 && (
        <div role="group" aria-label="Narrow the list" className="logs-chips">
          {chips.map((chip) => {
            const pressed = filter?.key === chip.filter.key && filter.value === chip.filter.value;
            return (
              <ChipButton key={chip.key} selected={pressed} onClick={() => setFilter(pressed ? null : chip.filter)}>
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
          <LogDays
            logs={logs}
            zone={zone}
            now={core.now()}
            lookups={{ area: (id) => names.catalog.area(id) ?? null, typeName: (type) => LOG_TYPES.find((entry) => entry.id === type)?.name }}
            open={logSheet.open}
            heading="h2"
            classes={{ heading: "quv-heading", rows: "area-page__rows" }}
          />
          {chosen.hasNextPage && (
            <Button size="sm" busy={chosen.isFetchingNextPage} onClick={() => void chosen.fetchNextPage()}>
              Show more
            </Button>
          )}
        </>
      )}
      {logSheet.sheet}
    </Page>
  );
}
