// A choice of one among a few, as a row of pressed-state buttons under a legend that only screen readers hear.
import { cx } from "./class-join.ts";

export interface SegmentedOption<T extends string> {
  value: T;
  label: string;
  ariaLabel?: string;
}

export interface SegmentedProps<T extends string> {
  label: string;
  value: T;
  options: readonly SegmentedOption<T>[];
  onChange: (value: T) => void;
  disabled?: boolean;
  quiet?: boolean;
  /** Stretch the options across the width. */
  fill?: boolean;
  className?: string;
}

export function Segmented<T extends string>({ label, value, options, onChange, disabled, quiet, fill, className }: SegmentedProps<T>) {
  return (
    <fieldset className={cx("seg", quiet && "seg--quiet", fill && "seg--fill", className)} disabled={disabled}>
      <legend className="sr-only">{label}</legend>
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          className="press"
          aria-pressed={option.value === value}
          aria-label={option.ariaLabel}
          disabled={disabled}
          onClick={() => {
            if (option.value !== value) onChange(option.value);
          }}
        >
          {option.label}
        </button>
      ))}
    </fieldset>
  );
}
