// The You pages: the hub with the profile, the usual day, facts about the user, goals and rows to the rest; the
// profile as connected people see it; what QUV knows, each forgettable; and the year so far.
import { Link, useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { AskField } from "../../kit/ask-field.tsx";
import { Button } from "../../kit/button.tsx";
import { NavIcon } from "../../kit/nav-icon.tsx";
import { useAnswerSlot } from "../../kit/contexts.ts";
import { Page } from "../../kit/page.tsx";
import { shortDuration } from "../../lib/time.ts";
import { useTimesheetWeek } from "../../services/timesheet/week.ts";
import { useAbout, useGoals, useKnows, useProfile, useUsualDay, useYear } from "../../services/you/hooks.ts";
import { knowsCounts, usualDayLine } from "../../services/you/texts.ts";
import { NOTHING_LEARNED, RowGroup, Row, LinkRow, ProfileCard, LoadFailed } from "./parts.tsx";
import { AboutRows } from "./about.tsx";
import { RhythmPicture } from "./rhythm.tsx";
import { Goals } from "./goals.tsx";
import "./you.css";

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

const EXAMPLE_QUESTION = "How’s my weight going?";

/** Answers in place through the app's answer slot; without one, the question goes to Find. */
function AskAboutYou() {
  const navigate = useNavigate();
  const slot = useAnswerSlot();
  const [text, setText] = useState("");
  const [question, setQuestion] = useState<string | null>(null);
  const ask = (typed: string) => {
    const q = typed.trim();
    if (q === "") return;
    if (slot) setQuestion(q);
    else void navigate({ to: "/find", search: { q } as never });
  };
  return (
    <RowGroup label="Ask about you">
      <AskField label="Ask about you" placeholder="How have I changed this month?" value={text} onChange={setText} onSubmit={ask} />
      {text === "" && question === null && (
        <p className="small muted">
          Try{" "}
          <Button size="sm" variant="ghost" onClick={() => ask(EXAMPLE_QUESTION)}>
            “{EXAMPLE_QUESTION}”
          </Button>
        </p>
      )}
      {question !== null && slot?.(question, () => setQuestion(null))}
    </RowGroup>
  );
}

export function YouPage() {
  const dayQuery = useUsualDay();
  const knowsQuery = useKnows();
  const yearQuery = useYear();
  const day = dayQuery.data;
  const knows = knowsQuery.data;
  const year = yearQuery.data;
  const parts = [dayQuery, knowsQuery, yearQuery, useProfile(), useAbout(), useGoals()];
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
      <LoadFailed queries={parts} />
      <div className="you-columns">
        <div>
          <ProfileCard link />
          {day && (
            <RowGroup label="Your rhythm" aside={day.weeks ? `Last ${day.weeks} ${day.weeks === 1 ? "week" : "weeks"}` : undefined}>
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

export { RhythmPicture } from "./rhythm.tsx";
export { ProfilePage } from "./profile.tsx";
export { KnowsPage } from "./knows.tsx";
export { YearPage } from "./year.tsx";
