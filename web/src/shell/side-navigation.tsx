// The wide window's side navigation: the brand, search and fold buttons, the log button, the places with their keys,
// the groups of days, areas and finding, and at its foot settings and the account with its sync state.
import { Link } from "@tanstack/react-router";
import { useEffect, useState, type ReactNode } from "react";
import { useAppCore, useMe } from "../core/context.tsx";
import { useCatalog } from "../core/day-data.ts";
import { Button } from "../kit/button.tsx";
import { cx } from "../kit/class-join.ts";
import { KeyChips } from "../kit/fields.tsx";
import { useNowOpener } from "../kit/contexts.ts";
import { BlockGlyph } from "../kit/icons.tsx";
import { NavIcon } from "../kit/nav-icon.tsx";
import { useScrollEdges } from "../kit/scroll-edges.ts";
import { BrandMark } from "../kit/brand-mark.tsx";
import { isBlockType } from "../lib/vocabulary.ts";
import { useLiveMeeting } from "../services/meetings/list.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { useNow, useNowActions } from "../services/now.ts";
import type { LifeArea } from "../client/schemas/catalogue.ts";
import { useStore } from "../lib/store.ts";
import { useTodayTotals } from "../services/areas/today-totals.ts";
import { shortDuration } from "../lib/time.ts";
import { quickLogKeys, findItems, itemTarget, owns, places, settingsItem, wideDays, type NavItem, type SidebarState } from "./navigation.ts";

export function NavLink({ item, to, path, rail = false, keys, onChoose, label }: { item: NavItem; to: string; path: string; rail?: boolean; keys?: string[]; onChoose?: () => void; label?: ReactNode }) {
  const current = owns(item, path, rail);
  return (
    <Link to={to} className={cx("navlink press", current && "navlink--current")} aria-current={current ? "page" : undefined} onClick={onChoose}>
      <NavIcon name={item.icon} strong={current} />
      <span className="navlink__label">{label ?? item.label}</span>
      {keys && <KeyChips keys={keys} className="navlink__keys" />}
    </Link>
  );
}

