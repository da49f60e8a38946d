// The page scaffold every screen of the main window uses: one header (back link, icon, title, small title and note
// on the left; the actions and the search button on the right) and the content, both starting at the same gutter on
// every screen; and the split view of a list with a detail beside it. A page inside another page (a detail beside
// its list) is a pane: its title is a second-level heading, and it adds no second search button, gutter or way back.
import { Link } from "@tanstack/react-router";
import { createContext, useContext, useEffect, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from "react";
import { PageDepth, useInPage } from "./page-depth.ts";
import { cx } from "./class-join.ts";
import { useSearchOpener } from "./contexts.ts";
import { KeyChips } from "./fields.tsx";
import { Icon } from "./icons.tsx";
import { BEHIND_TEXT, useBehind } from "./titles.tsx";

export { useInPage, useSectionLevel } from "./page-depth.ts";

export interface PageHeaderProps {
  title: ReactNode;
  /** A hero page shows its own title; the heading stays for screen readers. */
  hideTitle?: boolean;
  titleSmall?: ReactNode;
  note?: ReactNode;
  weather?: ReactNode;
  icon?: ReactNode;
  /** The way back: a route, and what a click does first (it may go back in the history instead). */
  back?: { to: string; label?: string; crumb?: string; onClick?: (event: ReactMouseEvent) => void };
  actions?: ReactNode;
  /** False where the screen is the search itself. */
  search?: boolean;
}

export interface PageProps extends PageHeaderProps {
  sub?: ReactNode;
  below?: ReactNode;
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

/**
 * The one page header. Its parts keep one place on every screen of a width, so that nothing moves as the user goes
 * from screen to screen: the way back on a line of its own above the title (kept empty where there is no way back,
 * so that every title starts at the same height), the title at the gutter, the line that says more about it under
 * the title, and what acts on the page at the title's height on the right, wrapping under it on a narrow window.
 */
export function PageHeader({ title, hideTitle = false, titleSmall, note, weather, icon, back, actions, search: searchable = true }: PageHeaderProps) {
  const pane = useInPage();
  const opener = useSearchOpener();
  const behind = useBehind();
  // A pane sits beside its list, which is the way back.
  const backLink = back && !pane ? back : null;
  const search = searchable && !pane ? opener : null;
  const Heading = pane ? "h2" : "h1";
  const noteLine = [titleSmall, note, weather].filter((part) => part !== undefined && part !== null && part !== "");
  return (
    <header className={cx("page__head", hideTitle && "page__head--hidden-title")}>
      {!pane && (
        <div className="page__crumb">
          {backLink && (
            <Link to={backLink.to} className="page__back press" onClick={backLink.onClick}>
              <Icon name="chevronLeft" size={16} />
              <span>{backLink.crumb ?? backLink.label ?? "Back"}</span>
            </Link>
          )}
        </div>
      )}
      <div className="page__title-block">
        <div className="page__title-row">
          {icon && <span className="page__icon">{icon}</span>}
          <Heading
            className={cx("quv-title page__title", pane && "page__title--pane", hideTitle && "sr-only")}
            data-behind={behind ? "true" : undefined}
            title={behind ? BEHIND_TEXT : undefined}
          >
            {title}
          </Heading>
        </div>
        {noteLine.length > 0 && (
          <p className="page__note muted">
            {noteLine.map((part, index) => (
              <span key={index} className="page__note-part">
                {index > 0 && " · "}
                {part}
              </span>
            ))}
          </p>
        )}
      </div>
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
  );
}

export function Page({ sub, below, measure = "reading", id, className, children, ...header }: PageProps) {
  const depth = useContext(PageDepth);
  const [sentinel, scrolled] = useScrolled();
  return (
    <div className={cx("page", `page--${measure}`, depth > 0 && "page--pane", className)} id={id} data-scrolled={scrolled ? "true" : undefined}>
      <span ref={sentinel} className="page__sentinel" aria-hidden="true" />
      <PageHeader {...header} />
      <PageDepth.Provider value={depth + 1}>
        <div className="page__body">
          {sub !== undefined && <p className="page__sub muted">{sub}</p>}
          {children}
        </div>
        {below}
      </PageDepth.Provider>
    </div>
  );
}

const SplitContext = createContext(false);

/** Whether the list of a split view has a detail open beside it. */
export function useDetailOpen(): boolean {
  return useContext(SplitContext);
}

export function SplitView({ list, listLabel, open, children }: { list: ReactNode; listLabel: string; open: boolean; children?: ReactNode }) {
  // The detail is a pane, whether or not the split sits inside a page of its own.
  const depth = Math.max(useContext(PageDepth), 1);
  return (
    <div className="split" data-open={open ? "true" : undefined}>
      <SplitContext.Provider value={open}>
        <section className="split__list" aria-label={listLabel}>
          {list}
        </section>
      </SplitContext.Provider>
      {open && (
        <PageDepth.Provider value={depth}>
          <div className="split__detail">{children}</div>
        </PageDepth.Provider>
      )}
    </div>
  );
}
