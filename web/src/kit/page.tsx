// The page scaffold every screen of the main window uses: a header (back link, icon, title, small title, note), the
// actions and the search button, a sub-line and the content; and the split view of a list with a detail beside it.
import { Link } from "@tanstack/react-router";
import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { cx } from "./class-join.ts";
import { useSearchOpener } from "./contexts.ts";
import { KeyChips } from "./fields.tsx";
import { Icon } from "./icons.tsx";
import { BEHIND_TEXT, useBehind } from "./titles.tsx";

export interface PageProps {
  title: ReactNode;
  /** A hero page shows its own title; the heading stays for screen readers. */
  hideTitle?: boolean;
  sub?: ReactNode;
  titleSmall?: ReactNode;
  note?: ReactNode;
  weather?: ReactNode;
  icon?: ReactNode;
  below?: ReactNode;
  back?: { to: string; label?: string; crumb?: string };
  actions?: ReactNode;
  measure?: "reading" | "full";
  id?: string;
  className?: string;
  children?: ReactNode;
}

/** Sets a mark once the sentinel at the top has scrolled out of view above. */
function useScrolled(): [(element: HTMLElement | null) => void, boolean] {
  const [sentinel, setSentinel] = useState<HTMLElement | null>(null);
  const [scrolled, setScrolled] = useState(false);
  useEffect(() => {
    if (!sentinel || typeof IntersectionObserver !== "function") return;
    const observer = new IntersectionObserver(([entry]) => {
      if (entry) setScrolled(!entry.isIntersecting && entry.boundingClientRect.top < 0);
    });
    observer.observe(sentinel);
    return () => observer.disconnect();
  }, [sentinel]);
  return [setSentinel, scrolled];
}

export function Page({ title, hideTitle = false, sub, titleSmall, note, weather, icon, below, back, actions, measure = "reading", id, className, children }: PageProps) {
  const search = useSearchOpener();
  const behind = useBehind();
  const [sentinel, scrolled] = useScrolled();
  const noteLine = [note, weather].filter((part) => part !== undefined && part !== null && part !== "");
  return (
    <div className={cx("page", `page--${measure}`, className)} id={id} data-scrolled={scrolled ? "true" : undefined}>
      <span ref={sentinel} className="page__sentinel" aria-hidden="true" />
      <header className="page__head">
        {back && (
          <Link to={back.to} className="page__back press">
            <Icon name="chevronLeft" size={18} />
            {back.crumb ? <span>{back.crumb}</span> : <span className="sr-only">{back.label ?? "Back"}</span>}
          </Link>
        )}
        <div className="page__title-row">
          {icon}
          <h1
            className={cx("quv-title page__title", hideTitle && "sr-only")}
            data-behind={behind ? "true" : undefined}
            title={behind ? BEHIND_TEXT : undefined}
          >
            {title}
          </h1>
          {titleSmall !== undefined && <span className="page__title-small small muted">{titleSmall}</span>}
        </div>
        {noteLine.length > 0 && (
          <p className="page__note small muted">
            {noteLine.map((part, index) => (
              <span key={index}>
                {index > 0 && " · "}
                {part}
              </span>
            ))}
          </p>
        )}
        {(actions || search) && (
          <div className="page__actions">
            {actions}
            {search && (
              <button type="button" className="btn btn--quiet btn--sm press page__search" onClick={search.open}>
                Search or ask
                <KeyChips keys={[search.mod, "K"]} />
              </button>
            )}
          </div>
        )}
        {behind && (
          <span className="sr-only" role="status">
            {BEHIND_TEXT}
          </span>
        )}
      </header>
      <div className="page__body">
        {sub !== undefined && <p className="page__sub muted">{sub}</p>}
        {children}
      </div>
      {below}
    </div>
  );
}

const SplitContext = createContext(false);

/** Whether the list of a split view has a detail open beside it. */
export function useDetailOpen(): boolean {
  return useContext(SplitContext);
}

export function SplitView({ list, listLabel, open, children }: { list: ReactNode; listLabel: string; open: boolean; children?: ReactNode }) {
  return (
    <div className="split" data-open={open ? "true" : undefined}>
      <SplitContext.Provider value={open}>
        <section className="split__list" aria-label={listLabel}>
          {list}
        </section>
      </SplitContext.Provider>
      {open && (
        <div className="split__detail">
          {children}
        </div>
      )}
    </div>
  );
}
