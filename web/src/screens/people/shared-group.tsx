// A shared group: its page, and the section the private group's page shows for it: members (with the admin's
// answers and removals), inviting with a link, sharing the user's moments, the goal together, the moments shared and
// leaving.
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import type { Group } from "../../client/schemas/catalogue.ts";
import type { Connection } from "../../client/schemas/people.ts";
import type { SharedGroup } from "../../client/schemas/shared-groups.ts";
import { useAppCore, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { Switch } from "../../kit/controls/switch.tsx";
import { copyText } from "../../kit/copy-text.ts";
import { EmptyState } from "../../kit/empty-state.tsx";
import { Page } from "../../kit/page.tsx";
import { Section, SkeletonRows } from "../../kit/page-view.tsx";
import { GoalSheet } from "../../kit/people/goal-sheet.tsx";
import { Sheet, SheetFooter, SheetRow, SheetRows } from "../../kit/sheet.tsx";
import { clockTime, shortDuration } from "../../lib/time.ts";
import { useConnections } from "../../services/people/connections.ts";
import { greetingName, personInitials } from "../../services/people/words.ts";
import { goalLine, sharedGroupActions, useSharedGroups, useSharedMoments } from "../../services/shared-groups/shared-groups.ts";
import { GroupPicture } from "./parts.tsx";

const INVITE_SUB = "Anyone with it can ask to join. You decide.";

export const SHARE_TEXT = {
  row: "Share with them",
  nobody: "Nobody in it is on QUV with you yet",
  ask: (n: number) => `Ask the ${n} ${n === 1 ? "person" : "people"} on QUV to join`,
  title: (name: string) => `Share ${name}?`,
  summary: "Everyone in it can see it",
  points: [
    "Each of them is asked first. Nobody is in it until they say yes.",
    "Everyone in it sees its name, picture and what it’s for, and who’s in it.",
    "Your moments go only if you turn on Share my moments. Nothing else of your day does.",
  ],
  action: (n: number) => (n === 1 ? "Ask them" : `Ask all ${n}`),
} as const;

export const ASK_TEXT = {
  row: "Ask someone to join",
  sub: "People you’re connected with on QUV",
  title: "Ask to join",
  none: "Everyone you’re connected with is in it, or asked.",
} as const;

/** The connections not in the group yet (nor asked): by the user's person for them, else by their name. */
export function askable(links: readonly Connection[], group: SharedGroup): Connection[] {
  const lower = (text: string | null | undefined) => text?.trim().toLowerCase() ?? "";
  return links.filter(
    (link) =>
      link.state === "connected" &&
      !group.members.some((member) => (link.person_id && member.person_id ? lower(member.person_id) === lower(link.person_id) : lower(member.name) === lower(link.name))),
  );
}

/** The ask-to-join sheet: connected people not in the group, each with a check box. */
function AskSheet({ group, open, onOpenChange }: { group: SharedGroup; open: boolean; onOpenChange(open: boolean): void }) {
  const core = useAppCore();
  const links = useConnections(open);
  const [chosen, setChosen] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const offered = askable(links.data ?? [], group);
  const ask = async () => {
    setBusy(true);
    const ok = await sharedGroupActions(core).ask(group, chosen);
    setBusy(false);
    if (ok) {
      setChosen([]);
      onOpenChange(false);
    }
  };
  return (
    <Sheet
      open={open}
      onOpenChange={onOpenChange}
      label={ASK_TEXT.title}
      title={ASK_TEXT.title}
      summary={ASK_TEXT.sub}
      footer={<SheetFooter primary={{ label: SHARE_TEXT.action(Math.max(1, chosen.length)), busy, disabled: chosen.length === 0, onPress: () => void ask() }} />}
    >
      {offered.length === 0 ? (
        <p className="small muted">{ASK_TEXT.none}</p>
      ) : (
        <ul className="pv-rows">
          {offered.map((link) => (
            <li key={link.id}>
              <label className="people-check">
                <input
                  type="checkbox"
                  checked={chosen.includes(link.id)}
                  onChange={() => setChosen((current) => (current.includes(link.id) ? current.filter((id) => id !== link.id) : [...current, link.id]))}
                />
                {link.name || link.email}
              </label>
            </li>
          ))}
        </ul>
      )}
    </Sheet>
  );
}

/** On a private group's page: the row that offers to share it with the members who are on QUV, and its sheet. */
export function ShareWithThem({ group, connected }: { group: Group; connected: number }) {
  const core = useAppCore();
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const share = async () => {
    setBusy(true);
    const ok = await sharedGroupActions(core).share(group.id, connected);
    setBusy(false);
    if (ok) setOpen(false);
  };
  return (
    <>
      <SheetRows>
        <SheetRow label={SHARE_TEXT.row} value={connected === 0 ? SHARE_TEXT.nobody : SHARE_TEXT.ask(connected)} wrap disabled={connected === 0} onPress={() => setOpen(true)} />
      </SheetRows>
      <Sheet
        open={open}
        onOpenChange={setOpen}
        label={SHARE_TEXT.title(group.name)}
        title={SHARE_TEXT.title(group.name)}
        summary={SHARE_TEXT.summary}
        footer={<SheetFooter primary={{ label: SHARE_TEXT.action(connected), busy, onPress: () => void share() }} />}
      >
        <ul className="people-points">
          {SHARE_TEXT.points.map((point) => (
            <li key={point}>{point}</li>
          ))}
        </ul>
      </Sheet>
    </>
  );
}

export function SharedGroupSection({ group }: { group: SharedGroup }) {
  const core = useAppCore();
  const zone = useTimeZone();
  const actions = sharedGroupActions(core);
  const moments = useSharedMoments(group.id, group.my_state === "joined");
  const [goalOpen, setGoalOpen] = useState(false);
  const [inviteLine, setInviteLine] = useState(INVITE_SUB);
  const [asking, setAsking] = useState(false);
  if (group.my_state === "requested") return <p className="small">Asked to join {group.name}. Its admin decides.</p>;
  const admin = group.my_role === "admin";
  const joined = group.members.filter((member) => member.state === "joined").length;
  const invite = async () => {
    const url = await actions.invite(group);
    if (!url) return;
    const copied = await copyText(`Join ${group.name} on QUV. Open this link and ask to join; I’ll let you in: ${url}`);
    setInviteLine(copied ? "Copied. Send it to anyone you like; you decide who’s in." : url);
  };
  const goal = group.goal;
  return (
    <>
      <Section title={`${joined} ${joined === 1 ? "person" : "people"}`} aside="Shared">
        <ul className="pv-rows">
          {group.members.map((member) => {
            const sub = [member.role === "admin" ? "Admin" : null, member.state === "asked" ? "Asked" : member.state === "requested" ? "Wants to join" : null].filter(Boolean).join(" · ");
            // The role and state follow the name on its line, where the row's padding keeps them in line with it.
            const label = (
              <span>
                {member.name}
                {sub && <span className="small muted"> · {sub}</span>}
              </span>
            );
            const name = member.person_id ? (
              <Link to="/people/$personId" params={{ personId: member.person_id }} className="pv-item press">
                {label}
              </Link>
            ) : (
              <span className="pv-item">{label}</span>
            );
            return (
              <li key={member.id} className="pv-line">
                <span className="people-face" aria-hidden="true">
                  {personInitials(member.name)}
                </span>
                <span className="people-row__text">{name}</span>
                {admin && member.state === "requested" && (
                  <>
                    <Button size="sm" onClick={() => void actions.answer(group, member.id, member.name, "let_in")}>
                      Let in
                    </Button>
                    <Button size="sm" variant="quiet" onClick={() => void actions.answer(group, member.id, member.name, "no")}>
                      No
                    </Button>
                  </>
                )}
                {admin && member.state !== "requested" && !member.me && (
                  <Button size="sm" variant="quiet" aria-label={`Take ${greetingName(member.name)} out`} onClick={() => actions.remove(group, member.id, member.name)}>
                    Remove
                  </Button>
                )}
              </li>
            );
          })}
        </ul>
        <button type="button" className="pv-item press" onClick={() => setAsking(true)}>
          <span>
            {ASK_TEXT.row} <span className="small muted">· {ASK_TEXT.sub}</span>
          </span>
        </button>
        <AskSheet group={group} open={asking} onOpenChange={setAsking} />
        <button type="button" className="pv-item press" onClick={() => void invite()}>
          <span>
            Invite with a link <span className="small muted">· {inviteLine}</span>
          </span>
        </button>
      </Section>
      <div className="pv-line">
        <span>
          Share my moments
          <span className="small muted"> · When you log time with people in it: what, when and who of the group. Nothing else.</span>
        </span>
        <Switch aria-label="Share my moments" checked={group.sharing} onCheckedChange={(on) => void actions.setMoments(group, on)} />
      </div>
      <Section title="A goal together">
        <button type="button" className="pv-item press" onClick={() => setGoalOpen(true)}>
          {goal ? (
            <span>
              {goalLine(goal)}
              <span className="small muted">
                {" "}
                · {goal.so_far} so far this {goal.per} · {goal.set_by ? `Set by ${greetingName(goal.set_by)}` : "Set by you"}
              </span>
            </span>
          ) : (
            <span>
              No goal yet <span className="small muted">· Set a goal</span>
            </span>
          )}
        </button>
        <GoalSheet group={group} open={goalOpen} onOpenChange={setGoalOpen} />
      </Section>
      <Section title="Shared moments" aside={moments.data ? String(moments.data.length) : undefined}>
        {moments.isPending ? (
          <SkeletonRows rows={2} label="Loading the shared moments" />
        ) : (moments.data ?? []).length === 0 ? (
          <p className="small muted">Nothing shared yet. A member who turns on Share my moments adds theirs.</p>
        ) : (
          <ul className="pv-rows">
            {moments.data!.map((moment) => (
              <li key={moment.key} className="pv-line">
                <span>
                  {moment.title?.trim() || "Time together"}
                  <span className="small muted">
                    {" "}
                    · {moment.by} · {moment.there} of {moment.of}
                  </span>
                </span>
                <span className="small muted">{clockTime(Date.parse(moment.start_at), zone)}</span>
              </li>
            ))}
          </ul>
        )}
      </Section>
      <Button size="sm" variant="quiet" flush onClick={() => actions.leave(group)}>
        Leave {group.name}
      </Button>
      {group.week_ms > 0 && <p className="small">Your time with them this week: {shortDuration(group.week_ms)}</p>}
    </>
  );
}

/** A shared group that asks the user in: who asked, what joining shares, "Join" and "No". */
export function AskCard({ group }: { group: SharedGroup }) {
  const actions = sharedGroupActions(useAppCore());
  return (
    <article className="people-card" aria-label={group.name}>
      <p>{group.asked_by ? `${greetingName(group.asked_by)} asked you to join ${group.name}` : `You’re asked to join ${group.name}`}</p>
      <p className="small muted">Everyone in it sees your name on QUV. Your moments go only if you turn them on.</p>
      <div className="pv-actions">
        <Button variant="primary" onClick={() => void actions.join(group)}>
          Join
        </Button>
        <Button variant="quiet" onClick={() => void actions.no(group)}>
          No
        </Button>
      </div>
    </article>
  );
}

export function SharedGroupPage({ sharedId }: { sharedId: string }) {
  const groups = useSharedGroups();
  const group = groups.data?.find((entry) => entry.id.toLowerCase() === sharedId.toLowerCase() || entry.group_id?.toLowerCase() === sharedId.toLowerCase());
  if (!group) {
    return groups.isPending ? (
      <SkeletonRows rows={4} label="Loading the group" />
    ) : (
      <EmptyState title="No such group" body="You may have left it, or it was removed." />
    );
  }
  const joined = group.members.filter((member) => member.state === "joined").length;
  return (
    <Page title={group.name} back={{ to: "/people", label: "People" }} icon={<GroupPicture name={group.name} icon={group.icon} size="lg" />}>
      <p className="small muted">
        Shared · {joined} {joined === 1 ? "person" : "people"} in it
      </p>
      {group.about && <p>{group.about}</p>}
      {group.my_state === "asked" ? (
        <AskCard group={group} />
      ) : (
        <SharedGroupSection group={group} />
      )}
    </Page>
  );
}
