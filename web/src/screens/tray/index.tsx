// The tray popup: what runs now with its actions, the day so far and what comes next, the last blocks, and the way
// to the rest of QUV.
import { useQuery } from "@tanstack/react-query";
import type { Block, PlanItem } from "../../client/schemas/timeline.ts";
import { useAppCore, useSession, useTimeZone } from "../../core/context.tsx";
import { useCatalog, useDay } from "../../core/day-data.ts";
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import { AskOnceDialog } from "../../kit/ask-once-dialog.tsx";
import { Button } from "../../kit/button.tsx";
import { KeyChips } from "../../kit/fields.tsx";
import { BlockGlyph, Icon, NavIcon } from "../../kit/icons.tsx";
import { ConsentBlock } from "../../kit/titles.tsx";
import { ToastRegion } from "../../kit/toast-region.tsx";
import { titleWithAlso } from "../../lib/labels.ts";
import { clockDuration, clockTime, dayOf, shortDuration } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { usePaused, useNowActions, useRunningBlock } from "../../services/now.ts";
import { dayTotals } from "../../services/areas/areas-model.ts";
import { acceleratorKeys } from "../../shell/navigation.ts";

const counted = (block: Block) => block.deleted_at === null && block.type !== "untracked" && block.type !== "away";

/** The first of today's plan items, in the plan's order, that starts after now. */
export function nextPlan(plans: readonly PlanItem[], now: number): PlanItem | null {
  return plans.find((item) => Date.parse(item.start_at) > now && item.status !== "done" && item.status !== "skipped") ?? null;
}

/** The last blocks that started by now and no longer run, newest first. */
export function lastBlocks(blocks: readonly Block[], running: Block | null, now: number): Block[] {
  return blocks
    .filter((block) => counted(block) && Date.parse(block.start_at) <= now && block.id !== running?.id)
    .sort((a, b) => Date.parse(b.start_at) - Date.parse(a.start_at))
    .slice(0, TIMING.TRAY_RECENT_BLOCKS);
}

export function TrayScreen() {
  const core = useAppCore();
  const platform = core.platform as Partial<PlatformAdapter>;
  const zone = useTimeZone();
  const signedIn = useSession() === "signed_in";
  const catalog = useCatalog();
  const { block: running, label, title, now } = useRunningBlock();
  const { paused, since: pausedSince } = usePaused();
  const actions = useNowActions();
  const day = useDay(dayOf(now, zone), zone, signedIn);
  const projectName = (id: string) => catalog.project(id)?.name;
  const captureShortcut = useQuery({
    queryKey: ["capture-shortcut"],
    queryFn: () => platform.capture!.shortcut.get(),
    enabled: Boolean(platform.capture),
  });
  const meetings = useQuery({ queryKey: ["meetings", "settings"], queryFn: () => core.api.meetingSettings(), enabled: signedIn });

  const openMain = (path: string) => void platform.windows?.openMain(path).catch(() => {});
  const openLog = () => (platform.tray ? platform.tray.openQuickLog() : openMain("/today"));

  const next = nextPlan(day.view.plans, now);
  const recent = lastBlocks(day.view.blocks, running, now);
  const isCall = Boolean(running?.call) || running?.type === "meeting";
  const start = running ? Date.parse(running.start_at) : null;

  return (
    <section className="surface-window tray" data-screen="tray" aria-label="QUV">
      <div className="tray__now" data-area={running?.areas[0]?.area_id ?? "neutral"}>
        <span className="tray__glyph" aria-hidden="true">
          {!running ? <Icon name="mic" size={18} /> : paused ? <Icon name="pause" size={18} /> : isCall ? <NavIcon name="call" size={18} /> : <BlockGlyph type={running.type} size={18} />}
        </span>
        <div className="tray__now-text">
          <p className="tray__title">{running ? label : "Nothing running"}</p>
          {running && start !== null && (
            <p className="small muted">{paused ? "Paused" : `${clockDuration(now - start)} since ${clockTime(start, zone)}`}</p>
          )}
        </div>
      </div>

      <div className="tray__actions">
        {paused ? (
          <Button size="sm" disabled={actions.busy === "resume"} onClick={() => void actions.resume()}>
            Resume
          </Button>
        ) : (
          <Button size="sm" disabled={actions.busy === "pause"} onClick={() => void actions.pause()}>
            Pause
          </Button>
        )}
        <Button size="sm" disabled={!running || actions.busy === "stop"} onClick={() => running && title && void actions.stop(running, title)}>
          Stop
        </Button>
        <Button size="sm" variant="primary" onClick={openLog}>
          Log
        </Button>
      </div>

      <p className="small tray__day">
        Today so far {shortDuration(dayTotals(day.view.blocks, day.range.from, now).total)}
        {next && ` · next: ${next.title} at ${clockTime(Date.parse(next.start_at), zone)}`}
      </p>
      {pausedSince !== null && paused && <span className="sr-only">Tracking paused since {clockTime(pausedSince, zone)}</span>}

      <ConsentBlock />

      {recent.length > 0 && (
        <section className="tray__recent" aria-label="Last 3 blocks">
          <ul>
            {recent.map((block) => {
              const name = titleWithAlso(block, projectName);
              return (
                <li key={block.id} className="tray__block">
                  <BlockGlyph type={block.type} />
                  <span className="tray__block-title">
                    {name}
                    {block.status === "suggested" && " (suggested)"}
                  </span>
                  <span className="small muted">{clockTime(Date.parse(block.start_at), zone)}</span>
                  {block.status === "suggested" && block.voice_log_id && (
                    <Button size="sm" variant="quiet" aria-label={`Check ${name}`} onClick={() => openMain(`/today/blocks/${block.id}`)}>
                      Check
                    </Button>
                  )}
                </li>
              );
            })}
          </ul>
        </section>
      )}

      <ul className="tray__menu">
        <li>
          <button type="button" className="tray__item press" onClick={() => openMain("/today")}>
            Open QUV
          </button>
        </li>
        {platform.capture && (
          <li>
            <button type="button" className="tray__item press" onClick={() => platform.capture!.captureThis()}>
              Capture this
              {captureShortcut.data?.registered && <KeyChips keys={acceleratorKeys(captureShortcut.data.accelerator)} />}
            </button>
          </li>
        )}
        {meetings.data && (
          <li>
            <button type="button" className="tray__item press" onClick={() => openMain("/settings/meetings")}>
              Meeting capture: {meetings.data.settings.on ? "On" : "Off"}
            </button>
          </li>
        )}
        <li>
          <button type="button" className="tray__item press" onClick={() => void platform.tray?.quit().catch(() => {})}>
            Quit QUV
          </button>
        </li>
      </ul>
      <ToastRegion toasts={core.toasts} />
      <AskOnceDialog askOnce={core.askOnce} />
    </section>
  );
}
