// The You pages: the hub with the profile, the usual day, facts about the user, goals and rows to the rest; the
// profile as connected people see it; what QUV knows, each forgettable; and the year so far.
import { Link, useNavigate } from "@tanstack/react-router";
import { useState, type ReactNode } from "react";
import type { About } from "../../client/schemas/account.ts";
import { useAppCore, useMe } from "../../core/context.tsx";
import type { AppCore } from "../../core/app-core.ts";
import { AskField } from "../../kit/ask-field.tsx";
import { Button } from "../../kit/button.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Icon, NavIcon } from "../../kit/icons.tsx";
import { Page } from "../../kit/page.tsx";
import { FIND_ME_TITLE, FindMeSwitch, findMeText } from "../../kit/people/find-me.tsx";
import { Sheet, SheetFooter } from "../../kit/sheet.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { shortDuration } from "../../lib/time.ts";
import { TIMING } from "../../lib/timing.ts";
import { undoToast } from "../../core/toasts.ts";
import { personInitials } from "../../services/people/words.ts";
import { useConnectMe, useConnections } from "../../services/people/connections.ts";
import { useTimesheetWeek } from "../../services/timesheet/week.ts";
import { photoFromFile, PHOTO_TYPES } from "../../services/you/photo.ts";
import { useAbout, useGoals, useKnows, usePhoto, useProfile, useUsualDay, useYear, type Profile } from "../../services/you/hooks.ts";
import {
  clock12,
  dayArc,
  dayBands,
  dayName,
  goalLine,
  KNOWS_GROUPS,
  knowsCounts,
  LANGUAGES,
  languageName,
  splitSentence,
  usualDayLine,
  workingHoursText,
  type Goal,
  type KnownItem,
  type UsualDay,
} from "../../services/you/texts.ts";
import "./you.css";

const NOTHING_LEARNED = "Nothing yet. What QUV learns from your days shows here.";
const YOU_BACK = { to: "/you", label: "You", crumb: "You" };

const failed = (core: AppCore) => core.toasts.push({ tone: "danger", text: "Couldn’t load this. Check the connection, then try again.", durationMs: TIMING.NOTICE_TOAST_MS });

function Loading({ label }: { label: string }) {
  return (
    <div className="you-loading" role="status" aria-busy="true" aria-label={label}>
      <span />
      <span />
      <span />
    </div>
  );
}

// ---- rows ----

function RowGroup({ label, aside, children }: { label?: string; aside?: ReactNode; children?: ReactNode }) {
  return (
    <section className="you-group" aria-label={label}>
      {label && (
        <h2 className="you-group__label xs">
          {label}
          {aside !== undefined && <span className="muted"> {aside}</span>}
        </h2>
      )}
      {children}
    </section>
  );
}

function Row({ title, sub, end, children }: { title: ReactNode; sub?: ReactNode; end?: ReactNode; children?: ReactNode }) {
  return (
    <div className="you-row">
      <div className="you-row__text">
        <span>{title}</span>
        {sub && <span className="small muted">{sub}</span>}
        {children}
      </div>
      {end}
    </div>
  );
}

function LinkRow({ to, title, sub }: { to: string; title: string; sub: string }) {
  return (
    <Link to={to} className="you-row press">
      <span className="you-row__text">
        <span>{title}</span>
        <span className="small muted">{sub}</span>
      </span>
      <Icon name="chevronRight" size={16} />
    </Link>
  );
}

// ---- the profile card ----

function ProfileCard({ link }: { link: boolean }) {
  const me = useMe().data;
  const profile = useProfile().data;
  const photo = usePhoto(profile?.photo?.version ?? null).data;
  const name = profile?.name || me?.user.name || me?.user.email || "";
  const inner = (
    <>
      <span className="you-face" aria-hidden="true">
        {photo ? <img src={photo} alt="" width={64} height={64} /> : personInitials(name)}
      </span>
      <span className="you-row__text">
        <span>{name}</span>
        <span className="small muted">{profile?.line || "A line about you"}</span>
      </span>
    </>
  );
  return link ? (
    <Link to="/you/profile" className="you-card press">
      {inner}
      <Icon name="chevronRight" size={16} />
    </Link>
  ) : (
    <div className="you-card">{inner}</div>
  );
}

// ---- the rhythm ----

const pct = (minute: number) => `${(minute / 1_440) * 100}%`;

