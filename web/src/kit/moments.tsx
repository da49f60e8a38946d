// The two views of moments on a day: the marks in the timeline's margin and the sheet one mark opens.
import { Link } from "@tanstack/react-router";
import { useEffect, useRef } from "react";
import type { Switches } from "../client/schemas/account.ts";
import { useAppCore } from "../core/context.tsx";
import { useCatalog } from "../core/day-data.ts";
import { useStore } from "../lib/store.ts";
import { countAmountText, isOpenPromise, layoutMargin, MARGIN_LABEL, momentLabel, type MarginMark } from "../services/moments/marks.ts";
import { momentActions } from "../services/moments/moment-actions.ts";
import { useSwitches as useAccountSwitches } from "../services/settings/hooks.ts";
import { momentFooter, momentLines, momentPlace, momentSummary } from "../services/moments/sheet-text.ts";
import { cx } from "./class-join.ts";
import { Glyph } from "./icons.tsx";
import { Sheet, SheetFooter, SheetGroup, SheetRow, SheetRows } from "./sheet.tsx";

export const MARK_SIZE = 24;
export const MARK_GAP = 2;

/** The count switches of the account (the settings' switches answer). */
export function useSwitches(): Switches | undefined {
  return useAccountSwitches().switches ?? undefined;
}

export interface MomentMarginProps {
  marks: readonly MarginMark[];
  from: number;
  to: number;
  laneHeight: number;
  selectedId: string | null;
  onOpen(mark: MarginMark): void;
}

export function MomentMargin({ marks, from, to, laneHeight, selectedId, onOpen }: MomentMarginProps) {
  const shown = marks.filter((mark) => mark.at >= from && mark.at <= to);
  const span = Math.max(1, to - from);
  const centres = layoutMargin(
    shown.map((mark) => ((mark.at - from) / span) * laneHeight),
    MARK_SIZE,
    MARK_GAP,
    laneHeight,
  );
  // Marks present at the first render stay still; later ones arrive.
  const seen = useRef<Set<string> | null>(null);
  const first = seen.current === null;
  const arriving = first ? new Set<string>() : new Set(shown.map((mark) => mark.moment.id).filter((id) => !seen.current!.has(id)));
  useEffect(() => {
    seen.current = new Set([...(seen.current ?? []), ...shown.map((mark) => mark.moment.id)]);
  });
  return (
    <ul className="moment-margin" aria-label={MARGIN_LABEL} style={{ height: laneHeight }}>
      {shown.map((mark, index) => (
        <li key={mark.moment.id} className="moment-margin__item" style={{ top: centres[index]! - MARK_SIZE / 2 }}>
          <button
            type="button"
            className={cx(
              "moment-mark press",
              mark.glyph === "words" && "moment-mark--words",
              mark.pencil && "moment-mark--pencil",
              mark.open && "moment-mark--open",
              arriving.has(mark.moment.id) && "moment-mark--arriving",
            )}
            aria-label={mark.label}
            aria-pressed={selectedId?.toLowerCase() === mark.moment.id.toLowerCase()}
            onClick={() => onOpen(mark)}
          >
            <Glyph name={mark.glyph} size={16} />
          </button>
        </li>
      ))}
    </ul>
  );
}

export interface MomentSheetProps {
  momentId: string;
  day: string;
  zone: string;
  onClose(): void;
}

export function MomentSheet({ momentId, zone, onClose }: MomentSheetProps) {
  const core = useAppCore();
  const actions = momentActions(core);
  const catalog = useCatalog();
  const rows = useStore(core.timeline, (state) => state.rows);
  const moment = rows.moments.get(momentId.toLowerCase());
  const gone = !moment || moment.deleted_at !== null;

  useEffect(() => {
    if (gone) onClose();
  }, [gone, onClose]);

  const projectName = (id: string) => catalog.project(id)?.name;
  if (!moment || gone) return null;

  const label = momentLabel(moment);
  const summary = momentSummary(moment, momentPlace(moment, rows.blocks.values(), zone, projectName));
  const people = moment.people_ids.map((id) => catalog.person(id)).filter((person) => person !== undefined);
  const project = catalog.project(moment.project_id);
  const plan = moment.plan_item_id ? (rows.plans.get(moment.plan_item_id.toLowerCase()) ?? null) : null;
  const page = people[0]?.name ?? project?.name ?? "Today";
  const lines = momentLines(moment, { plan, page, zone, now: core.now() });
  const footer = momentFooter(moment);
  const open = isOpenPromise(moment);
  const primary = () => {
    if (footer.primary === "Looks right") void actions.confirm(moment);
    else if (footer.primary === "I’ve done it") {
      void actions.done(moment);
      onClose();
    } else onClose();
  };

  return (
    <Sheet
      open
      onOpenChange={(next) => !next && onClose()}
      label={label}
      title={label}
      summary={summary}
      footer={
        <SheetFooter
          primary={{ label: footer.primary, onPress: primary }}
          secondary={footer.alsoDone && open ? [{ label: "I’ve done it", onPress: () => void actions.done(moment) }] : []}
          more={[{ label: "Delete this mark", sub: "You can undo it.", danger: true, onPress: () => void actions.remove(moment) }]}
        />
      }
    >
      {moment.text && <p className="moment-sheet__words">“{moment.text}”</p>}
      {(moment.kind === "count" || people.length > 0 || project) && (
        <SheetGroup>
          <SheetRows>
            {moment.kind === "count" && <SheetRow label="How many" value={countAmountText(moment.amount ?? 0, moment.amount_max, moment.unit)} pencil={moment.status === "suggested"} />}
            {people.length > 0 && (
              <SheetRow
                label="With"
                wrap
                value={people.map((person) => (
                  <Link key={person.id} to={`/page/person/${person.id}`} className="chip press">
                    {person.name}
                  </Link>
                ))}
              />
            )}
            {project && (
              <SheetRow
                label="For"
                value={
                  <Link to={`/page/project/${project.id}`} className="chip press">
                    {project.name}
                  </Link>
                }
              />
            )}
          </SheetRows>
        </SheetGroup>
      )}
      {lines.map((line) => (
        <p key={line} className="moment-sheet__line small muted">
          {line}
        </p>
      ))}
    </Sheet>
  );
}
