// What a screen shows when there is nothing yet: the quiet mark, a title, a line of help and maybe an action.
import type { ReactNode } from "react";
import { BrandMark } from "./brand-mark.tsx";

export function EmptyState({ title, body, action, level = 2 }: { title: string; body?: ReactNode; action?: ReactNode; level?: 2 | 3 }) {
  const Heading = level === 3 ? "h3" : "h2";
  return (
    <div className="empty">
      <BrandMark height={28} tone="quiet" />
      <Heading className="quv-heading">{title}</Heading>
      {body && <p className="small muted">{body}</p>}
      {action}
    </div>
  );
}