// The arc spans the top half of a circle, from waking on the left to sleep on the right.
const ARC = { cx: 100, cy: 96, r: 88 } as const;
const arcPoint = (along: number) => {
  const angle = Math.PI * (1 - along);
  return { x: ARC.cx + ARC.r * Math.cos(angle), y: ARC.cy - ARC.r * Math.sin(angle) };
};
const arcPath = (from: number, to: number) => {
  const start = arcPoint(from);
  const end = arcPoint(to);
  return `M ${start.x.toFixed(2)} ${start.y.toFixed(2)} A ${ARC.r} ${ARC.r} 0 0 1 ${end.x.toFixed(2)} ${end.y.toFixed(2)}`;
};

function RhythmArc({ day }: { day: UsualDay }) {
  const { work, moves } = dayArc(day);
  return (
    <svg className="you-arc" viewBox="0 0 200 104" aria-hidden="true">
      <path className="you-arc__day" d={arcPath(0, 1)} />
      {work && <path className="you-arc__work" d={arcPath(work.from, work.to)} />}
      {moves.map((along, index) => {
        const { x, y } = arcPoint(along);
        return <circle key={index} className="you-arc__move" cx={x} cy={y} r={4} />;
      })}
    </svg>
  );
}

export function RhythmPicture({ day }: { day: UsualDay }) {
  if ((day.days ?? 0) < 7) return <p className="small muted">Your usual day shows here once a week of days has logs on it.</p>;
  return (
    <figure className="you-rhythm" role="img" aria-label={usualDayLine(day)}>
      <RhythmArc day={day} />
      <div className="you-strip">
        {dayBands(day).map((band, index) => (
          <span key={index} className={`you-band you-band--${band.kind}`} style={{ left: pct(band.from), width: pct(band.to - band.from) }} />
        ))}
      </div>
      <div className="you-ticks xs muted" aria-hidden="true">
        <span>6 AM</span>
        <span>Noon</span>
        <span>6 PM</span>
      </div>
      <dl className="you-times small">
        {day.wake && (
          <>
            <dt>Up</dt>
            <dd>{clock12(day.wake)}</dd>
          </>
        )}
        {day.work && (
          <>
            <dt>Work</dt>
            <dd>
              {clock12(day.work.start)} to {clock12(day.work.end)}
            </dd>
          </>
        )}
        {(day.move ?? []).length > 0 && (
          <>
            <dt>Move</dt>
            <dd>{day.move!.map(clock12).join(", ")}</dd>
          </>
        )}
        {day.sleep && (
          <>
            <dt>Sleep</dt>
            <dd>{clock12(day.sleep)}</dd>
          </>
        )}
      </dl>
    </figure>
  );
}

// ---- about you ----

const DEFAULT_HOURS = { start: "09:30", end: "18:30", days: [1, 2, 3, 4, 5] };

function AboutSheet({ about, onClose }: { about: About; onClose(): void }) {
  const core = useAppCore();
  const [city, setCity] = useState(about.city ?? "");
  const [hours, setHours] = useState(about.working_hours ?? DEFAULT_HOURS);
  const [days, setDays] = useState<number[]>(about.working_hours?.days ?? DEFAULT_HOURS.days);
  const [languages, setLanguages] = useState<string[]>(about.languages);
  const [saving, setSaving] = useState(false);
  const toggle = <T,>(list: T[], value: T) => (list.includes(value) ? list.filter((entry) => entry !== value) : [...list, value]);
  const save = async () => {
    const next = {
      city: city.trim() === "" ? null : city.trim(),
      working_hours: days.length === 0 ? null : { start: hours.start, end: hours.end, days: [...days].sort((a, b) => a - b) },
      languages,
    };
    const changed = Object.fromEntries(Object.entries(about).filter(([key]) => JSON.stringify(about[key as keyof About]) !== JSON.stringify(next[key as keyof About])));
    setSaving(true);
    try {
      const answer = await core.api.updateAbout(next);
      core.queryClient.setQueryData(queryKeys.about(), answer.about);
      onClose();
      undoToast(core.toasts, { tone: "info", text: "Saved." }, async () => {
        const back = await core.api.updateAbout(changed as never);
        core.queryClient.setQueryData(queryKeys.about(), back.about);
      });
    } catch {
      setSaving(false);
      failed(core);
    }
  };
  return (
    <Sheet
      open
      onOpenChange={(open) => !open && onClose()}
      label="About you"
      title="About you"
      summary="QUV uses these to stay quiet outside your hours and to read you right."
      footer={<SheetFooter primary={{ label: "Save", busy: saving, onPress: () => void save() }} />}
    >
      <div className="you-editor">
        <label className="you-field">
          <span>City</span>
          <TextField value={city} maxLength={100} placeholder="Like Bengaluru" onChange={(event) => setCity(event.currentTarget.value)} />
        </label>
        <div className="you-inline">
          <label className="small">
            From <TextField type="time" aria-label="Start" value={hours.start} onChange={(event) => setHours({ ...hours, start: event.currentTarget.value })} />
          </label>
          <label className="small">
            To <TextField type="time" aria-label="End" value={hours.end} onChange={(event) => setHours({ ...hours, end: event.currentTarget.value })} />
          </label>
        </div>
        <div className="you-chips" role="group" aria-label="Working days">
          {[1, 2, 3, 4, 5, 6, 7].map((day) => (
            <ChipButton key={day} selected={days.includes(day)} aria-pressed={days.includes(day)} onClick={() => setDays(toggle(days, day))}>
              {dayName(day)}
            </ChipButton>
          ))}
        </div>
        <div className="you-chips" role="group" aria-label="Languages">
          {Object.keys(LANGUAGES).map((code) => {
            const chosen = languages.includes(code);
            return (
              <ChipButton key={code} selected={chosen} aria-pressed={chosen} disabled={!chosen && languages.length >= 5} onClick={() => setLanguages(toggle(languages, code))}>
                {languageName(code)}
              </ChipButton>
            );
          })}
        </div>
      </div>
    </Sheet>
  );
}

