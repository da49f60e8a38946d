// The narrow window's navigation: the rail with the places, and the side panel with everything else.
import { Link } from "@tanstack/react-router";
import { useEffect, useRef } from "react";
import { useCatalog } from "../core/day-data.ts";
import { Button } from "../kit/button.tsx";
import { NavIcon } from "../kit/nav-icon.tsx";
import { BrandMark } from "../kit/brand-mark.tsx";
import { findItems, itemTarget, narrowDays, places, settingsItem, sortAreas } from "./navigation.ts";
import { AreaEntries, NavEntries, NavLink, type NavProps } from "./side-navigation.tsx";

export function Rail({ path, signedIn, hasRoute, onLog, microphone, panelOpen, onPanel }: NavProps & { panelOpen: boolean; onPanel: () => void }) {
  return (
    <nav className="rail" aria-label="Main">
      <Button variant="quiet" icon aria-label={panelOpen ? "Hide the side panel" : "Show the side panel"} aria-expanded={panelOpen} onClick={onPanel}>
        <NavIcon name="menu" />
      </Button>
      {signedIn && (
        <Button variant="primary" icon aria-label={microphone ? "Log" : "Type a log"} onClick={onLog}>
          <NavIcon name={microphone ? "mic" : "keyboard"} />
        </Button>
      )}
      {places.map((item) => {
        const to = itemTarget(item, hasRoute);
        return to === null ? null : <NavLink key={item.id} item={item} to={to} path={path} rail />;
      })}
    </nav>
  );
}

export function SidePanel({ path, signedIn, hasRoute, onClose, onHelp }: Omit<NavProps, "mod" | "onLog" | "microphone"> & { onClose: () => void; onHelp: () => void }) {
  const { areas } = useCatalog();
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    panel.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <>
      <button type="button" className="scrim shell-scrim" aria-label="Close the side panel" onClick={onClose} />
      <div
        className="side-panel"
        role="dialog"
        aria-label="Everything in QUV"
        tabIndex={-1}
        ref={panel}
      >
        <Link to="/today" className="side-panel__brand" onClick={onClose}>
          <BrandMark height={24} label="QUV" />
        </Link>
        {signedIn && areas.length > 0 && (
          <section aria-label="Areas">
            <h2 className="nav-group__title xs muted">Areas</h2>
            <AreaEntries areas={sortAreas(areas)} times={null} onChoose={onClose} />
          </section>
        )}
        <section aria-label="Your days">
          <h2 className="nav-group__title xs muted">Your days</h2>
          <NavEntries items={narrowDays} path={path} hasRoute={hasRoute} onChoose={onClose} />
        </section>
        <section aria-label="Find">
          <h2 className="nav-group__title xs muted">Find</h2>
          <NavEntries items={findItems} path={path} hasRoute={hasRoute} onChoose={onClose} />
        </section>
        <NavEntries items={[settingsItem]} path={path} hasRoute={hasRoute} onChoose={onClose} />
        <button
          type="button"
          className="navlink press"
          onClick={() => {
            onClose();
            onHelp();
          }}
        >
          <NavIcon name="help" />
          <span className="navlink__label">Help</span>
        </button>
      </div>
    </>
  );
}
