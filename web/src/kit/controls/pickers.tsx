// The colour picker of areas and projects, and the pickers of one area or several. Each choice is a radio or a chip;
// the stored value stays the screen's.
import { useId } from "react";
import type { LifeArea } from "../../client/schemas/catalogue.ts";
import { categoryOfAreaColor } from "../../lib/area-color.ts";
import { categoryTokens } from "../../lib/tokens.ts";
import { colorCategories, type ColorCategory } from "../../lib/vocabulary.ts";
import { ChipButton } from "../chips.tsx";
import { Icon } from "../icons.tsx";
import { categoryTint } from "../tints.ts";

/** The colour stored when a category is picked: its light edge colour. */
export const categoryColor: Readonly<Record<ColorCategory, string>> = Object.fromEntries(
  colorCategories.map((category) => [category, categoryTokens[category].light.edge]),
) as Record<ColorCategory, string>;

/** The category a stored colour (or an area key's default) shows as; none when there is neither. */
export function areaColorCategory(color: string | null | undefined, areaKey: string | null | undefined): ColorCategory | null {
  if (!color && !areaKey) return null;
  return categoryOfAreaColor(color, areaKey);
}

const capitalised = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

export interface ColourPickerProps {
  label: string;
  value: string | null | undefined;
  onChange: (color: string | null) => void;
  allowNone?: boolean;
  areaKey?: string | null;
}

export function ColourPicker({ label, value, onChange, allowNone = false, areaKey = null }: ColourPickerProps) {
  const name = useId();
  const chosen = areaColorCategory(value, areaKey);
  return (
    <fieldset className="colour-picker">
      <legend className="sr-only">{label}</legend>
      {allowNone && (
        <label className="colour-choice colour-choice--none">
          <input type="radio" className="sr-only" name={name} checked={chosen === null} onChange={() => onChange(null)} aria-label="None" />
          <span className="colour-choice__swatch" aria-hidden="true">
            {chosen === null && <Icon name="check" size={14} />}
          </span>
        </label>
      )}
      {colorCategories.map((category) => (
        <label key={category} className="colour-choice" style={categoryTint(category)}>
          <input
            type="radio"
            className="sr-only"
            name={name}
            checked={chosen === category}
            onChange={() => onChange(categoryColor[category])}
            aria-label={capitalised(category)}
          />
          <span className="colour-choice__swatch" aria-hidden="true">
            {chosen === category && <Icon name="check" size={14} />}
          </span>
        </label>
      ))}
    </fieldset>
  );
}

type AreaChoice = Pick<LifeArea, "id" | "name" | "archived">;

const sameId = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/** The areas a picker offers: those not archived, and any chosen ones that are. */
function offeredAreas<T extends AreaChoice>(areas: readonly T[], chosen: readonly string[]): T[] {
  return areas.filter((area) => !area.archived || chosen.some((id) => sameId(id, area.id)));
}

export interface AreaPickerProps {
  label: string;
  areas: readonly AreaChoice[];
  value: string | null | undefined;
  onChange: (id: string | null) => void;
}

export function AreaPicker({ label, areas, value, onChange }: AreaPickerProps) {
  const chosen = value ? [value] : [];
  return (
    <fieldset className="area-picker">
      <legend className="sr-only">{label}</legend>
      {offeredAreas(areas, chosen).map((area) => {
        const selected = value != null && sameId(value, area.id);
        return (
          <ChipButton key={area.id} selected={selected} onClick={() => onChange(selected ? null : area.id)}>
            {area.name}
          </ChipButton>
        );
      })}
    </fieldset>
  );
}

export interface AreasPickerProps {
  label: string;
  areas: readonly AreaChoice[];
  value: readonly string[];
  max: number;
  onChange: (ids: string[]) => void;
}

export function AreasPicker({ label, areas, value, max, onChange }: AreasPickerProps) {
  const full = value.length >= max;
  return (
    <fieldset className="area-picker">
      <legend className="sr-only">{label}</legend>
      {offeredAreas(areas, value).map((area) => {
        const selected = value.some((id) => sameId(id, area.id));
        return (
          <ChipButton
            key={area.id}
            selected={selected}
            disabled={!selected && full}
            onClick={() => onChange(selected ? value.filter((id) => !sameId(id, area.id)) : [...value, area.id])}
          >
            {area.name}
          </ChipButton>
        );
      })}
    </fieldset>
  );
}