function AboutRows() {
  const about = useAbout().data;
  const [open, setOpen] = useState(false);
  if (!about) return null;
  const row = (title: string, sub?: string) => (
    <button type="button" className="you-row press" onClick={() => setOpen(true)}>
      <span className="you-row__text">
        <span>{title}</span>
        {sub && <span className="small muted">{sub}</span>}
      </span>
    </button>
  );
  return (
    <RowGroup label="About you">
      {about.city ? row(about.city) : row("Add your city", "Sets your time zone, and your sky in Aura")}
      {about.working_hours ? row(workingHoursText(about.working_hours)) : row("Add your working hours", "QUV stays quiet outside them, and plans work inside them")}
      {about.languages.length > 0 ? row(about.languages.map(languageName).join(", ")) : row("Add a language", "How QUV reads you, and your meetings’ captions")}
      {open && <AboutSheet about={about} onClose={() => setOpen(false)} />}
    </RowGroup>
  );
}

// ---- goals ----

const MAX_GOALS = 3;

function GoalSheet({ onClose }: { onClose(): void }) {
  const core = useAppCore();
  const [words, setWords] = useState("");
  const [saving, setSaving] = useState(false);
  const add = async () => {
    setSaving(true);
    try {
      const added = (await core.api.addGoal({ words: words.trim() })) as Record<string, unknown>;
      const goal = (added.goal ?? added) as Goal;
      core.queryClient.setQueryData<Goal[]>(queryKeys.youGoals(), (goals = []) => [...goals, goal]);
      onClose();
      undoToast(core.toasts, { tone: "info", text: `Added: “${goal.words}”.` }, async () => {
        await core.api.removeGoal(goal.id);
        core.queryClient.setQueryData<Goal[]>(queryKeys.youGoals(), (goals = []) => goals.filter((entry) => entry.id !== goal.id));
      });
    } catch {
      setSaving(false);
      failed(core);
    }
  };
  return (
    <Sheet
      open
      onOpenChange={(open) => !open && onClose()}
      label="A goal"
      title="A goal"
      summary="In your own words. QUV shows how each week goes, plainly"
      footer={<SheetFooter primary={{ label: "Add the goal", busy: saving, disabled: words.trim() === "", onPress: () => void add() }} />}
    >
      <label className="you-field">
        <span>Your goal</span>
        <TextField value={words} maxLength={80} placeholder="Like “Read before bed”" onChange={(event) => setWords(event.currentTarget.value)} />
      </label>
      <p className="small muted">Up to three goals. No deadlines, streaks or scores.</p>
    </Sheet>
  );
}

