// The pages of a log type and of a tag: what it is, the time it took today, this week and in a usual week, its areas,
// and every log with it. A type can be logged from here; a tag QUV added can be taken as the user's own.
import { useQuery } from "@tanstack/react-query";
import { Link, useParams } from "@tanstack/react-router";
import { useState, type ReactNode } from "react";
import type { LifeArea } from "../../client/schemas/catalogue.ts";
import { isUuid } from "../../client/schemas/common.ts";
import { LOG_TYPES } from "../../client/schemas/logs.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { IconTile } from "../../kit/chips.tsx";
import { useLogPages, type ListedLog, type LogsFilter } from "../../kit/log/log-pages.ts";
import { LogDays } from "../../kit/log/log-days.tsx";
import { useSectionLevel } from "../../kit/page-depth.ts";
import { useLogSheet } from "../../kit/log/log-sheet.tsx";
import { LogGlyph } from "../../kit/log/log-row.tsx";
import { areaTint, typeGlyph } from "../../kit/log/rows.ts";
import { areaCategory, tint } from "../../kit/tints.ts";
import type { LogGlyphName } from "../../lib/log-glyphs.ts";
import { TypedLogForm } from "../../kit/log-entry.tsx";
import { Page } from "../../kit/page.tsx";
import { Failed, Section, SkeletonRows } from "../../kit/page-view.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { dayOf, dayRange, shortDuration, weekStart } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { timeWithin } from "../../services/people/page-view.ts";
import "./type-tag.css";

export const TYPE_TAG_TEXT = {
  back: "Types and tags",
  unknown: "QUV doesn't know this one. It may be from a newer version.",
  typeAbout: (unit: string | null) => `A type. It goes with any area.${unit ? ` Measured in ${unit}.` : ""}`,
  tagByQuv: "A tag QUV added",
  tagByYou: "Your tag",
  looksRight: "Looks right",
  log: (name: string) => `Log ${name.toLowerCase()}`,
  today: "Today",
  week: "This week",
  usual: "Usual week",
  notYet: "Not yet",
  every: "Every log with it",
  failed: "These logs didn't load.",
  tagsFailed: "Something went wrong. Try again.",
  empty: "Nothing here yet. It fills in as you log.",
  more: "Show more",
  tagFailed: "That didn't save. Check your connection and try again.",
} as const;

/** Logs reach back this far: the longest window the service lists at once. */
const LIST_DAYS = 91;

/** A tag the service added by itself, rather than one the user said or made. */
const addedByQuv = (origin: string) => origin === "quv" || origin === "auto";

/** The time of the listed logs' stretches from `from` until now; a running stretch counts until now. */
export function loggedSince(logs: readonly ListedLog[], from: number, now: number): number {
  const stretches = logs.flatMap((log) => {
    if (log.item.kind !== "block") return [];
    const block = (log.item as { block: { start_at: string; end_at: string | null } }).block;
    return [{ start_at: block.start_at, end_at: block.end_at ?? new Date(now).toISOString() }];
  });
  return timeWithin(stretches, from, now);
}

interface NamePageProps {
  kind: "type" | "tag";
  id: string;
  name: string;
  glyph: LogGlyphName;
  about: string;
  filter: LogsFilter;
  areas: LifeArea[];
  actions?: ReactNode;
  children?: ReactNode;
}

function Unknown() {
  return (
    <Page title={TYPE_TAG_TEXT.back} back={{ to: "/names", label: TYPE_TAG_TEXT.back }}>
      <p className="muted">{TYPE_TAG_TEXT.unknown}</p>
    </Page>
  );
}

