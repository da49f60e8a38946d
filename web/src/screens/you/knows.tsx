// What QUV knows about the user, each item forgettable with an undo.
import { useAppCore } from "../../core/context.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { Page } from "../../kit/page.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { undoToast } from "../../core/toasts.ts";
import { useKnows } from "../../services/you/hooks.ts";
import { KNOWS_GROUPS, type KnownItem } from "../../services/you/texts.ts";
import { NOTHING_LEARNED, YOU_BACK, failed, Loading, RowGroup, LoadFailed } from "./parts.tsx";

const KNOWS_TITLES: Record<(typeof KNOWS_GROUPS)[number][0], [string, string | null]> = {
  people: ["People", "Who they are to you stays in People."],
  places: ["Places", null],
  projects: ["Projects", null],
  words: ["Words it learned", "What you say, and what QUV takes it to mean."],
  apps: ["Apps it learned from", "Only which app and when, never what’s inside it."],
};

export function KnowsPage() {
  const core = useAppCore();
  const knowsQuery = useKnows();
  const knows = knowsQuery.data;
  const forget = async (group: keyof typeof KNOWS_TITLES, item: KnownItem) => {
    const key = queryKeys.youKnows();
    const before = core.queryClient.getQueryData<typeof knows>(key);
    const without = (list: KnownItem[] = []) => list.filter((entry) => entry.id !== item.id);
    if (before) core.queryClient.setQueryData(key, { ...before, [group]: without(before[group]) });
    try {
      const answer = (await core.api.forget({ kind: group, id: item.id })) as { id?: string; forgotten?: { id?: string } };
      const forgottenId = answer.forgotten?.id ?? answer.id ?? item.id;
      undoToast(core.toasts, { tone: "info", text: `QUV forgot ${item.name}. Your logs stay.` }, async () => {
        await core.api.unforget(forgottenId);
        void core.queryClient.invalidateQueries({ queryKey: key });
      });
    } catch {
      if (before) core.queryClient.setQueryData(key, before);
      failed(core);
    }
  };
  const groups = KNOWS_GROUPS.filter(([group]) => (knows?.[group]?.length ?? 0) > 0);
  return (
    <Page title="What QUV knows" back={YOU_BACK} sub="From your logs and devices. Forget any of it, and QUV stops using it. Your logs stay.">
      {knowsQuery.isLoading && <Loading label="Loading what QUV knows" />}
      <LoadFailed queries={[knowsQuery]} />
      {knows && groups.length === 0 && <p className="small muted">{NOTHING_LEARNED}</p>}
      {groups.map(([group]) => {
        const [title, sub] = KNOWS_TITLES[group];
        const items = knows![group]!;
        return (
          <RowGroup key={group} label={title} aside={items.length}>
            {sub && <p className="small muted">{sub}</p>}
            <div className="you-chips">
              {items.map((item) => (
                <ChipButton key={item.id} aria-label={`Forget ${item.name}`} onClick={() => void forget(group, item)}>
                  {group === "words" ? `“${item.name}” is ${item.means ?? ""}` : item.name} ×
                </ChipButton>
              ))}
            </div>
          </RowGroup>
        );
      })}
      <p className="small muted">All of it stays yours. Account and data takes it with you or deletes it.</p>
    </Page>
  );
}