function Goals() {
  const core = useAppCore();
  const goals = useGoals().data;
  const [adding, setAdding] = useState(false);
  if (!goals) return null;
  const remove = async (goal: Goal) => {
    const before = goals;
    core.queryClient.setQueryData<Goal[]>(queryKeys.youGoals(), before.filter((entry) => entry.id !== goal.id));
    try {
      await core.api.removeGoal(goal.id);
    } catch {
      core.queryClient.setQueryData(queryKeys.youGoals(), before);
      return failed(core);
    }
    undoToast(core.toasts, { tone: "info", text: `“${goal.words}” is removed. Its logs stay.` }, async () => {
      const restored = (await core.api.restoreGoal(goal.id)) as Record<string, unknown>;
      const back = (restored.goal ?? restored) as Goal;
      core.queryClient.setQueryData<Goal[]>(queryKeys.youGoals(), (list = []) => {
        const next = [...list];
        next.splice(Math.min(before.indexOf(goal), next.length), 0, back.id ? back : goal);
        return next;
      });
    });
  };
  return (
    <RowGroup
      label="Your goals"
      aside={
        goals.length < MAX_GOALS ? (
          <Button size="sm" variant="ghost" onClick={() => setAdding(true)}>
            Add a goal
          </Button>
        ) : undefined
      }
    >
      {goals.length === 0 ? (
        <p className="small muted">Up to three, in your own words. QUV says how a week went, plainly. Never a score or a streak.</p>
      ) : (
        goals.map((goal) => (
          <Row
            key={goal.id}
            title={goal.words}
            sub={goalLine(goal) ?? "QUV couldn’t tell from your words. Pick what to measure it by."}
            end={
              <Button size="sm" variant="ghost" onClick={() => void remove(goal)}>
                Remove
              </Button>
            }
          />
        ))
      )}
      {adding && <GoalSheet onClose={() => setAdding(false)} />}
    </RowGroup>
  );
}

// ---- the pages ----

function YourDays() {
  const { sheet } = useTimesheetWeek(null);
  const top = [...(sheet?.projects ?? [])].filter((project) => project.ms > 0).sort((a, b) => b.ms - a.ms).slice(0, 3);
  if (top.length === 0) return null;
  return (
    <RowGroup label="Your days">
      {top.map((project) => (
        <LinkRow key={project.project_id} to={`/page/project/${project.project_id}`} title={project.name} sub={`This week · ${shortDuration(project.ms)}`} />
      ))}
    </RowGroup>
  );
}

function AskAboutYou() {
  const navigate = useNavigate();
  const [text, setText] = useState("");
  const ask = (question: string) => void navigate({ to: "/find", search: { q: question } as never });
  return (
    <RowGroup label="Ask about you">
      <AskField label="Ask about you" placeholder="How have I changed this month?" value={text} onChange={setText} />
      {text === "" && (
        <p className="small muted">
          Try{" "}
          <Button size="sm" variant="ghost" onClick={() => ask("How’s my weight going?")}>
            “How’s my weight going?”
          </Button>
        </p>
      )}
    </RowGroup>
  );
}

export function YouPage() {
  const day = useUsualDay().data;
  const knows = useKnows().data;
  const year = useYear().data;
  return (
    <Page
      title="You"
      sub={day ? usualDayLine(day) : undefined}
      measure="full"
      actions={
        <Link to="/settings" className="btn btn--ghost btn--icon press" aria-label="Settings">
          <NavIcon name="settings" size={18} />
        </Link>
      }
    >
      <div className="you-columns">
        <div>
          <ProfileCard link />
          {day && (
            <RowGroup label="Your rhythm" aside={day.weeks ? `Last ${day.weeks} weeks` : undefined}>
              <RhythmPicture day={day} />
              {(day.patterns ?? []).length > 0 && (
                <RowGroup label="Patterns">
                  {day.patterns!.map((pattern, index) => (
                    <Row key={index} title={pattern.text} sub={pattern.sub ?? undefined} />
                  ))}
                </RowGroup>
              )}
            </RowGroup>
          )}
        </div>
        <div>
          <AboutRows />
          <Goals />
          <YourDays />
          <AskAboutYou />
          <RowGroup>
            <LinkRow to="/you/knows" title="What QUV learned" sub={(knows && knowsCounts(knows)) || NOTHING_LEARNED} />
            <LinkRow to="/you/year" title="Your year" sub={`So far in ${year?.year ?? new Date().getFullYear()}. Only you see it.`} />
            <LinkRow to="/settings" title="Settings" sub="Account, devices, look, your data" />
          </RowGroup>
        </div>
      </div>
    </Page>
  );
}

