// Chips and tiles: small labels, toggles, category and type marks.
import type { ButtonHTMLAttributes, ReactNode } from "react";
import type { GlyphName } from "../lib/icons.ts";
import type { BlockType, ColorCategory } from "../lib/vocabulary.ts";
import { cx } from "./class-join.ts";
import { BlockGlyph, Glyph } from "./icons.tsx";
import { categoryTint, tint, type TintStyle } from "./tints.ts";

export type ChipTone = "plain" | "success" | "warning" | "danger" | "info" | "dashed";

export function Chip({ tone = "plain", className, children }: { tone?: ChipTone; className?: string; children?: ReactNode }) {
  return <span className={cx("chip", tone !== "plain" && `chip--${tone}`, className)}>{children}</span>;
}

export interface ChipButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  /** A toggle's state; without it the chip is an ordinary button. */
  selected?: boolean;
}

export function ChipButton({ selected, className, type = "button", ...rest }: ChipButtonProps) {
  return (
    <button
      {...rest}
      type={type}
      className={cx("chip press", selected && "chip--selected", className)}
      aria-pressed={selected === undefined ? undefined : selected}
    />
  );
}

export function CategoryChip({ category, className, children }: { category: ColorCategory; className?: string; children?: ReactNode }) {
  return (
    <span className={cx("chip cat", className)} style={categoryTint(category)}>
      <span className="dot" aria-hidden="true" />
      {children}
    </span>
  );
}

/** A block type's glyph (or another one) in the type's tint; decoration beside a label that names the type. */
export function KindChip({ type, glyph, className }: { type: BlockType; glyph?: GlyphName; className?: string }) {
  return (
    <span className={cx("kind-chip", className)} style={tint({ type })} aria-hidden="true">
      {glyph ? <Glyph name={glyph} size={14} /> : <BlockGlyph type={type} size={14} />}
    </span>
  );
}

export function IconTile({ tint: style, className, children }: { tint: TintStyle; className?: string; children?: ReactNode }) {
  return (
    <span className={cx("icon-tile", className)} style={style}>
      {children}
    </span>
  );
}
