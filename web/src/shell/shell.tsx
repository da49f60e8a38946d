// The shell of the main window: side navigation on wide windows, a rail with a side panel on narrow ones, the skip
// links, the main region with its page-change motion, the keys, the shortcuts dialog, the toasts and the ask-once
// question. Signed out it sends the window to sign-in; an account still to be asked about consent goes to onboarding.
import { Navigate, Outlet, useNavigate, useRouter, useRouterState } from "@tanstack/react-router";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useAppCore, useSession } from "../core/context.tsx";
import { isMissingService } from "../core/services.ts";
import { useOnboardingStep } from "../core/onboarding.ts";
import { AskOnceDialog } from "../kit/ask-once-dialog.tsx";
import { cx } from "../kit/class-join.ts";
import { NowOpenerContext, SearchOpenerContext, type NowOpener } from "../kit/contexts.ts";
import { CountdownBridge, useOpenBlock } from "../kit/now/now-bar.tsx";
import type { Block } from "../client/schemas/timeline.ts";
import { useMedia, useReducedMotion } from "../kit/hooks.ts";
import { PlanDraftingSheet, withoutDetail } from "../kit/plan-drafting.tsx";
import { onDemand, onFirstOpen } from "../kit/on-demand.tsx";
import { ToastRegion } from "../kit/toast-region.tsx";
import { useMicrophone } from "../services/logs/hooks.ts";
import { isTextField, keyAction, stepBlock } from "./keyboard.ts";
import { itemTarget, modifierLabel, places, readSidebar, settingsItem, writeSidebar, type SidebarState } from "./navigation.ts";
import { SideNavigation } from "./side-navigation.tsx";
import { Rail, SidePanel } from "./narrow-navigation.tsx";
import type { LogPanelKind } from "./log-panel.tsx";

// The legend and the list of shortcuts load when first opened: most visits open neither.
const Legend = onFirstOpen(async () => {
  const { LegendSheet } = await import("../kit/legend-sheet.tsx");
  return function Legend({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
    return <LegendSheet open={open} day="all" onClose={() => onOpenChange(false)} />;
  };
});
const ShortcutsDialog = onFirstOpen(async () => (await import("./shortcuts-dialog.tsx")).ShortcutsDialog);
// The log's sheet, with the talk and type panels, loads when first opened.
const LogPanel = onFirstOpen(async () => (await import("./log-panel.tsx")).LogPanel);
// Telling the desktop the account's places draws nothing: it waits for the first screen.
const DesktopPlaces = onDemand(async () => (await import("../services/places/wifi-places.ts")).DesktopPlaces);
// The now bar stands at the foot of every page but Today, the first screen: it loads once that screen is up.
const loadNowBar = () => import("../kit/now/bar.tsx");
const NowBar = onDemand(async () => (await loadNowBar()).NowBar);

export const WIDE_QUERY = "(min-width: 900px)";

const COARSE_QUERY = "(pointer: coarse)";

const UNDO_NONE_MS = 2_400;

const storage = () => {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
};

export function useSidebar(): [SidebarState, (change: (state: SidebarState) => SidebarState) => void] {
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
  const [logPanel, setLogPanel] = useState<LogPanelKind | null>(null);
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
  // A narrow window shows the now bar on the next page it opens: it loads in the background once this one is up.
  useEffect(() => {
    if (signedIn && !wide) void loadNowBar().catch(() => {});
  }, [signedIn, wide]);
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
  const showReading = useCallback(() => setLogPanel("reading"), []);
  const openBlock = useOpenBlock();
  const readingBecameBlock = useCallback(
    (block: Block) => {
      setLogPanel(null);
      openBlock(block);
    },
    [openBlock],
  );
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
              <LogPanel
                open={logPanel !== null}
                onOpenChange={(open) => !open && setLogPanel(null)}
                panel={logPanel}
                onType={typeLog}
                onReading={showReading}
                onReadingBlock={readingBecameBlock}
                onClose={closeLogPanel}
              />
              <Legend open={legendOpen} onOpenChange={setLegendOpen} />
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
