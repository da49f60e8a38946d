// Every name QUV sorts logs by: the log types (the first eight until all are asked for) and the user's tags, each
// leading to its page. The Find screen shows it under its field; /names shows it as a page.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { LOG_TYPES } from "../client/schemas/logs.ts";
import { useAppCore } from "../core/context.tsx";
import { queryKeys } from "../lib/query-keys.ts";
import { cx } from "./class-join.ts";
import { LogGlyph } from "./log/log-row.tsx";
import { typeGlyph } from "./log/rows.ts";

export const namesTexts = {
  title: "Types and tags",
  line: "Every name QUV sorts your logs by",
  everyType: (n: number) => `Every type ${n}`,
  fewer: "Fewer",
  noTags: "No tags yet. Say one with a log, or add one on a log's sheet.",
  addedTag: (name: string) => `${name}, a tag QUV added`,
} as const;

const TYPES_SHOWN = 8;

/** A tag the service added by itself, rather than one the user said or made. */
const addedByQuv = (origin: string) => origin === "quv" || origin === "auto";

export function TypesAndTags({ heading = true }: { heading?: boolean }) {
  const { api } = useAppCore();
  const [allTypes, setAllTypes] = useState(false);
  const tags = useQuery({ queryKey: queryKeys.tags(), queryFn: async () => (await api.tags()).tags });
  const shownTypes = allTypes ? LOG_TYPES : LOG_TYPES.slice(0, TYPES_SHOWN);
  const liveTags = (tags.data ?? []).filter((tag) => !tag.archived);
  return (
    <section className="names" aria-label={namesTexts.title}>
      {heading && (
        <>
          <h2 className="label">{namesTexts.title}</h2>
          <p className="xs muted">{namesTexts.line}</p>
        </>
      )}
      <div className="names-chips">
        {shownTypes.map((type) => (
          <Link key={type.id} to="/type/$typeId" params={{ typeId: type.id }} className="chip press">
            <LogGlyph name={typeGlyph(type.id)} size={14} />
            {type.name}
          </Link>
        ))}
        <button type="button" className="chip press" onClick={() => setAllTypes((all) => !all)}>
          {allTypes ? namesTexts.fewer : namesTexts.everyType(LOG_TYPES.length)}
        </button>
      </div>
      {tags.data && liveTags.length === 0 && <p className="small muted">{namesTexts.noTags}</p>}
      {liveTags.length > 0 && (
        <div className="names-chips">
          {liveTags.map((tag) => {
            const added = addedByQuv(tag.origin);
            return (
              <Link
                key={tag.id}
                to="/tag/$tagId"
                params={{ tagId: tag.id }}
                className={cx("chip press", added && "chip--dashed")}
                aria-label={added ? namesTexts.addedTag(tag.name) : undefined}
              >
                <LogGlyph name="tag" size={14} />
                {tag.name}
              </Link>
            );
          })}
        </div>
      )}
    </section>
  );
}
