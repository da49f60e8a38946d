// The words of kept edits and the project names that services and screens share with the edit service, apart from
// it: the edit service's own code loads only once an edit is first kept.
import type { QueryClient } from "@tanstack/react-query";
import { queryKeys } from "../lib/query-keys.ts";

/** The toast that says an edit was kept offline; `showsLater` for edits whose result only shows once sent. */
export function keptText(persistent: boolean, showsLater = false): string {
  if (!persistent) return "Kept here until you’re back online. Keep QUV open until then.";
  return showsLater ? "Kept on this device. It shows when you’re back online." : "Kept on this device. It syncs when you’re back online.";
}

interface Named {
  id: string;
}

/** Names a project by its id from the cached catalogue; undefined when it is not there. */
export const projectNamer = (queryClient: QueryClient) => (id: string) =>
  queryClient.getQueryData<(Named & { name: string })[]>(queryKeys.projects())?.find((project) => project.id.toLowerCase() === id.toLowerCase())?.name;
