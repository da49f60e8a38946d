// A duration as the eye reads it (1 h 01 m, units set smaller) and as a screen reader says it (1 hour 1 minute).
import { longDuration, shortDuration } from "../lib/time.ts";
import { cx } from "./class-join.ts";

export function Duration({ ms, className }: { ms: number; className?: string }) {
  const words = shortDuration(ms).split(" ");
  const pairs: [string, string][] = [];
  for (let index = 0; index + 1 < words.length; index += 2) pairs.push([words[index]!, words[index + 1]!]);
  return (
    <span className={cx("num", className)}>
      <span aria-hidden="true">
        {pairs.map(([number, unit], index) => (
          <span key={unit}>
            {index > 0 && " "}
            {number}
            <span className="unit">{` ${unit}`}</span>
          </span>
        ))}
      </span>
      <span className="sr-only">{longDuration(ms)}</span>
    </span>
  );
}
