// The brand mark: a module of its own, so only the windows that show it load its drawings.
import { BRAND_SMALL_MAX_WIDTH, brandMark } from "../lib/brand-mark.ts";
import { imageRole } from "./line-drawing.tsx";

/** The brand mark at a height; the small cut serves narrow drawings. Labelled only where it carries meaning. */
export function BrandMark({ height = 24, tone = "brand", label }: { height?: number; tone?: "brand" | "quiet"; label?: string }) {
  const small = height * (brandMark.master.width / brandMark.master.height) <= BRAND_SMALL_MAX_WIDTH;
  const cut = small ? brandMark.small : brandMark.master;
  const width = Math.round(((height * cut.width) / cut.height) * 100) / 100;
  return (
    <svg
      className="quv-mark"
      data-cut={small ? "small" : "master"}
      data-tone={tone === "quiet" ? "quiet" : undefined}
      width={width}
      height={height}
      viewBox={`0 0 ${cut.width} ${cut.height}`}
      focusable="false"
      {...imageRole(label)}
    >
      <path d={cut.lines} fill="currentColor" />
      <path d={cut.dot} style={{ fill: "var(--mark-dot)" }} />
    </svg>
  );
}