function LineEditor({ profile }: { profile: Profile }) {
  const core = useAppCore();
  const [editing, setEditing] = useState<string | null>(null);
  const setLine = async (line: string | null) => {
    const answer = (await core.api.updateProfile({ line })) as Record<string, unknown>;
    core.queryClient.setQueryData(queryKeys.youProfile(), (answer.profile ?? answer) as Profile);
  };
  const save = async () => {
    const line = (editing ?? "").trim();
    const before = profile.line ?? null;
    try {
      await setLine(line === "" ? null : line);
    } catch {
      return failed(core);
    }
    setEditing(null);
    undoToast(core.toasts, { tone: "info", text: line === "" ? "Your line is removed." : "Your line is saved." }, () => setLine(before).catch(() => failed(core)));
  };
  if (editing === null)
    return (
      <Row
        title="Your line"
        sub={profile.line || "A line about you"}
        end={
          <Button size="sm" variant="ghost" onClick={() => setEditing(profile.line ?? "")}>
            Edit
          </Button>
        }
      />
    );
  return (
    <Row title="Your line">
      <TextField aria-label="Your line" value={editing} maxLength={120} onChange={(event) => setEditing(event.currentTarget.value)} />
      <div className="you-inline">
        <Button size="sm" variant="primary" onClick={() => void save()}>
          Save
        </Button>
        <Button size="sm" variant="ghost" onClick={() => setEditing(null)}>
          Cancel
        </Button>
      </div>
    </Row>
  );
}

function PhotoRow({ profile }: { profile: Profile }) {
  const core = useAppCore();
  const [busy, setBusy] = useState(false);
  const say = (tone: "info" | "danger", text: string) => core.toasts.push({ tone, text, durationMs: TIMING.NOTICE_TOAST_MS });
  const choose = async (file: File | undefined) => {
    if (!file) return;
    setBusy(true);
    try {
      const photo = await photoFromFile(file);
      if (photo === null) return say("danger", "Couldn’t use that photo. Try another.");
      await core.api.putPhoto({ data_url: photo });
      void core.queryClient.invalidateQueries({ queryKey: queryKeys.youProfile() });
      say("info", "Your photo is set. People you’re connected with see it.");
    } catch {
      say("danger", "Couldn’t use that photo. Try another.");
    } finally {
      setBusy(false);
    }
  };
  const remove = async () => {
    try {
      await core.api.deletePhoto();
      core.queryClient.setQueryData<Profile>(queryKeys.youProfile(), { ...profile, photo: null });
      say("info", "Your photo is removed. People see your initials.");
    } catch {
      failed(core);
    }
  };
  return (
    <Row
      title="Photo"
      sub="Your initials until you add one"
      end={
        <div className="you-inline">
          <label className="btn btn--sm press" aria-busy={busy}>
            {profile.photo ? "Change" : "Add"}
            <input type="file" className="sr-only" accept={PHOTO_TYPES.join(",")} disabled={busy} onChange={(event) => void choose(event.currentTarget.files?.[0])} />
          </label>
          {profile.photo && (
            <Button size="sm" variant="ghost" onClick={() => void remove()}>
              Remove
            </Button>
          )}
        </div>
      }
    />
  );
}

function Sharing() {
  const me = useConnectMe().data;
  const on = me?.on === true;
  const links = useConnections(on).data ?? [];
  return (
    <>
      <RowGroup label="What you share, and with whom" aside={on ? `${links.length} connected ${links.length === 1 ? "person" : "people"}` : undefined}>
        <Row title="Meetings and calls you’re both in" sub="With each person you’re connected with, on both your days" />
        <Row title="Never the rest of your day" sub="Apps, places, health, journal, Insights, or how long anyone worked." />
      </RowGroup>
      {me && (
        <RowGroup label="How people find you">
          {on ? (
            <Row title={FIND_ME_TITLE} sub={findMeText(me.find_me === true)} end={<FindMeSwitch me={me} />} />
          ) : (
            <p className="small muted">People is off: nobody sees your profile.</p>
          )}
        </RowGroup>
      )}
    </>
  );
}

export function ProfilePage() {
  const profileQuery = useProfile();
  const profile = profileQuery.data;
  return (
    <Page title="Your profile" back={YOU_BACK} sub="How people you’re connected with see you. Nobody else can find or open it.">
      <ProfileCard link={false} />
      {profileQuery.isLoading && <Loading label="Loading your profile" />}
      {profile && (
        <RowGroup>
          <PhotoRow profile={profile} />
          <LineEditor profile={profile} />
        </RowGroup>
      )}
      <Sharing />
    </Page>
  );
}

