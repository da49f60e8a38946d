// What the You pages share: their rows, the loading placeholder, the failure and its toast, and the profile card.
import { Link } from "@tanstack/react-router";
import { type ReactNode } from "react";
import { useMe } from "../../core/context.tsx";
import type { AppCore } from "../../core/app-core.ts";
import { Icon } from "../../kit/icons.tsx";
import { Failed } from "../../kit/page-view.tsx";
import { TIMING } from "../../lib/timing.ts";
import { personInitials } from "../../services/people/words.ts";
import { usePhoto, useProfile } from "../../services/you/hooks.ts";

export const NOTHING_LEARNED = "Nothing yet. What QUV learns from your days shows here.";
export const YOU_BACK = { to: "/you", label: "You", crumb: "You" };

const LOAD_FAILED = "Couldn’t load this. Check the connection, then try again.";
export const failed = (core: AppCore) => core.toasts.push({ tone: "danger", text: LOAD_FAILED, durationMs: TIMING.NOTICE_TOAST_MS });

/** What did not load of a page: the failure with "Try again", which asks again for each part that failed. */
export function LoadFailed({ queries }: { queries: { isError: boolean; data?: unknown; refetch(): unknown }[] }) {
  const failedQueries = queries.filter((query) => query.isError && query.data === undefined);
  if (failedQueries.length === 0) return null;
  return <Failed text={LOAD_FAILED} retry={() => failedQueries.forEach((query) => void query.refetch())} />;
}

export function Loading({ label }: { label: string }) {
  return (
    <div className="you-loading" role="status" aria-busy="true" aria-label={label}>
      <span />
      <span />
      <span />
    </div>
  );
}

export function RowGroup({ label, aside, children }: { label?: string; aside?: ReactNode; children?: ReactNode }) {
  return (
    <section className="you-group" aria-label={label}>
      {label && (
        <h2 className="you-group__label xs">
          {label}
          {aside !== undefined && <span className="muted"> {aside}</span>}
        </h2>
      )}
      {children}
    </section>
  );
}

export function Row({ title, sub, end, children }: { title: ReactNode; sub?: ReactNode; end?: ReactNode; children?: ReactNode }) {
  return (
    <div className="you-row">
      <div className="you-row__text">
        <span>{title}</span>
        {sub && <span className="small muted">{sub}</span>}
        {children}
      </div>
      {end}
    </div>
  );
}

export function LinkRow({ to, title, sub }: { to: string; title: string; sub: string }) {
  return (
    <Link to={to} className="you-row press">
      <span className="you-row__text">
        <span>{title}</span>
        <span className="small muted">{sub}</span>
      </span>
      <Icon name="chevronRight" size={16} />
    </Link>
  );
}

export function ProfileCard({ link }: { link: boolean }) {
  const me = useMe().data;
  const profile = useProfile().data;
  const photo = usePhoto(profile?.photo?.version ?? null).data;
  const name = profile?.name || me?.user.name || me?.user.email || "";
  const inner = (
    <>
      <span className="you-face" aria-hidden="true">
        {photo ? <img src={photo} alt="" width={64} height={64} /> : personInitials(name)}
      </span>
      <span className="you-row__text">
        <span>{name}</span>
        <span className="small muted">{profile?.line || "A line about you"}</span>
      </span>
    </>
  );
  return link ? (
    <Link to="/you/profile" className="you-card press">
      {inner}
      <Icon name="chevronRight" size={16} />
    </Link>
  ) : (
    <div className="you-card">{inner}</div>
  );
}
