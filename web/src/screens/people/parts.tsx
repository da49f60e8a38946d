// Faces and group pictures of the people screens.
import type { Connection } from "../../client/schemas/people.ts";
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
