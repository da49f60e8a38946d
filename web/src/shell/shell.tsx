// The shell of the main window: side navigation on wide windows, a rail with a side panel on narrow ones, the skip
// links, the main region with its page-change motion, the keys, the shortcuts dialog, the toasts and the ask-once
// question. Signed out it sends the window to sign-in; an account still to be asked about consent goes to onboarding.
import { Link, Navigate, Outlet, useNavigate, useRouter, useRouterState } from "@tanstack/react-router";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useAppCore, useMe, useSession, useTick, useTimeZone } from "../core/context.tsx";
import { isMissingService } from "../core/services.ts";
import { useCatalog, useDay } from "../core/day-data.ts";
import { useOnboardingStep } from "../core/onboarding.ts";
import { AskOnceDialog } from "../kit/ask-once-dialog.tsx";
import { Button } from "../kit/button.tsx";
import { cx } from "../kit/class-join.ts";
import { NowOpenerContext, SearchOpenerContext, type NowOpener } from "../kit/contexts.ts";
import { KeyChips } from "../kit/fields.tsx";
import { TalkPanel, TypePanel, TYPE_PANEL_TITLE } from "../kit/log-entry.tsx";
import { useNow } from "../services/now.ts";
import { DesktopPlaces } from "../services/places/wifi-places.ts";
import { CountdownBridge, NowBar, NowSummary, useOpenBlock } from "../kit/now/now-bar.tsx";
import { useMedia, useReducedMotion } from "../kit/hooks.ts";
import { BrandMark, NavIcon } from "../kit/icons.tsx";
import { PlanDraftingSheet, withoutDetail } from "../kit/plan-drafting-sheet.tsx";
import { LegendSheet } from "../kit/legend-sheet.tsx";
import { Sheet } from "../kit/sheet.tsx";
import { ToastRegion } from "../kit/toast-region.tsx";
import type { LifeArea } from "../client/schemas/catalogue.ts";
import { useStore } from "../lib/store.ts";
import { useMicrophone } from "../services/logs/hooks.ts";
import { dayTotals } from "../services/areas/areas-model.ts";
import { dayOf, shortDuration } from "../lib/time.ts";
import { isTextField, keyAction, stepBlock } from "./keyboard.ts";
import {
  quickLogKeys,
  findItems,
  itemTarget,
  modifierLabel,
  narrowDays,
  owns,
  places,
  readSidebar,
  settingsItem,
  sortAreas,
  wideDays,
  writeSidebar,
  type NavItem,
  type SidebarState,
} from "./navigation.ts";
import { ShortcutsDialog } from "./shortcuts-dialog.tsx";

export const WIDE_QUERY = "(min-width: 900px)";
const COARSE_QUERY = "(pointer: coarse)";
const UNDO_NONE_MS = 2_400;
const MINUTE_MS = 60_000;

const storage = () => {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
};

function useSidebar(): [SidebarState, (change: (state: SidebarState) => SidebarState) => void] {
  const [state, setState] = useState(() => readSidebar(storage()));
  const update = (change: (state: SidebarState) => SidebarState) =>
    setState((current) => {
      const next = change(current);
      writeSidebar(storage(), next);
      return next;
    });
  return [state, update];
}

function useHasRoute(): (path: string) => boolean {
  const router = useRouter();
  return (path) => Object.hasOwn(router.routesByPath as object, path);
}

function usePath(): string {
  return useRouterState({ select: (state) => state.location.pathname });
}

/** Today's logged time per area: blocks up to now, not deleted, not untracked or away; refreshed every minute. */
function useAreaTimes(enabled: boolean): Map<string, number> {
  const zone = useTimeZone();
  const now = useTick(MINUTE_MS);
  const today = dayOf(now, zone);
  const { view, range } = useDay(today, zone, enabled);
  return useMemo(() => dayTotals(view.blocks, range.from, now).byArea, [view, range.from, now]);
}

