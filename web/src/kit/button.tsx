// The button of every screen: a variant, a size, an icon-only square, and a busy state that cannot be pressed.
import type { ButtonHTMLAttributes, Ref } from "react";
import { cx } from "./class-join.ts";

export type ButtonVariant = "secondary" | "primary" | "ghost" | "quiet" | "danger";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: "md" | "sm";
  /** A square button holding only an icon; give it an aria-label. */
  icon?: boolean;
  /** Working: the button is disabled and says it is busy. */
  busy?: boolean;
  /** A quiet button that starts its line: its word sits on the edge of the text above it, not a padding further in. */
  flush?: boolean;
  ref?: Ref<HTMLButtonElement>;
}

export function Button({ variant = "secondary", size = "md", icon = false, busy = false, flush = false, type = "button", className, disabled, ...rest }: ButtonProps) {
  return (
    <button
      {...rest}
      type={type}
      className={cx("btn press", variant !== "secondary" && `btn--${variant}`, size === "sm" && "btn--sm", icon && "btn--icon", flush && "btn--flush", className)}
      disabled={disabled || busy}
      aria-busy={busy || undefined}
    />
  );
}
