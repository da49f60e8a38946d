// The pieces the person and group pages draw a page with: the three time figures, name links, the user's own words
// set apart, the load state, and the rows of recent and open items that open what they show.
import { Link } from "@tanstack/react-router";
import { Fragment, useState, type ReactNode } from "react";
import type { z } from "zod";
import type { pageSchema } from "../../client/schemas/account.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { BlockGlyph } from "../../kit/icons.tsx";
import { MomentSheet } from "../../kit/moments.tsx";
import { clockTime, dayOf, dayRange } from "../../lib/time.ts";
import { timeWithin } from "../../services/people/page-view.ts";
import { blockTypeWords } from "../../lib/vocabulary.ts";
import { Failed, Figures, Section, SkeletonRows } from "../../kit/page-view.tsx";
import { dayWord, itemPath, pageRoute } from "../../lib/page-links.ts";

export type PageAnswer = z.infer<typeof pageSchema>;
export type RecentItem = PageAnswer["recent"][number];

export { dayWord, itemPath };

export function NameLink({ kind, id, name, chip = false }: { kind: "person" | "project" | "group"; id: string; name: string; chip?: boolean }) {
  return (
    <Link to={pageRoute(kind, id).to as never} params={pageRoute(kind, id).params as never} className={chip ? "chip press" : "people-link"}>
      {name}
    </Link>
  );
}

export function NameLinks({ kind, items }: { kind: "person" | "project" | "group"; items: { id: string; name: string }[] }) {
  return (
    <>
      {items.map((item, index) => (
        <Fragment key={item.id}>
          {index > 0 && (index === items.length - 1 ? " and " : ", ")}
          <NameLink kind={kind} id={item.id} name={item.name} />
        </Fragment>
      ))}
    </>
  );
}

/** A text whose parts in curly double quotes are the user's own words, set apart. */
export function SayText({ text }: { text: string }) {
  const parts = text.split(/(“[^”]*”)/);
  return (
    <>
      {parts.map((part, index) =>
        part.startsWith("“") && part.endsWith("”") ? (
          <q key={index} className="people-said">
            {part.slice(1, -1)}
          </q>
        ) : (
          <Fragment key={index}>{part}</Fragment>
        ),
      )}
    </>
  );
}

export function LoadState({ status, failed, retry, children }: { status: "loading" | "ready" | "error" | "offline"; failed: string; retry(): void; children?: ReactNode }) {
  if (status === "ready") return <>{children}</>;
  if (status === "loading") return <SkeletonRows rows={2} label="Loading" />;
  return <Failed text={status === "offline" ? "You’re offline. This shows once you’re back." : failed} retry={retry} />;
}

/** The page's recent stretches and moments, newest first, under their day. */
export function SharedMoments({ recent, now, empty }: { recent: RecentItem[]; now: number; empty: string }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const catalog = useCatalog();
  const [moment, setMoment] = useState<{ id: string; day: string } | null>(null);
  const at = (item: RecentItem) => Date.parse(item.stretch?.start_at ?? item.moment?.at ?? "");
  const items = [...recent].filter((item) => Number.isFinite(at(item))).sort((a, b) => at(b) - at(a));
  if (items.length === 0) return <p className="small muted">{empty}</p>;
  const today = dayOf(now, zone);
  const days = new Map<string, RecentItem[]>();
  for (const item of items) {
    const day = dayOf(at(item), zone);
    days.set(day, [...(days.get(day) ?? []), item]);
  }
  return (
    <>
      {[...days].map(([day, list]) => (
        <div key={day}>
          <h3 className="people-day small">{dayWord(day, today)}</h3>
          <ul className="pv-rows">
            {list.map((item) =>
              item.stretch ? (
                <li key={item.stretch.id}>
                  <Link to={itemPath("blocks", item.stretch.id, at(item), now, zone)} className="pv-item press">
                    <BlockGlyph type={item.stretch.type} />
                    <span>
                      {item.stretch.title?.trim() || catalog.project(item.stretch.project_id)?.name || blockTypeWords[item.stretch.type].label}
                      <span className="small muted">
                        {" "}
                        · {clockTime(at(item), zone)}
                        {item.stretch.status === "suggested" && " · QUV’s guess · not confirmed yet"}
                      </span>
                    </span>
                  </Link>
                </li>
              ) : item.moment ? (
                <li key={item.moment.id}>
                  <button type="button" className="pv-item press" onClick={() => {
                      // The moment sheet reads the moment from the rows store, where a moment of another day may not be yet.
                      core.timeline.merge({ moments: [item.moment!] });
                      setMoment({ id: item.moment!.id, day: dayOf(at(item), zone) });
                    }}>
                    <span>
                      {item.moment.text?.trim() || item.moment.item || "A moment"}
                      <span className="small muted">
                        {" "}
                        · {clockTime(at(item), zone)}
                        {item.moment.status === "suggested" && " · QUV’s guess"}
                      </span>
                    </span>
                  </button>
                </li>
              ) : null,
            )}
          </ul>
        </div>
      ))}
      {moment && <MomentSheet momentId={moment.id} day={moment.day} zone={zone} onClose={() => setMoment(null)} />}
    </>
  );
}