const KNOWS_TITLES: Record<(typeof KNOWS_GROUPS)[number][0], [string, string | null]> = {
  people: ["People", "Who they are to you stays in People."],
  places: ["Places", null],
  projects: ["Projects", null],
  words: ["Words it learned", "What you say, and what QUV takes it to mean."],
  apps: ["Apps it learned from", "Only which app and when, never what’s inside it."],
};

export function KnowsPage() {
  const core = useAppCore();
  const knowsQuery = useKnows();
  const knows = knowsQuery.data;
  const forget = async (group: keyof typeof KNOWS_TITLES, item: KnownItem) => {
    const key = queryKeys.youKnows();
    const before = core.queryClient.getQueryData<typeof knows>(key);
    const without = (list: KnownItem[] = []) => list.filter((entry) => entry.id !== item.id);
    if (before) core.queryClient.setQueryData(key, { ...before, [group]: without(before[group]) });
    try {
      const answer = (await core.api.forget({ kind: group, id: item.id })) as { id?: string; forgotten?: { id?: string } };
      const forgottenId = answer.forgotten?.id ?? answer.id ?? item.id;
      undoToast(core.toasts, { tone: "info", text: `QUV forgot ${item.name}. Your logs stay.` }, async () => {
        await core.api.unforget(forgottenId);
        void core.queryClient.invalidateQueries({ queryKey: key });
      });
    } catch {
      if (before) core.queryClient.setQueryData(key, before);
      failed(core);
    }
  };
  const groups = KNOWS_GROUPS.filter(([group]) => (knows?.[group]?.length ?? 0) > 0);
  return (
    <Page title="What QUV knows" back={YOU_BACK} sub="From your logs and devices. Forget any of it, and QUV stops using it. Your logs stay.">
      {knowsQuery.isLoading && <Loading label="Loading what QUV knows" />}
      {knows && groups.length === 0 && <p className="small muted">{NOTHING_LEARNED}</p>}
      {groups.map(([group]) => {
        const [title, sub] = KNOWS_TITLES[group];
        const items = knows![group]!;
        return (
          <RowGroup key={group} label={title} aside={items.length}>
            {sub && <p className="small muted">{sub}</p>}
            <div className="you-chips">
              {items.map((item) => (
                <ChipButton key={item.id} aria-label={`Forget ${item.name}`} onClick={() => void forget(group, item)}>
                  {group === "words" ? `“${item.name}” is ${item.means ?? ""}` : item.name} ×
                </ChipButton>
              ))}
            </div>
          </RowGroup>
        );
      })}
      <p className="small muted">All of it stays yours. Account and data takes it with you or deletes it.</p>
    </Page>
  );
}

const shortDate = (day: string) => {
  const [, month, date] = day.slice(0, 10).split("-").map(Number);
  const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
  return `${date} ${months[(month ?? 1) - 1]}`;
};

export function YearPage() {
  const yearQuery = useYear();
  const year = yearQuery.data;
  const empty = year && year.sentences.length === 0 && year.numbers.length === 0;
  return (
    <Page
      title={year ? `${year.year} so far` : "Your year"}
      back={YOU_BACK}
      sub={year ? `${shortDate(year.from)} to ${shortDate(year.to)}. Only you see it.` : undefined}
    >
      {yearQuery.isLoading && <Loading label="Loading your year" />}
      {empty && <p className="small muted">Your year shows here once something is logged this year.</p>}
      {year && !empty && (
        <>
          {year.sentences.map((sentence, index) => {
            const parts = splitSentence(sentence.text, sentence.figure);
            return (
              <p key={index}>
                {parts ? (
                  <>
                    {parts.before}
                    <strong>{parts.figure}</strong>
                    {parts.after}
                  </>
                ) : (
                  sentence.text
                )}
              </p>
            );
          })}
          {year.numbers.length > 0 && (
            <RowGroup label="The year in three numbers">
              {year.numbers.map((number) => (
                <Row key={number.label} title={String(number.value)} sub={number.label} />
              ))}
            </RowGroup>
          )}
          <p className="small muted">Told from your own logs, in plain numbers: never a score, never a reason why.</p>
        </>
      )}
    </Page>
  );
}
