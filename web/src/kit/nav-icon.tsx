// The navigation's icons: a module of their own, so only the windows that draw them load their drawings.
import { navIcons, navSet, type NavIconName } from "../lib/nav-icons.ts";
import { LineDrawing } from "./line-drawing.tsx";

/** A navigation icon, drawn heavier when it marks the current place. */
export function NavIcon({ name, size = 20, strong = false, label }: { name: NavIconName; size?: number; strong?: boolean; label?: string }) {
  return (
    <LineDrawing
      drawing={navIcons[name]}
      viewBox={navSet.size}
      stroke={strong ? navSet.strongStroke : navSet.stroke}
      size={size}
      className="nx-icon"
      label={label}
    />
  );
}