function NavLink({ item, to, path, rail = false, keys, onChoose, label }: { item: NavItem; to: string; path: string; rail?: boolean; keys?: string[]; onChoose?: () => void; label?: ReactNode }) {
  const current = owns(item, path, rail);
  return (
    <Link to={to} className={cx("navlink press", current && "navlink--current")} aria-current={current ? "page" : undefined} onClick={onChoose}>
      <NavIcon name={item.icon} strong={current} />
      <span className="navlink__label">{label ?? item.label}</span>
      {keys && <KeyChips keys={keys} className="navlink__keys" />}
    </Link>
  );
}

function NavEntries({ items, path, hasRoute, onChoose }: { items: readonly NavItem[]; path: string; hasRoute: (path: string) => boolean; onChoose?: () => void }) {
  return (
    <ul className="nav-list">
      {items.map((item) => {
        const to = itemTarget(item, hasRoute);
        if (to === null && !item.soon) return null;
        return (
          <li key={item.id}>
            {to === null ? (
              <span className="navlink navlink--soon" aria-disabled="true">
                <NavIcon name={item.icon} />
                <span className="navlink__label">{item.label}</span>
                <span className="chip">Coming</span>
              </span>
            ) : (
              <NavLink item={item} to={to} path={path} {...(onChoose ? { onChoose } : {})} />
            )}
          </li>
        );
      })}
    </ul>
  );
}

function Group({ id, label, open, onToggle, children }: { id: string; label: string; open: boolean; onToggle: () => void; children: ReactNode }) {
  return (
    <div className="nav-group">
      <button type="button" className="nav-group__head press" aria-expanded={open} aria-controls={`nav-group-${id}`} onClick={onToggle}>
        {label}
        <NavIcon name="chevD" size={16} />
      </button>
      <div id={`nav-group-${id}`} hidden={!open}>
        {children}
      </div>
    </div>
  );
}

function AreaEntries({ areas, times, onChoose }: { areas: readonly LifeArea[]; times: Map<string, number> | null; onChoose?: () => void }) {
  return (
    <ul className="nav-list">
      {areas.map((area) => (
        <li key={area.id}>
          <Link to="/areas/$areaId" params={{ areaId: area.id }} className="navlink press" onClick={onChoose}>
            <NavIcon name={(["work", "health", "relationships", "finance", "knowledge", "private"] as const).find((key) => key === area.key) ?? "misc"} />
            <span className="navlink__label">{area.name}</span>
            {area.archived ? (
              <span className="xs muted">Off</span>
            ) : (
              times && <span className="xs muted num">{shortDuration(times.get(area.id.toLowerCase()) ?? 0)}</span>
            )}
          </Link>
        </li>
      ))}
    </ul>
  );
}

function initials(name: string): string {
  return name
    .split(/[\s@.]+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => word[0]!.toUpperCase())
    .join("");
}

function AccountEntry() {
  const { sync } = useAppCore();
  const { data: me } = useMe();
  const state = useStore(sync, (value) => (value.down ? "Offline" : value.queuedEdits + value.queuedLogs > 0 ? "Syncing" : "Synced"));
  const name = me?.user.name?.trim() || me?.user.email || "";
  return (
    <Link to="/you" className="navlink nav-account press" aria-label={`${name || "You"}, your profile. ${state}`}>
      <span className="nav-account__avatar" aria-hidden="true">
        {initials(name || "You")}
      </span>
      <span className="navlink__label" aria-hidden="true">
        {name || "You"}
        <span className="xs muted nav-account__sync">{state}</span>
      </span>
    </Link>
  );
}

/** The type panel, offering to continue what runs now. */
function RunningTypePanel({ onDone }: { onDone(): void }) {
  const { shown } = useNow();
  return <TypePanel running={shown?.title ?? null} onDone={onDone} />;
}

/** The Now sheet: what runs and its actions, then the microphone and the typed log. */
function NowPanel({ onType, onClose }: { onType(): void; onClose(): void }) {
  const core = useAppCore();
  const openBlock = useOpenBlock();
  return (
    <>
      <NowSummary
        shortcutKeys={quickLogKeys(core.platform)}
        onOpenBlock={(block) => {
          onClose();
          openBlock(block);
        }}
      />
      <TalkPanel onType={onType} onClose={onClose} />
    </>
  );
}

