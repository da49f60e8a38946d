// Text fields and key caps.
import type { InputHTMLAttributes, Ref } from "react";
import { cx } from "./class-join.ts";

export interface TextFieldProps extends InputHTMLAttributes<HTMLInputElement> {
  fieldClass?: string;
  inputClass?: string;
  ref?: Ref<HTMLInputElement>;
}

/** An input inside the `field` wrapper that draws its focus ring. */
export function TextField({ fieldClass, inputClass, type = "text", className, ...rest }: TextFieldProps) {
  return (
    <div className={cx("field", fieldClass)}>
      <input {...rest} type={type} className={cx("input", inputClass, className)} />
    </div>
  );
}

/** One character that is neither a letter nor a digit: a symbol key (⌘, ⇧, `, ,). */
function isSymbolKey(key: string): boolean {
  return [...key].length === 1 && !/[\p{L}\p{N}]/u.test(key);
}

export function KeyChip({ children }: { children: string }) {
  return <kbd className={cx("kbd", isSymbolKey(children) && "kbd--mark")}>{children}</kbd>;
}

/** A shortcut's keys, drawn for the eye; the text beside them says it for screen readers. */
export function KeyChips({ keys, className }: { keys: readonly string[]; className?: string }) {
  return (
    <span className={cx("nx-keys", className)} aria-hidden="true">
      {keys.map((key, index) => (
        <KeyChip key={`${index}:${key}`}>{key}</KeyChip>
      ))}
    </span>
  );
}
