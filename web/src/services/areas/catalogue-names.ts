// The catalogue's names for the marks and texts of the areas and insights screens: the area list, an area by id, and
// the name of each area, project, person and group by id in lower case.
import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { useAppCore } from "../../core/context.tsx";
import { useCatalog, type Catalog } from "../../core/day-data.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import type { Names } from "../insights/texts.ts";

export interface CatalogueNames extends Names {
  catalog: Catalog;
}

const lookup = (entries: readonly { id: string; name: string }[]) => {
  const map = new Map(entries.map((entry) => [entry.id.toLowerCase(), entry.name]));
  return (id: string | null | undefined) => (id ? map.get(id.toLowerCase()) : undefined);
};

export function useCatalogueNames(): CatalogueNames {
  const { api } = useAppCore();
  const catalog = useCatalog();
  const groups = useQuery({ queryKey: queryKeys.groups(), queryFn: async () => (await api.groups()).groups });
  return useMemo(
    () => ({
      catalog,
      area: lookup(catalog.areas),
      project: lookup(catalog.projects),
      person: lookup(catalog.people),
      group: lookup(groups.data ?? []),
    }),
    [catalog, groups.data],
  );
}