interface NavProps {
  path: string;
  signedIn: boolean;
  hasRoute: (path: string) => boolean;
  mod: string;
  onLog: () => void;
  /** Whether "Log" records (a microphone is there) or opens the typing panel. */
  microphone: boolean;
}

function SideNavigation({ path, signedIn, hasRoute, mod, onLog, microphone, sidebar, setSidebar }: NavProps & { sidebar: SidebarState; setSidebar: ReturnType<typeof useSidebar>[1] }) {
  const core = useAppCore();
  const { areas } = useCatalog();
  const times = useAreaTimes(signedIn);
  const keys = quickLogKeys(core.platform);
  const toggle = (group: keyof SidebarState["groups"]) => setSidebar((state) => ({ ...state, groups: { ...state.groups, [group]: !state.groups[group] } }));
  return (
    <nav className="sidenav" aria-label="Main" data-folded={sidebar.folded ? "true" : undefined}>
      <div className="sidenav__top">
        <BrandMark height={22} label="QUV" />
        {hasRoute("/find") && (
          <Link to="/find" className="btn btn--quiet btn--sm btn--icon press" aria-label="Search and ask" title={`Search and ask (${mod} K)`}>
            <NavIcon name="ask" size={18} />
          </Link>
        )}
        <Button
          variant="quiet"
          size="sm"
          icon
          aria-label={sidebar.folded ? "Unfold the sidebar" : "Fold the sidebar"}
          title={`${sidebar.folded ? "Unfold the sidebar" : "Fold the sidebar"} (${mod} \\)`}
          onClick={() => setSidebar((state) => ({ ...state, folded: !state.folded }))}
        >
          <NavIcon name="menu" size={18} />
        </Button>
      </div>
      {signedIn && (
        <Button variant="primary" className="sidenav__log" onClick={onLog} aria-label={microphone ? "Log" : "Type a log"}>
          <NavIcon name={microphone ? "mic" : "keyboard"} size={18} />
          <span>Log</span>
          {microphone && keys ? <KeyChips keys={keys} /> : null}
        </Button>
      )}
      <ul className="nav-list">
        {places.map((item, index) => {
          const to = itemTarget(item, hasRoute);
          return to === null ? null : (
            <li key={item.id}>
              <NavLink item={item} to={to} path={path} keys={[mod, String(index + 1)]} />
            </li>
          );
        })}
      </ul>
      <Group id="days" label="Your days" open={sidebar.groups.days} onToggle={() => toggle("days")}>
        <NavEntries items={wideDays} path={path} hasRoute={hasRoute} />
      </Group>
      {signedIn && (
        <Group id="areas" label="Areas" open={sidebar.groups.areas} onToggle={() => toggle("areas")}>
          <AreaEntries areas={areas} times={times} />
        </Group>
      )}
      <Group id="find" label="Find" open={sidebar.groups.find} onToggle={() => toggle("find")}>
        <NavEntries items={findItems} path={path} hasRoute={hasRoute} />
      </Group>
      <div className="sidenav__foot">
        {itemTarget(settingsItem, hasRoute) && (
          <NavLink item={settingsItem} to={itemTarget(settingsItem, hasRoute)!} path={path} keys={[mod, ","]} />
        )}
        {signedIn && <AccountEntry />}
      </div>
    </nav>
  );
}

