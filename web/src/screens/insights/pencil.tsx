// The stretches whose area is still QUV's guess: the row that counts them under the areas, and the sheet that shows
// each with why it sits in its area and confirms them.
import { useState } from "react";
import type { Block } from "../../client/schemas/timeline.ts";
import { isGuessedArea } from "../../client/record-utils.ts";
import { useAppCore, useTick, useTimeZone } from "../../core/context.tsx";
import { BlockAreaRow } from "../../kit/block-area-row.tsx";
import { cx } from "../../kit/class-join.ts";
import { BlockGlyph, Icon } from "../../kit/icons.tsx";
import { InsightsError } from "../../kit/insights/review.tsx";
import { Sheet, SheetFooter } from "../../kit/sheet.tsx";
import { plainLabel } from "../../lib/labels.ts";
import { useStore } from "../../lib/store.ts";
import { spentDuration } from "../../lib/time.ts";
import { isBlockType } from "../../lib/vocabulary.ts";
import { blockAreaId } from "../../services/areas/areas-model.ts";
import { useCatalogueNames } from "../../services/areas/catalogue-names.ts";
import { areasKey, insightActions, type AreaNotice } from "../../services/insights/actions.ts";
import { stretchWhen, useStretches } from "../../services/insights/figures.ts";

const MINUTE_MS = 60_000;

export function PencilRow({ ids, onOpen }: { ids: readonly string[]; onOpen(): void }) {
  if (ids.length === 0) {
    return (
      <p className="insights-pencil small">
        <Icon name="check" size={16} /> Every stretch has its area, confirmed.
      </p>
    );
  }
  return (
    <button type="button" className="insights-pencil insights-pencil--open press" onClick={onOpen}>
      <span>
        {ids.length} {ids.length === 1 ? "stretch" : "stretches"} in pencil
      </span>
      <span className="small muted">QUV isn't sure of their area. Confirm them, with why.</span>
    </button>
  );
}

export function PencilSheet({ ids, from, to, onClose }: { ids: readonly string[]; from: string; to: string; onClose(): void }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const names = useCatalogueNames();
  const stretches = useStretches(ids, from, to);
  // A running stretch's length goes on with the day's rows and the minute, as the day's figures do.
  const rows = useStore(core.timeline, (state) => state.rows.blocks);
  const now = useTick(MINUTE_MS);
  const [notice, setNotice] = useState<AreaNotice | null>(null);
  const [confirming, setConfirming] = useState(false);
  const guessed = (stretches.data ?? []).filter((block) => {
    const main = block.areas.find((area) => area.role === "main");
    return main !== undefined && isGuessedArea(main);
  });
  const confirmAll = async () => {
    if (confirming || guessed.length === 0) return;
    setConfirming(true);
    // The sheet closes on success, so the answer and its undo are told as a toast; a failure stays in the strip.
    const actions = insightActions(core);
    const done = await actions.setAreas(
      guessed.map((block) => ({ block, areaId: blockAreaId(block)! })),
      names,
      (told) => (told.tone === "danger" ? setNotice(told) : actions.toast(told)),
    );
    setConfirming(false);
    if (done) onClose();
  };
  const footer = (
    <SheetFooter
      primary={
        guessed.length > 0
          ? {
              label: guessed.length === ids.length ? `Confirm all ${guessed.length}` : `Confirm ${guessed.length}`,
              busy: confirming || insightActions(core).busy(areasKey(guessed)),
              onPress: () => void confirmAll(),
            }
          : { label: "Done", onPress: onClose }
      }
    />
  );
  return (
    <Sheet open onOpenChange={(open) => !open && onClose()} label="Stretches in pencil" title="Stretches in pencil" modal footer={footer}>
      <p className="small muted">QUV's best guess for each, and why. Tap the right area to ink it in.</p>
      {notice && (
        <p className={cx("small", notice.tone === "danger" && "insights-notice--danger")} aria-live="polite">
          {notice.text}
        </p>
      )}
      {stretches.isPending ? (
        <p className="small muted" role="status">
          Loading the stretches…
        </p>
      ) : stretches.isError ? (
        <InsightsError error={stretches.error} onRetry={() => void stretches.refetch()} />
      ) : (stretches.data ?? []).length === 0 ? (
        <p className="small muted">Every stretch here has its area now.</p>
      ) : (
        <ul className="insights-stretches">
          {stretches.data!.map((block: Block) => {
            const end = (rows.get(block.id.toLowerCase()) ?? block).end_at;
            return (
              <li key={block.id} className="insights-stretch">
                <p>
                  {isBlockType(block.type) && <BlockGlyph type={block.type} size={16} />} <b>{plainLabel(block)}</b>{" "}
                  <span className="small muted">{spentDuration(Math.min(Date.parse(end), now) - Date.parse(block.start_at))}</span>
                </p>
                <p className="xs muted">{stretchWhen({ ...block, end_at: end }, now, zone)}</p>
                <BlockAreaRow block={block} />
              </li>
            );
          })}
        </ul>
      )}
    </Sheet>
  );
}
