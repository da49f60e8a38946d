// The tray popup: what runs now with its actions, the day so far and what comes next, the last blocks, and the way
// to the rest of QUV.
import { useQuery } from "@tanstack/react-query";
import type { LifeArea } from "../../client/schemas/catalogue.ts";
import type { Block, PlanItem } from "../../client/schemas/timeline.ts";
import { useAppCore, useSession, useTimeZone } from "../../core/context.tsx";
import { useCatalog, useDay, type Catalog } from "../../core/day-data.ts";
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import { AskOnceDialog } from "../../kit/ask-once-dialog.tsx";
import { Button } from "../../kit/button.tsx";
import { BlockGlyph, Icon } from "../../kit/icons.tsx";
import { onDemand } from "../../kit/on-demand.tsx";
import { NavIcon } from "../../kit/nav-icon.tsx";
import { areaCategory, categoryTint } from "../../kit/tints.ts";
import { ConsentBlock } from "../../kit/titles.tsx";
import { ToastRegion } from "../../kit/toast-region.tsx";
import { SecondsText } from "../../kit/ticking-text.tsx";
import { titleWithAlso } from "../../lib/labels.ts";
import { isBlockType } from "../../lib/vocabulary.ts";
import { clockDuration, clockTime, dayOf, shortDuration } from "../../lib/time.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { useNow, useNowActions, type NowModel, type Shown } from "../../services/now.ts";
import { dayTotals } from "../../services/areas/day-totals.ts";
import { openMain, TrayActions, TrayDayUnknown, TrayFrame, TrayMenu, TrayMenuItem, TrayNowRow, TrayNowUnknown } from "./parts.tsx";

// What says the day did not load, drawn only then: its code loads with the failure.
const Failed = onDemand(async () => (await import("../../kit/page-view.tsx")).Failed);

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

/** The main area of what is shown, for the tint: the running block's, else the reading's (by id or name). */
function shownArea(shown: Shown | null, catalog: Catalog): LifeArea | null {
  if (!shown) return null;
  const main = shown.block?.areas.find((area) => area.role === "main");
  if (main) return catalog.area(main.area_id) ?? null;
  return shown.area ? (catalog.areas.find((area) => area.name === shown.area) ?? null) : null;
}

/** How long what runs has run, its seconds written by the text itself. */
function TrayClock({ model, shown }: { model: NowModel; shown: Shown }) {
  const { since } = shown;
  return (
    <p className="small muted">
      <SecondsText floor={model.now} text={(now) => clockDuration(now - since)} />
      {` since ${clockTime(shown.since, model.timeZone)}`}
    </p>
  );
}

/** What runs now, from the now model: a log just sent shows at once, before its block arrives. */
function TrayNow({ model }: { model: NowModel }) {
  const { shown, paused, catalog } = model;
  // Until the day is known, "Nothing running" could be wrong: the row stays as the first look drew it.
  if (model.status === "loading" && !shown && !paused) return <TrayNowUnknown />;
  const area = shownArea(shown, catalog);
  const title = shown ? (shown.also ? `${shown.title} · ${shown.also}` : shown.title) : paused ? (paused.what ?? "Tracking paused") : "Nothing running";
  const glyph = paused ? (
    <Icon name="pause" size={18} />
  ) : !shown ? (
    <Icon name="mic" size={18} />
  ) : shown.block?.call ? (
    <NavIcon name="call" size={18} />
  ) : isBlockType(shown.type) ? (
    <BlockGlyph type={shown.type} size={18} />
  ) : (
    <Icon name="mic" size={18} />
  );
  return (
    <TrayNowRow tint={area ? "area" : "neutral"} style={categoryTint(areaCategory(area))} glyph={glyph}>
      <p className="tray__title">{title}</p>
      {paused ? <p className="small muted">Paused</p> : shown && <TrayClock model={model} shown={shown} />}
    </TrayNowRow>
  );
}

export function TrayScreen() {
  const core = useAppCore();
  const platform = core.platform as Partial<PlatformAdapter>;
  const zone = useTimeZone();
  const signedIn = useSession() === "signed_in";
  const catalog = useCatalog();
  const model = useNow();
  const { now, shown } = model;
  const running = shown?.block ?? null;
  const paused = model.pause;
  const actions = useNowActions();
  const day = useDay(dayOf(now, zone), zone, signedIn);
  const projectName = (id: string) => catalog.project(id)?.name;
  // The capture shortcut's key caps, read by code that loads beside the desktop's answer: the chip shows with it.
  const captureKeys = useQuery({
    queryKey: ["capture-shortcut"],
    queryFn: async () => {
      const [shortcut, { acceleratorKeys }] = await Promise.all([platform.capture!.shortcut.get(), import("../../services/settings/shortcuts.ts")]);
      return shortcut.registered ? acceleratorKeys(shortcut.accelerator) : null;
    },
    enabled: Boolean(platform.capture),
  });
  // The settings under the key the meetings' own screens read, in the shape they cache.
  const meetings = useQuery({ queryKey: queryKeys.meetingSettings(), queryFn: async () => (await core.api.meetingSettings()).settings, enabled: signedIn });

  const next = nextPlan(day.view.plans, now);
  const recent = lastBlocks(day.view.blocks, running, now);

  return (
    <TrayFrame>
      <TrayNow model={model} />

      <TrayActions
        platform={platform}
        paused={paused}
        pause={paused ? { disabled: actions.busy === "resume", onClick: () => void actions.resume() } : { disabled: actions.busy === "pause", onClick: () => void actions.pause() }}
        stop={{ disabled: !running || actions.busy === "stop", onClick: () => running && shown && void actions.stop(running, shown.title) }}
      />

      {day.status === "error" ? (
        // Only the day's part says it failed: Log and the list below do not need it.
        <Failed text="Couldn’t load today’s blocks." retry={day.retry} />
      ) : day.status === "loading" ? (
        <TrayDayUnknown />
      ) : (
        <p className="small tray__day">
          Today so far {shortDuration(dayTotals(day.view.blocks, day.range.from, now).total)}
          {next && ` · next: ${next.title} at ${clockTime(Date.parse(next.start_at), zone)}`}
        </p>
      )}

      <ConsentBlock />

      {day.status !== "error" && recent.length > 0 && (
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
                    <Button size="sm" variant="quiet" aria-label={`Check ${name}`} onClick={() => openMain(platform, `/today/blocks/${block.id}`)}>
                      Check
                    </Button>
                  )}
                </li>
              );
            })}
          </ul>
        </section>
      )}

      <TrayMenu
        platform={platform}
        captureKeys={captureKeys.data}
        more={
          meetings.data && (
            <TrayMenuItem onClick={() => openMain(platform, "/settings/meetings")}>Meeting capture: {meetings.data.on ? "On" : "Off"}</TrayMenuItem>
          )
        }
      />
      <ToastRegion toasts={core.toasts} />
      <AskOnceDialog askOnce={core.askOnce} />
    </TrayFrame>
  );
}