function Rail({ path, signedIn, hasRoute, onLog, microphone, panelOpen, onPanel }: NavProps & { panelOpen: boolean; onPanel: () => void }) {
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

function SidePanel({ path, signedIn, hasRoute, onClose, onHelp }: Omit<NavProps, "mod" | "onLog" | "microphone"> & { onClose: () => void; onHelp: () => void }) {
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
        {signedIn && (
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

/** Fades the main region (or only a split page's detail) in from 6 px below when the path changes. */
function usePageMotion(main: HTMLElement | null, path: string, reduced: boolean) {
  const last = useRef(path);
  useLayoutEffect(() => {
    const previous = last.current;
    last.current = path;
    if (!main || previous === path || reduced || document.documentElement.dataset.motion === "reduce") return;
    const first = (value: string) => value.split("/")[1] ?? "";
    const same = first(previous) === first(path);
    if (same && ["today", "timeline", "day"].includes(first(path))) return;
    const detail = same ? main.querySelector<HTMLElement>(".split__detail") : null;
    const target = detail ?? main;
    if (typeof target.animate !== "function") return;
    const style = getComputedStyle(document.documentElement);
    const duration = parseFloat(style.getPropertyValue("--quv-duration-moderate")) || 260;
    const easing = style.getPropertyValue("--quv-ease-enter").trim() || "ease-out";
    target.animate([{ opacity: 0, transform: "translateY(6px)" }, { opacity: 1, transform: "none" }], { duration, easing });
  }, [main, path, reduced]);
}

export function AppShell() {
  const core = useAppCore();
  const session = useSession();
  const step = useOnboardingStep();
  const path = usePath();
  const navigate = useNavigate();
  const hasRoute = useHasRoute();
  const wide = useMedia(WIDE_QUERY);
  const coarse = useMedia(COARSE_QUERY);
  const reduced = useReducedMotion();
  const [sidebar, setSidebar] = useSidebar();
  const [panelOpen, setPanelOpen] = useState(false);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const [logPanel, setLogPanel] = useState<"mic" | "now" | "type" | null>(null);
  const [legendOpen, setLegendOpen] = useState(false);
  const [main, setMain] = useState<HTMLElement | null>(null);
  const signedIn = session === "signed_in";
  const os = (core.platform as { desktop?: { info: { os: string } } }).desktop?.info.os;
  const mod = modifierLabel(os);

  useEffect(() => {
    const root = document.documentElement;
    root.dataset.shell = "next";
    return () => {
      delete root.dataset.shell;
    };
  }, []);

  // Changing between wide and narrow closes the narrow side panel.
  useEffect(() => setPanelOpen(false), [wide]);
  usePageMotion(main, path, reduced);

  const closePanel = useCallback(() => setPanelOpen(false), []);
  const openLegend = useCallback(() => setLegendOpen(true), []);
  const microphone = useMicrophone();
  const nowOpener = useMemo<NowOpener>(
    () => ({ openNow: () => setLogPanel("now"), type: () => setLogPanel("type"), talk: () => setLogPanel(microphone ? "mic" : "type") }),
    [microphone],
  );
  const startLog = () => setLogPanel(microphone ? "mic" : "type");
  const closeLogPanel = useCallback(() => setLogPanel(null), []);
  const typeLog = useCallback(() => setLogPanel("type"), []);
  const search = wide && hasRoute("/find") ? { open: () => void navigate({ to: "/find" }), mod } : null;

  const keys = useRef({ wide, signedIn, panelOpen: logPanel !== null, sidebar, path });
  keys.current = { wide, signedIn, panelOpen: logPanel !== null, sidebar, path };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const state = keys.current;
      const dialogOpen = document.querySelector('[role="dialog"], [role="alertdialog"]') !== null;
      const action = keyAction(event, { wide: state.wide, signedIn: state.signedIn, inField: isTextField(event.target as Element | null), dialogOpen, panelOpen: state.panelOpen });
      if (!action) return;
      switch (action.kind) {
        case "place": {
          const to = itemTarget(places[action.index]!, hasRoute);
          if (!to) return;
          void navigate({ to });
          break;
        }
        case "settings":
          void navigate({ to: itemTarget(settingsItem, hasRoute) ?? "/settings" });
          break;
        case "fold":
          setSidebar((current) => ({ ...current, folded: !current.folded }));
          break;
        case "find":
          if (!hasRoute("/find")) return;
          void navigate({ to: "/find" });
          break;
        case "shortcuts":
          setShortcutsOpen(true);
          break;
        case "undo": {
          const undoable = [...core.toasts.getState().toasts].reverse().find((toast) => toast.actions.some((entry) => entry.label === "Undo"));
          if (undoable) {
            undoable.actions.find((entry) => entry.label === "Undo")!.onSelect();
            core.toasts.dismiss(undoable.id);
          } else {
            core.toasts.push({ tone: "info", text: "Nothing to undo", durationMs: UNDO_NONE_MS });
          }
          break;
        }
        case "log":
          startLog();
          break;
        case "block": {
          const found = stepBlock(document, action.step, document.activeElement);
          if (!found) return;
          found.block.focus();
          found.block.scrollIntoView({ block: "nearest" });
          if (found.wasSelected) found.block.click();
          break;
        }
      }
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  if (session === "signed_out") return <Navigate to="/sign-in" replace />;
  if (step === "consent") return <Navigate to="/onboarding" replace />;

  const navProps = { path, signedIn, hasRoute, mod, onLog: startLog, microphone };
  return (
    <NowOpenerContext.Provider value={nowOpener}>
      <SearchOpenerContext.Provider value={search}>
        <div className={cx("shell", wide ? "shell--wide" : "shell--narrow", coarse && "shell--touch")} data-folded={wide && sidebar.folded ? "true" : undefined}>
          <a className="skip" href="#main">
            Skip to content
          </a>
          {signedIn && !wide && (
            <a className="skip" href="#nowbar">
              Skip to the Now bar
            </a>
          )}
          {wide ? (
            <SideNavigation {...navProps} sidebar={sidebar} setSidebar={setSidebar} />
          ) : (
            <Rail {...navProps} panelOpen={panelOpen} onPanel={() => setPanelOpen((open) => !open)} />
          )}
          {!wide && panelOpen && <SidePanel path={path} signedIn={signedIn} hasRoute={hasRoute} onClose={closePanel} onHelp={openLegend} />}
          <main id="main" className="shell__main" tabIndex={-1} ref={setMain}>
            {session === "unknown" ? (
              <span className="sr-only" role="status">
                Loading…
              </span>
            ) : (
              <Outlet />
            )}
          </main>
          {signedIn && !wide && path !== "/today" && (
            <div id="nowbar" className="nowbar" aria-label="Now bar" tabIndex={-1}>
              <NowBar />
            </div>
          )}
          {signedIn && <CountdownBridge />}
          {signedIn && <DesktopPlaces />}
          {signedIn && (
            <>
              <Sheet
                open={logPanel !== null}
                onOpenChange={(open) => !open && setLogPanel(null)}
                label={logPanel === "type" ? TYPE_PANEL_TITLE : logPanel === "now" ? "Now" : "Log"}
                title={logPanel === "type" ? TYPE_PANEL_TITLE : logPanel === "now" ? "Now" : "Log"}
              >
                {logPanel === "type" ? (
                  <RunningTypePanel onDone={closeLogPanel} />
                ) : logPanel === "now" ? (
                  <NowPanel onType={typeLog} onClose={closeLogPanel} />
                ) : logPanel !== null ? (
                  <TalkPanel openedByMic={logPanel === "mic"} onType={typeLog} onClose={closeLogPanel} />
                ) : null}
              </Sheet>
              <LegendSheet open={legendOpen} day="all" onClose={() => setLegendOpen(false)} />
              {!isMissingService(core.plans) && (
                <PlanDraftingSheet
                  onOpening={() => {
                    const day = withoutDetail(path);
                    if (day) void navigate({ to: day, replace: true });
                  }}
                />
              )}
              {wide && <ShortcutsDialog open={shortcutsOpen} onOpenChange={setShortcutsOpen} mod={mod} />}
            </>
          )}
          <ToastRegion toasts={core.toasts} />
          <AskOnceDialog askOnce={core.askOnce} />
        </div>
      </SearchOpenerContext.Provider>
    </NowOpenerContext.Provider>
  );
}
