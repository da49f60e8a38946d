// The pieces a page view is drawn with (people, groups, projects): a titled section, skeleton rows while something
// loads, a failure with "Try again", and the time figures ("–" for none).
import type { ReactNode } from "react";
import { Button } from "./button.tsx";
import { useSectionLevel } from "./page-depth.ts";
import { shortDuration } from "../lib/time.ts";
import "./page-view.css";

const MINUTE_MS = 60_000;

export function Section({ title, aside, children }: { title: string; aside?: ReactNode; children?: ReactNode }) {
  const Heading = useSectionLevel() === 3 ? "h3" : "h2";
  return (
    <section className="pv-section" aria-label={title}>
      <Heading className="pv-section__title">
        {title}
        {aside && <span className="small muted"> {aside}</span>}
      </Heading>
      {children}
    </section>
  );
}

export function SkeletonRows({ rows, label }: { rows: number; label: string }) {
  return (
    <div className="pv-skeleton" role="status" aria-busy="true" aria-label={label}>
      {Array.from({ length: rows }, (_, row) => (
        <div key={row} className="pv-skeleton__row" />
      ))}
    </div>
  );
}

/** A failure with its text and "Try again". */
export function Failed({ text, retry }: { text: string; retry(): void }) {
  return (
    <div role="alert" className="pv-failed">
      <p>{text}</p>
      <Button size="sm" onClick={retry}>
        Try again
      </Button>
    </div>
  );
}

/** Hours and minutes with small unit letters. */
export function Figure({ label, ms }: { label: string; ms: number | null }) {
  return (
    <div className="pv-figure">
      <span className="small muted">{label}</span>
      <span className="num pv-figure__value">{ms === null || ms < MINUTE_MS ? "–" : shortDuration(ms)}</span>
    </div>
  );
}

export function Figures({ items }: { items: { label: string; ms: number | null }[] }) {
  return (
    <div className="pv-figures">
      {items.map((item) => (
        <Figure key={item.label} label={item.label} ms={item.ms} />
      ))}
    </div>
  );
}
