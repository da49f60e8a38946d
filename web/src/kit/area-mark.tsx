// An area's mark: a small solid shape on a 12 by 12 grid whose shape and colour follow the area's colour category, so
// areas stay apart without relying on colour alone.
import type { ReactElement } from "react";
import { categoryOfAreaColor } from "../lib/area-color.ts";
import { quvVar } from "../lib/tokens.ts";
import type { ColorCategory } from "../lib/vocabulary.ts";
import { areaCategory, type AreaLike } from "./tints.ts";

const polygon = (points: string) => <polygon points={points} />;

const SHAPES: Partial<Record<ColorCategory, ReactElement>> = {
  blue: <rect x={2.25} y={2.25} width={7.5} height={7.5} rx={1.6} />,
  slate: <rect x={2.25} y={2.25} width={7.5} height={7.5} rx={1.6} />,
  rose: polygon("6,1.6 10.4,6 6,10.4 1.6,6"),
  amber: polygon("6,1.9 10.5,9.9 1.5,9.9"),
  plum: polygon("6,1.5 9.9,3.75 9.9,8.25 6,10.5 2.1,8.25 2.1,3.75"),
  orange: <rect x={1.5} y={3.6} width={9} height={4.8} rx={2.4} />,
};

/** The mark of an area (slate for none), or of a colour given outright (a new area's). */
export function AreaMark({ area, color, size = 12, className }: { area?: AreaLike | null; color?: string; size?: number; className?: string }) {
  const category = color ? categoryOfAreaColor(color, null) : areaCategory(area ?? null);
  const paint = color ?? quvVar("category", category, "edge");
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox="0 0 12 12"
      aria-hidden="true"
      focusable="false"
      fill={paint}
      stroke={paint}
      strokeWidth={0.8}
      strokeLinejoin="round"
      data-category={color ? undefined : category}
    >
      {SHAPES[category] ?? <circle cx={6} cy={6} r={4.1} />}
    </svg>
  );
}