export function NavEntries({
  items,
  path,
  hasRoute,
  onChoose,
  marks,
}: {
  items: readonly NavItem[];
  path: string;
  hasRoute: (path: string) => boolean;
  onChoose?: () => void;
  /** A mark after an entry's label, by the entry's id. */
  marks?: Partial<Record<string, ReactNode>>;
}) {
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
              <NavLink
                item={item}
                to={to}
                path={path}
                {...(onChoose ? { onChoose } : {})}
                {...(marks?.[item.id] ? { label: <>{item.label}{marks[item.id]}</> } : {})}
              />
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

export function AreaEntries({ areas, times, onChoose }: { areas: readonly LifeArea[]; times: Map<string, number> | null; onChoose?: () => void }) {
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

export interface NavProps {
  path: string;
  signedIn: boolean;
  hasRoute: (path: string) => boolean;
  mod: string;
  onLog: () => void;
  /** Whether "Log" records (a microphone is there) or opens the typing panel. */
  microphone: boolean;
}

/**
 * The Meetings entry's mark while a meeting is being captured; a change of the timeline reads the newest page again,
 * unless it only moved the end of what runs.
 */
function LiveNowMark() {
  const core = useAppCore();
  useEffect(
    () =>
      core.onTimelineChange((change) => {
        if (!change.runningEnd) void core.queryClient.invalidateQueries({ queryKey: queryKeys.meetingsList("all") });
      }),
    [core],
  );
  const live = useLiveMeeting();
  if (!live) return null;
  return (
    <span className="nav-live">
      <span className="nav-live__dot" aria-hidden="true" />
      <span className="nav-live__word">live now</span>
    </span>
  );
}

/** Whether the path is Today or the day's timeline, where what runs already shows large. */
const showsNow = (path: string) => ["today", "timeline"].includes(path.split("/")[1] ?? "");

/** What runs now and for how long, or that tracking is paused, with the pause or resume button. */
export function RunningNowCard() {
  const model = useNow();
  const actions = useNowActions();
  const { openNow } = useNowOpener();
  const { shown, paused, now } = model;
  const title = paused ? "Paused" : shown ? (shown.also ? `${shown.title} · ${shown.also}` : shown.title) : "Nothing running";
  const detail = paused ? (paused.what ? `after ${paused.what}` : null) : shown ? `for ${shortDuration(now - shown.since)}` : null;
  return (
    <div className="nav-now" data-state={paused ? "paused" : shown ? "running" : "idle"}>
      <button type="button" className="nav-now__main press" onClick={openNow} aria-label={`${title}${detail ? `, ${detail}` : ""}. Open Now.`}>
        <span className="nav-now__glyph" aria-hidden="true">
          {paused ? <NavIcon name="pause" size={16} /> : shown && isBlockType(shown.type) ? <BlockGlyph type={shown.type} size={14} /> : <NavIcon name="mic" size={16} />}
        </span>
        <span className="nav-now__text" aria-hidden="true">
          <span className="nav-now__title">{title}</span>
          {detail && <span className="xs muted num">{detail}</span>}
        </span>
      </button>
      {/* In a short window the card keeps to one row: the button shows its mark, its words are only spoken. */}
      {model.pause ? (
        <Button size="sm" variant="quiet" className="nav-now__action" disabled={actions.busy === "resume"} onClick={() => void actions.resume()}>
          <NavIcon name="play" size={16} />
          <span className="nav-now__words">Resume tracking</span>
        </Button>
      ) : (
        <Button size="sm" variant="quiet" className="nav-now__action" disabled={actions.busy === "pause"} onClick={() => void actions.pause()}>
          <NavIcon name="pause" size={16} />
          <span className="nav-now__words">Pause tracking</span>
        </Button>
      )}
    </div>
  );
}

export function SideNavigation({ path, signedIn, hasRoute, mod, onLog, microphone, sidebar, setSidebar }: NavProps & { sidebar: SidebarState; setSidebar: (change: (state: SidebarState) => SidebarState) => void }) {
  const core = useAppCore();
  const { areas } = useCatalog();
  // Today's logged time per area, as Insights' day counts it.
  const times = useTodayTotals(signedIn).byArea;
  const keys = quickLogKeys(core.platform);
  const [entries, setEntries] = useState<HTMLDivElement | null>(null);
  const edges = useScrollEdges(entries);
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
      {/* The entries scroll between the top and the foot, so that the foot covers none of them and a focused one
          scrolls into sight above it; an edge that cuts entries off says so. */}
      <div className="sidenav__entries" ref={setEntries} data-more={[edges.above && "above", edges.below && "below"].filter(Boolean).join(" ") || undefined}>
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
          <NavEntries items={wideDays} path={path} hasRoute={hasRoute} marks={signedIn ? { meetings: <LiveNowMark /> } : {}} />
        </Group>
        {/* An account without areas yet has nothing to list under their heading. */}
        {signedIn && areas.length > 0 && (
          <Group id="areas" label="Areas" open={sidebar.groups.areas} onToggle={() => toggle("areas")}>
            <AreaEntries areas={areas} times={times} />
          </Group>
        )}
        <Group id="find" label="Find" open={sidebar.groups.find} onToggle={() => toggle("find")}>
          <NavEntries items={findItems} path={path} hasRoute={hasRoute} />
        </Group>
      </div>
      <div className="sidenav__foot">
        {signedIn && !showsNow(path) && <RunningNowCard />}
        {itemTarget(settingsItem, hasRoute) && (
          <NavLink item={settingsItem} to={itemTarget(settingsItem, hasRoute)!} path={path} keys={[mod, ","]} />
        )}
        {signedIn && <AccountEntry />}
      </div>
    </nav>
  );
}
