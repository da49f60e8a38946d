// The on/off switch of the settings and connection screens: a button with the switch role that asks for the opposite
// of what it shows; the screen owns the value.
import type { ButtonHTMLAttributes } from "react";
import { cx } from "../class-join.ts";

export interface SwitchProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onChange" | "role"> {
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
}

export function Switch({ checked, onCheckedChange, disabled, className, type = "button", ...rest }: SwitchProps) {
  return (
    <button
      {...rest}
      type={type}
      role="switch"
      aria-checked={checked}
      disabled={disabled}
      className={cx("switch", className)}
      onClick={() => onCheckedChange(!checked)}
    >
      <span className="switch__knob" aria-hidden="true" />
    </button>
  );
}