function NamePage({ kind, id, name, glyph, about, filter, areas, actions, children }: NamePageProps) {
  const core = useAppCore();
  const zone = useTimeZone();
  const catalog = useCatalog();
  const logSheet = useLogSheet();
  // The service keeps figures by id; the built-in types have names for ids, so theirs come from the listed logs.
  const figures = useQuery({ queryKey: queryKeys.page(kind, id), queryFn: () => core.api.page(kind, id), enabled: isUuid(id) });
  const list = useLogPages(filter, LIST_DAYS);
  const logs = list.data?.pages.flatMap((page) => page.logs) ?? [];
  const now = core.now();
  // Under the section's own heading.
  const DayHeading = useSectionLevel() === 3 ? "h4" : "h3";
  const today = dayOf(now, zone);
  const listed = (from: string) => (list.data ? shortDuration(loggedSince(logs, dayRange(from, zone).from, now)) : "…");
  const time = figures.data?.time;
  const week = time ? shortDuration(time.ms) : isUuid(id) ? "…" : listed(weekStart(today));
  const usual = time && time.usual_weeks > 0 ? shortDuration(time.usual_ms) : time || !isUuid(id) ? TYPE_TAG_TEXT.notYet : "…";

  return (
    <Page
      title={name}
      back={{ to: "/names", label: TYPE_TAG_TEXT.back }}
      icon={
        <IconTile tint={areas[0] ? tint({ category: areaCategory(areas[0]) }) : {}}>
          <LogGlyph name={glyph} size={20} />
        </IconTile>
      }
      sub={about}
      actions={actions}
    >
      {children}
      <dl className="name-page__figures">
        <div>
          <dt className="small muted">{TYPE_TAG_TEXT.today}</dt>
          <dd>{listed(today)}</dd>
        </div>
        <div>
          <dt className="small muted">{TYPE_TAG_TEXT.week}</dt>
          <dd>{week}</dd>
        </div>
        <div>
          <dt className="small muted">{TYPE_TAG_TEXT.usual}</dt>
          <dd>{usual}</dd>
        </div>
      </dl>
      {areas.length > 0 && (
        <div className="chip-row">
          {areas.map((area) => (
            <Link key={area.id} to="/areas/$areaId" params={{ areaId: area.id }} className="chip press" style={areaTint(area)}>
              {area.name}
            </Link>
          ))}
        </div>
      )}
      <Section title={TYPE_TAG_TEXT.every}>
        {list.isError ? (
          <Failed text={TYPE_TAG_TEXT.failed} retry={() => void list.refetch()} />
        ) : list.isPending ? (
          <SkeletonRows rows={3} label="Loading the logs" />
        ) : logs.length === 0 ? (
          <p className="muted">{TYPE_TAG_TEXT.empty}</p>
        ) : (
          <>
            <LogDays
              logs={logs}
              zone={zone}
              now={now}
              lookups={{ area: (areaId) => catalog.area(areaId) ?? null, typeName: (type) => LOG_TYPES.find((entry) => entry.id === type)?.name }}
              open={logSheet.open}
              heading={DayHeading}
              classes={{ day: "name-page__day", heading: "name-page__day-title", rows: "name-page__rows" }}
            />
            {list.hasNextPage && (
              <Button size="sm" busy={list.isFetchingNextPage} onClick={() => void list.fetchNextPage()}>
                {TYPE_TAG_TEXT.more}
              </Button>
            )}
          </>
        )}
      </Section>
      {logSheet.sheet}
    </Page>
  );
}

export function TypePage() {
  const { typeId } = useParams({ strict: false }) as { typeId?: string };
  const catalog = useCatalog();
  const [logging, setLogging] = useState(false);
  const [text, setText] = useState("");
  const type = LOG_TYPES.find((entry) => entry.id === typeId);
  if (!type) return <Unknown />;
  const areas = catalog.areas.filter((area) => area.key !== null && area.key === type.area);
  const startLog = () => {
    setText(`${type.name}, `);
    setLogging(true);
  };
  return (
    <NamePage
      kind="type"
      id={type.id}
      name={type.name}
      glyph={typeGlyph(type.id)}
      about={TYPE_TAG_TEXT.typeAbout(type.unit)}
      filter={{ type: type.id }}
      areas={areas}
      actions={
        !logging && (
          <Button size="sm" variant="primary" onClick={startLog}>
            {TYPE_TAG_TEXT.log(type.name)}
          </Button>
        )
      }
    >
      {logging && <TypedLogForm text={text} onTextChange={setText} onCancel={() => setLogging(false)} onDone={() => setLogging(false)} />}
    </NamePage>
  );
}

export function TagPage() {
  const core = useAppCore();
  const { tagId } = useParams({ strict: false }) as { tagId?: string };
  const tags = useQuery({ queryKey: queryKeys.tags(), queryFn: async () => (await core.api.tags()).tags });
  const [saving, setSaving] = useState(false);
  const tag = tags.data?.find((entry) => entry.id.toLowerCase() === tagId?.toLowerCase());
  if (tags.isPending) {
    return (
      <Page title={TYPE_TAG_TEXT.back} back={{ to: "/names", label: TYPE_TAG_TEXT.back }}>
        <span className="sr-only" role="status">
          Loading the tag
        </span>
      </Page>
    );
  }
  if (!tag && tags.isError) {
    // The tags did not load, so whether this one exists is not known: say that, not that it is unknown.
    return (
      <Page title={TYPE_TAG_TEXT.back} back={{ to: "/names", label: TYPE_TAG_TEXT.back }}>
        <Failed text={TYPE_TAG_TEXT.tagsFailed} retry={() => void tags.refetch()} />
      </Page>
    );
  }
  if (!tag) return <Unknown />;
  const byQuv = addedByQuv(tag.origin);
  const confirm = async () => {
    setSaving(true);
    try {
      await core.api.updateTag(tag.id, { origin: "you" });
      void core.queryClient.invalidateQueries({ queryKey: queryKeys.tags() });
      void core.queryClient.invalidateQueries({ queryKey: ["catalog", "page"] });
    } catch {
      core.toasts.push({ tone: "danger", text: TYPE_TAG_TEXT.tagFailed, durationMs: TIMING.NOTICE_TOAST_MS });
    } finally {
      setSaving(false);
    }
  };
  return (
    <NamePage
      kind="tag"
      id={tag.id}
      name={tag.name}
      glyph="tag"
      about={byQuv ? TYPE_TAG_TEXT.tagByQuv : TYPE_TAG_TEXT.tagByYou}
      filter={{ tag_id: tag.id }}
      areas={[]}
      actions={
        byQuv && (
          <Button size="sm" variant="primary" busy={saving} onClick={() => void confirm()}>
            {TYPE_TAG_TEXT.looksRight}
          </Button>
        )
      }
    />
  );
}