/** The three figures of time together (today up to now, this week, a usual week), or their load state. */
export function TimeTogether({ page, now }: { page: { data?: PageAnswer; isPending: boolean; isError: boolean; refetch(): unknown }; now: number }) {
  const zone = useTimeZone();
  const answer = page.data;
  if (page.isPending) return <SkeletonRows rows={1} label="Loading your time together" />;
  if (page.isError || !answer) return <Failed text="Couldn’t load your time together." retry={() => void page.refetch()} />;
  const today = dayRange(dayOf(now, zone), zone);
  const stretches = answer.recent.flatMap((item) => (item.stretch ? [item.stretch] : []));
  return (
    <Figures
      items={[
        { label: "Today together", ms: timeWithin(stretches, today.from, Math.min(now, today.to)) },
        { label: "This week", ms: answer.time.ms },
        { label: "Usual week", ms: answer.time.usual_ms > 0 ? answer.time.usual_ms : null },
      ]}
    />
  );
}

/** "Usually on": the projects a page's answer says it is usually with, as links. */
export function UsuallyOn({ answer }: { answer: PageAnswer | undefined }) {
  const projects = (answer?.usually_with ?? []).filter((entry) => entry.kind === "project");
  if (projects.length === 0) return null;
  return (
    <Section title="Usually on">
      <div className="chip-row">
        {projects.map((project) => (
          <NameLink key={project.id} kind="project" id={project.id} name={project.name} chip />
        ))}
      </div>
    </Section>
  );
}

/** "What’s open": up to three plans (opening their plan on its day) and promises. */
export function OpenItems({ answer, now }: { answer: PageAnswer | undefined; now: number }) {
  const zone = useTimeZone();
  if (!answer || answer.open.length === 0) return null;
  return (
    <Section title="What’s open">
      <ul className="pv-rows">
        {answer.open.slice(0, 3).map((item, index) => (
          <li key={item.plan_item?.id ?? item.moment?.id ?? index}>
            {item.plan_item ? (
              <Link to={itemPath("plan", item.plan_item.id, Date.parse(item.plan_item.start_at), now, zone)} className="pv-item press">
                {/* One run of text: the row lays its children apart, which left the dot adrift of the time. */}
                <span>
                  {item.plan_item.title || "A plan"} <span className="small muted">· {clockTime(Date.parse(item.plan_item.start_at), zone)} · plan</span>
                </span>
              </Link>
            ) : (
              <span className="pv-item">{item.moment?.text || "A promise"}</span>
            )}
          </li>
        ))}
      </ul>
    </Section>
  );
}

/** A recent item in a line: a stretch's title (or its project or type), a moment's words. */
export function recentText(item: RecentItem, projectName: (id: string | null) => string | undefined): string {
  if (item.stretch) return item.stretch.title?.trim() || projectName(item.stretch.project_id) || blockTypeWords[item.stretch.type].label;
  return item.moment?.text?.trim() || item.moment?.item || "A moment";
}
