// Small pieces the people screens share: faces and group pictures, sections, skeleton rows and the load state.
import type { ReactNode } from "react";
import type { Connection } from "../../client/schemas/people.ts";
import { Button } from "../../kit/button.tsx";
import { cx } from "../../kit/class-join.ts";
import { useConnectionPhoto } from "../../services/people/connections.ts";
import { groupGlyphs, groupInitials, personInitials } from "../../services/people/words.ts";

const glyphText: Record<(typeof groupGlyphs)[number], string> = {
  relationship: "♥",
  work: "▣",
  running: "➶",
  reading: "❐",
  diet: "◒",
  goal: "⚑",
};

/** A person's face: their connection's photo, else their initials. */
export function Face({ name, link, size = "md" }: { name: string; link?: Connection | null; size?: "md" | "lg" }) {
  const photo = useConnectionPhoto(link);
  return (
    <span className={cx("people-face", `people-face--${size}`)} aria-hidden="true">
      {photo ? <img src={photo} alt="" /> : personInitials(name)}
    </span>
  );
}

/** A group's picture: its glyph, or its initials. */
export function GroupPicture({ name, icon, size = "md" }: { name: string; icon: string | null | undefined; size?: "md" | "lg" }) {
  const glyph = icon && (groupGlyphs as readonly string[]).includes(icon) ? glyphText[icon as (typeof groupGlyphs)[number]] : null;
  return (
    <span className={cx("people-face people-face--group", `people-face--${size}`)} aria-hidden="true">
      {glyph ?? groupInitials(name)}
    </span>
  );
}

export function Section({ title, aside, children }: { title: string; aside?: ReactNode; children?: ReactNode }) {
  return (
    <section className="people-section" aria-label={title}>
      <h2 className="people-section__title">
        {title}
        {aside && <span className="small muted"> {aside}</span>}
      </h2>
      {children}
    </section>
  );
}

export function SkeletonRows({ rows, label }: { rows: number; label: string }) {
  return (
    <div className="people-skeleton" role="status" aria-busy="true" aria-label={label}>
      {Array.from({ length: rows }, (_, row) => (
        <div key={row} className="people-skeleton__row" />
      ))}
    </div>
  );
}

/** A failure with its text and "Try again". */
export function Failed({ text, retry }: { text: string; retry(): void }) {
  return (
    <div role="alert" className="people-failed">
      <p>{text}</p>
      <Button size="sm" onClick={retry}>
        Try again
      </Button>
    </div>
  );
}
