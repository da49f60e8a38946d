// The new group page: pick two or more people, then name the group, give it a picture and maybe a purpose.
import { useNavigate } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { useAppCore } from "../../core/context.tsx";
import { useCatalog } from "../../core/day-data.ts";
import { Button } from "../../kit/button.tsx";
import { ChipButton } from "../../kit/chips.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Page } from "../../kit/page.tsx";
import { nameList } from "../../lib/labels.ts";
import { connectionActions } from "../../services/people/connections.ts";

export const NEW_GROUP_TEXT = {
  who: "Who’s in it?",
  whoSub: "Pick two or more of your people.",
  search: "Search your people",
  pickTwo: "Pick two or more",
  nameIt: "Name it",
  name: "Its name",
  namePlaceholder: "Like “Weekend crew”",
  picture: "Its picture",
  about: "What it’s for, if you like",
  aboutPlaceholder: "Like “Runs on Sunday mornings”",
  note: "Groups are yours. The people in it aren’t told.",
  make: "Make the group",
} as const;

export const GROUP_PICTURES = [
  { icon: "initials", label: "Its initials" },
  { icon: "relationship", label: "Hearts" },
  { icon: "work", label: "Work" },
  { icon: "running", label: "Running" },
  { icon: "reading", label: "Reading" },
  { icon: "diet", label: "Food" },
  { icon: "goal", label: "A flag" },
] as const;

const NAME_MAX = 60;
const ABOUT_MAX = 80;
const collator = new Intl.Collator("en", { sensitivity: "base" });

export function NewGroup() {
  const core = useAppCore();
  const navigate = useNavigate();
  const catalog = useCatalog();
  const [step, setStep] = useState<1 | 2>(1);
  const [search, setSearch] = useState("");
  const [picked, setPicked] = useState<string[]>([]);
  const [name, setName] = useState("");
  const [icon, setIcon] = useState<string>("initials");
  const [about, setAbout] = useState("");
  const [busy, setBusy] = useState(false);
  const people = useMemo(
    () => catalog.people.filter((person) => !person.archived).sort((a, b) => collator.compare(a.name, b.name)),
    [catalog.people],
  );
  const shown = people.filter((person) => person.name.toLowerCase().includes(search.trim().toLowerCase()));
  const toggle = (id: string) => setPicked((list) => (list.includes(id) ? list.filter((entry) => entry !== id) : [...list, id]));
  const pickedNames = people.filter((person) => picked.includes(person.id)).map((person) => person.name);

  const make = async () => {
    if (!name.trim()) return;
    setBusy(true);
    const made = await connectionActions(core).newGroup(name, picked, icon, about);
    setBusy(false);
    if (made.ok) void navigate({ to: "/people/group/$groupId", params: { groupId: made.group.id }, replace: true });
  };

  if (step === 1) {
    return (
      <Page title={NEW_GROUP_TEXT.who} sub={NEW_GROUP_TEXT.whoSub} back={{ to: "/people", label: "People" }}>
        <TextField type="search" aria-label={NEW_GROUP_TEXT.search} placeholder={NEW_GROUP_TEXT.search} value={search} onChange={(event) => setSearch(event.target.value)} />
        <ul className="pv-rows" aria-label="Your people">
          {shown.map((person) => (
            <li key={person.id}>
              <label className="people-check">
                <input type="checkbox" checked={picked.includes(person.id)} onChange={() => toggle(person.id)} />
                {person.name}
              </label>
            </li>
          ))}
        </ul>
        <Button variant="primary" disabled={picked.length < 2} onClick={() => setStep(2)}>
          {picked.length < 2 ? NEW_GROUP_TEXT.pickTwo : `Next · ${picked.length} people`}
        </Button>
      </Page>
    );
  }
  return (
    <Page title={NEW_GROUP_TEXT.nameIt} sub={nameList(pickedNames)}>
      <Button variant="quiet" size="sm" onClick={() => setStep(1)}>
        {NEW_GROUP_TEXT.who}
      </Button>
      <form
        className="pv-form"
        onSubmit={(event) => {
          event.preventDefault();
          void make();
        }}
      >
        <label className="label" htmlFor="new-group-name">
          {NEW_GROUP_TEXT.name}
        </label>
        <TextField id="new-group-name" required placeholder={NEW_GROUP_TEXT.namePlaceholder} maxLength={NAME_MAX} value={name} onChange={(event) => setName(event.target.value)} />
        <div role="group" aria-label={NEW_GROUP_TEXT.picture}>
          <p className="label">{NEW_GROUP_TEXT.picture}</p>
          <div className="chip-row">
            {GROUP_PICTURES.map((picture) => (
              <ChipButton key={picture.icon} selected={icon === picture.icon} onClick={() => setIcon(picture.icon)}>
                {picture.label}
              </ChipButton>
            ))}
          </div>
        </div>
        <label className="label" htmlFor="new-group-about">
          {NEW_GROUP_TEXT.about}
        </label>
        <TextField id="new-group-about" placeholder={NEW_GROUP_TEXT.aboutPlaceholder} maxLength={ABOUT_MAX} value={about} onChange={(event) => setAbout(event.target.value)} />
        <p className="small muted">{NEW_GROUP_TEXT.note}</p>
        <Button type="submit" variant="primary" busy={busy} disabled={!name.trim()}>
          {NEW_GROUP_TEXT.make}
        </Button>
      </form>
    </Page>
  );
}
