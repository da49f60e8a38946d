// A block's area row: why the block is in its area, the chips to put it in another, and a small form to make a new
// area for it. Answers and their undo are told on the row's own notice line.
import { useRef, useState } from "react";
import type { LifeArea } from "../client/schemas/catalogue.ts";
import type { Block } from "../client/schemas/timeline.ts";
import { isGuessedArea } from "../client/record-utils.ts";
import { useAppCore } from "../core/context.tsx";
import { plainLabel } from "../lib/labels.ts";
import { useCatalogueNames } from "../services/areas/catalogue-names.ts";
import { reasonLine } from "../services/areas/reason-line.ts";
import { areasKey, insightActions, type AreaNotice } from "../services/insights/actions.ts";
import { newAreaColor } from "../services/insights/texts.ts";
import { NEW_AREA_NAME_MAX_CHARS, areaList, isAreaNameTaken, newAreaName } from "../services/areas/areas-model.ts";
import { Button } from "./button.tsx";
import { ChipButton } from "./chips.tsx";
import { cx } from "./class-join.ts";
import { Glyph, Icon } from "./icons.tsx";
import { areaTint } from "./log/rows.ts";
import { OWN_ESCAPE } from "./sheet.tsx";

/** `label`: false where what holds the row names it already (a sheet's "Life area" group), so it is not said twice. */
export function BlockAreaRow({ block, label = true }: { block: Block; label?: boolean }) {
  const core = useAppCore();
  const names = useCatalogueNames();
  const { catalog } = names;
  const [notice, setNotice] = useState<AreaNotice | null>(null);
  const [sending, setSending] = useState<string | null>(null);
  const [undoing, setUndoing] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [name, setName] = useState("");
  const [making, setMaking] = useState(false);
  const newChip = useRef<HTMLButtonElement>(null);
  const actions = insightActions(core);

  const entry = block.areas.find((area) => area.role === "main") ?? null;
  const current = entry ? catalog.area(entry.area_id) : undefined;
  const guessed = entry !== null && isGuessedArea(entry);
  const title = block.title?.trim() || "Area";
  const chips = [...(current ? [current] : []), ...areaList(catalog.areas).filter((area) => !area.off && area.id.toLowerCase() !== current?.id.toLowerCase())]
    .map((area) => catalog.area(area.id))
    .filter((area): area is LifeArea => area !== undefined);

  const choose = async (area: LifeArea) => {
    const isCurrent = area.id.toLowerCase() === current?.id.toLowerCase();
    if (sending !== null || actions.busy(areasKey([block])) || (isCurrent && !guessed)) return;
    setSending(area.id);
    await actions.setAreas([{ block, areaId: area.id }], names, setNotice);
    setSending(null);
  };

  const normalised = newAreaName(name);
  const taken = normalised !== "" && isAreaNameTaken(normalised, catalog.areas);
  const make = async () => {
    if (normalised === "" || taken || making) return;
    setMaking(true);
    const made = await actions.makeArea(block, normalised, setNotice);
    setMaking(false);
    if (made) {
      setFormOpen(false);
      setName("");
      newChip.current?.focus();
    }
  };

  const reason = reasonLine(block, names);

  return (
    <div className="area-row">
      {label && <span className="area-row__label small muted">Area</span>}
      <p className={cx("area-row__why small", guessed && "area-row__why--pencil")}>
        {current && !guessed ? <span className="area-row__mark" style={areaTint(current)} aria-hidden="true" /> : <Glyph name="dashedRing" size={12} />}
        {/* One run of text: the row spaces its parts apart, and the comma belongs to the name before it. */}
        <span>
          <b>{reason?.lead ?? "No area"}</b>
          {reason && (reason.pencil ? ` ${reason.rest}` : `, ${reason.rest}`)}
        </span>
      </p>
      <div role="group" aria-label={`Area for ${title}`} className="area-row__chips">
        {chips.map((area) => {
          const isCurrent = area.id.toLowerCase() === current?.id.toLowerCase();
          return (
            <ChipButton
              key={area.id}
              selected={isCurrent}
              aria-busy={sending === area.id || undefined}
              disabled={sending !== null}
              className={cx(isCurrent && guessed && "chip--pencil", sending === area.id && "chip--sending")}
              style={isCurrent && guessed ? areaTint(area) : undefined}
              onClick={() => void choose(area)}
            >
              {area.name}
            </ChipButton>
          );
        })}
        <button type="button" ref={newChip} className="chip press" aria-expanded={formOpen} onClick={() => setFormOpen((open) => !open)}>
          <Icon name="plus" size={14} />
          New area
        </button>
      </div>
      {formOpen && (
        <div className="area-row__form">
          <p className="small muted">For “{block.title?.trim() || plainLabel(block)}”, and anything like it later. QUV gives it a colour and a mark.</p>
          <input
            className="input"
            autoFocus
            maxLength={NEW_AREA_NAME_MAX_CHARS}
            placeholder="Name it, like Family or Life admin"
            aria-label="Name of the new area"
            value={name}
            {...OWN_ESCAPE}
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                void make();
              } else if (event.key === "Escape") {
                event.preventDefault();
                event.stopPropagation();
                setFormOpen(false);
                newChip.current?.focus();
              }
            }}
          />
          <p className="area-row__preview small" aria-live="polite">
            <span className="area-row__mark" style={{ background: newAreaColor(catalog.areas.filter((area) => !area.is_default).length) }} aria-hidden="true" />
            {taken ? `You already have ${normalised}` : normalised || "Your new area"}
          </p>
          <div className="area-row__buttons">
            <Button variant="primary" size="sm" busy={making} disabled={normalised === "" || taken} onClick={() => void make()}>
              Make it
            </Button>
            <Button variant="quiet" size="sm" onClick={() => setFormOpen(false)}>
              Cancel
            </Button>
          </div>
        </div>
      )}
      <p className={cx("area-row__notice small", notice?.tone === "danger" && "area-row__notice--danger")} aria-live="polite">
        {notice?.text}
        {notice?.undo && (
          <Button
            variant="quiet"
            size="sm"
            busy={undoing}
            onClick={async () => {
              setUndoing(true);
              await notice.undo!();
              setUndoing(false);
            }}
          >
            Undo
          </Button>
        )}
      </p>
    </div>
  );
}
