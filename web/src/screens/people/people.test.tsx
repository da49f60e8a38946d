// @vitest-environment jsdom
import { createMemoryHistory, type RouterHistory } from "@tanstack/react-router";
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { closeApp, showApp } from "../../testing/app-screen.tsx";
import type { CoreStack } from "../../testing/core-stack.ts";
import { group, moment, person, planItem, uuid } from "../../testing/fixtures/records.ts";
import { typeInto } from "../../testing/mounted.tsx";
import { registerBuildScreens } from "../../testing/screens.ts";
import { until as waitFor } from "../../testing/until.ts";

beforeAll(async () => {
  registerBuildScreens();
  await import("./index.tsx");
}, 30_000);

const NOW = Date.parse("2026-03-05T12:00:00.000Z");
const ASHA = uuid(1);
const NILS = uuid(2);
const MEHTA = uuid(3);

const link = (n: number, fields: Record<string, unknown>) => ({
  id: uuid(2000 + n),
  state: "connected",
  via: "email",
  name: `Link ${n}`,
  email: `link${n}@example.com`,
  person_id: null,
  same_person: null,
  requested_at: null,
  connected_at: null,
  line: null,
  photo: null,
  ...fields,
});

interface Setup {
  on?: boolean;
  links?: Record<string, unknown>[];
  people?: Record<string, unknown>[];
  groups?: Record<string, unknown>[];
  shared?: Record<string, unknown>[];
  setUp?: (service: CoreStack["service"]) => void;
  history?: RouterHistory;
}

afterEach(closeApp);

async function show(path: string, { on = true, links = [], people, groups = [], shared = [], setUp, history }: Setup = {}) {
  return showApp(path, {
    now: NOW,
    history,
    setUp: (stack) => {
      const service = stack.service;
      service.on("connectMe", () => ({ json: { me: { on, find_me: true, auto_start: false, name: "Me", identifiers: [] } } }));
      // Links and groups as a service keeps them: a removal or a new group shows in the next answer.
      const linkList = [...links];
      const groupList = [...groups];
      service.on("connectLinks", () => ({ json: { links: linkList } }));
      service.on("removeConnection", (request) => {
        linkList.splice(linkList.findIndex((entry) => entry.id === request.params.id), 1);
        return { status: 204 };
      });
      service.on("peopleLatest", () => ({ json: { people: [], groups: [] } }));
      service.on("people", () => ({
        json: {
          people: people ?? [
            person({ id: ASHA, name: "Asha Rao", relations: ["Mom"], relationship: null }),
            person({ id: NILS, name: "Nils", relationship: "colleague" }),
            person({ id: MEHTA, name: "Dr Mehta Singh", relationship: null }),
          ],
        },
      }));
      service.on("groups", () => ({ json: { groups: groupList } }));
      service.on("createGroup", (request) => {
        const made = group({ ...(request.body as object), id: uuid(11) });
        groupList.push(made);
        return { status: 201, json: { group: made } };
      });
      service.on("groupSuggestions", () => ({ json: { suggestions: [] } }));
      service.on("sharedGroups", () => ({ json: { shared_groups: shared } }));
      setUp?.(service);
    },
  });
}

const text = () => document.body.textContent ?? "";
const button = (name: string) =>
  [...document.querySelectorAll("button")].find((element) => element.textContent?.trim() === name || element.getAttribute("aria-label") === name) as
    | HTMLButtonElement
    | undefined;
const press = async (element: HTMLElement | undefined) => {
  if (!element) throw new Error("nothing to press");
  await act(async () => element.click());
};
const rowNames = () => [...document.querySelectorAll("ul[aria-label='People'] .people-row__name")].map((element) => element.textContent);

/** Nils's page as the service answers it, a quiet week with nothing said or open unless given. */
const nilsPage = (fields: Record<string, unknown> = {}) => ({
  kind: "person",
  id: NILS,
  name: "Nils",
  archived: false,
  week_start: "2026-03-02",
  time_zone: "UTC",
  time: { ms: 0, usual_ms: 0, usual_weeks: 0, low_ms: 0, high_ms: 0, unusual: false },
  last_at: null,
  recent: [],
  open: [],
  usually_with: [],
  ...fields,
});

describe("the people list", { timeout: 30_000 }, () => {
  it("filters by chip and by what people say for a relation, and says why nothing is left", async () => {
    await show("/people", { groups: [group({ id: uuid(10), name: "Crew", person_ids: [ASHA, NILS] })] });
    await waitFor(() => expect(rowNames()).toEqual(["Asha Rao", "Crew", "Dr Mehta Singh", "Nils"]));
    await press(document.querySelector<HTMLElement>("[role='radio'][aria-checked='false']:nth-child(2)")!);
    expect(rowNames()).toEqual(["Asha Rao"]);
    await press([...document.querySelectorAll<HTMLElement>("[role='radio']")].find((chip) => chip.textContent === "All"));
    await typeInto(document.querySelector<HTMLInputElement>("input[aria-label='Search people and groups']")!, "mummy");
    expect(rowNames()).toEqual(["Asha Rao"]);
    await typeInto(document.querySelector<HTMLInputElement>("input[aria-label='Search people and groups']")!, "zed");
    expect(text()).toContain("No one matches “zed”");
  });

  it("brings the rows in one after the other when they first load, and never again", async () => {
    await show("/people");
    await waitFor(() => expect(rowNames()).toHaveLength(3));
    const arriving = () => [...document.querySelectorAll<HTMLElement>("ul[aria-label='People'] > li.people-row--arriving")];
    expect(arriving().map((row) => row.style.getPropertyValue("--people-i"))).toEqual(["0", "1", "2"]);
    await waitFor(() => expect(arriving()).toHaveLength(0));
    // A filter brings rows back without their entrance.
    await press(document.querySelector<HTMLElement>("[role='radio'][aria-checked='false']:nth-child(2)")!);
    await press([...document.querySelectorAll<HTMLElement>("[role='radio']")].find((chip) => chip.textContent === "All"));
    expect(rowNames()).toHaveLength(3);
    expect(arriving()).toHaveLength(0);
  });

  it("offers to turn People on while it is off, and shows no requests row then", async () => {
    await show("/people", { on: false, links: [link(1, { state: "incoming" })] });
    await waitFor(() => expect(text()).toContain("People on QUV"));
    expect(text()).not.toContain("Requests");
    expect(button("Turn on People")).toBeDefined();
  });

  it("counts incoming requests on the requests row", async () => {
    await show("/people", { links: [link(1, { state: "incoming", name: "Lena Holm" }), link(2, { state: "requested" })] });
    await waitFor(() => expect(text()).toContain("Lena Holm wants to connect"));
    expect(document.querySelector("[aria-label='1 waiting']")).not.toBeNull();
  });

  it("hides a group suggestion said no to at once and sends the no only once its toast leaves without Undo", async () => {
    const stack = await show("/people", {
      setUp: (service) => {
        service.on("groupSuggestions", () => ({ json: { suggestions: [{ key: `${ASHA},${NILS}`, person_ids: [ASHA, NILS], weeks: 5, of: 6, title: "", name: "" }] } }));
        service.on("dismissGroupSuggestion", () => ({ status: 204 }));
      },
    });
    const offered = () => text().includes("meet most weeks. Call them a group?");
    const noToast = () => stack.core.toasts.getState().toasts.find((entry) => entry.text.startsWith("You said no to"));
    await waitFor(() => expect(offered()).toBe(true));
    await press(button("No, thanks"));
    expect(offered()).toBe(false);
    await waitFor(() => expect(button("Undo")).toBeDefined());
    await press(button("Undo"));
    await waitFor(() => expect(offered()).toBe(true));
    await press(button("No, thanks"));
    expect(stack.service.requestsOf("dismissGroupSuggestion")).toHaveLength(0);
    await act(async () => stack.core.toasts.dismiss(noToast()!.id));
    await waitFor(() => expect(stack.service.requestsOf("dismissGroupSuggestion").map((request) => request.body)).toEqual([{ key: `${ASHA},${NILS}` }]));
    expect(offered()).toBe(false);
  });
});

describe("the people desk", { timeout: 30_000 }, () => {
  afterEach(() => vi.unstubAllGlobals());

  it("lists whom the coming plans are with and the week's time, and opens the first person of Next", async () => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: /min-width: 900px/.test(query), media: query, addEventListener() {}, removeEventListener() {} }));
    const history = createMemoryHistory({ initialEntries: ["/people"] });
    await show("/people", {
      history,
      setUp: (service) => {
        service.on("plan", (request) => {
          const day = (request.query as { day: string }).day;
          if (day !== "2026-03-06") return { json: { day, items: [] } };
          return { json: { day, items: [planItem({ id: uuid(60), day, title: "Standup", start_at: "2026-03-06T09:00:00Z", end_at: "2026-03-06T09:15:00Z", people_ids: [NILS] })] } };
        });
        service.on("insightsWeekPeople", () => ({ json: { people: [{ person_id: ASHA, ms: 7_500_000 }, { person_id: NILS, ms: 600_000, days_ms: [0, 0, 0, 600_000, 0, 0, 0] }] } }));
        const said = (n: number, at: string, text: string) => ({ moment: moment({ id: uuid(80 + n), kind: "note", at, text, people_ids: [NILS] }) });
        service.on("page", () => ({
          json: nilsPage({
            time: { ms: 600_000, usual_ms: 0, usual_weeks: 0, low_ms: 0, high_ms: 0, unusual: false },
            recent: [said(1, "2026-03-03T10:00:00.000Z", "Nils wants the draft by Friday"), said(2, "2026-03-04T16:30:00.000Z", "lunch with Nils, he moves to Oslo in May")],
          }),
        }));
      },
    });
    await waitFor(() => expect(document.querySelector("section[aria-label='Next']")?.textContent).toContain("NilsStandup, tomorrow 2:30 PM"));
    // Nils is under Next already, so the week's list leaves him out. The week's figures are a request of their own,
    // which may answer after the plans.
    await waitFor(() => expect(document.querySelector("section[aria-label='This week, by time together']")?.textContent).toBe("This week, by time togetherARAsha Rao2 h 05 m"));
    await waitFor(() => expect(history.location.pathname).toBe(`/people/${NILS}`));
    // Nils's page opens with the desk's summary of the week with him.
    await waitFor(() => expect(document.querySelector("section[aria-label='Together this week']")?.textContent).toContain("10 m over 1 day."));
    // The recent lines say their day, so two things at one clock time on two days never read as one line twice.
    await waitFor(() =>
      expect([...document.querySelectorAll(".people-summary__head p")].map((line) => line.textContent)).toEqual([
        "10 m together this week",
        "lunch with Nils, he moves to Oslo in May · Wednesday, 10:00 PM",
        "Nils wants the draft by Friday · Tuesday, 3:30 PM",
      ]),
    );
    await waitFor(() => expect(document.querySelector("section[aria-label='Open between you']")?.textContent).toContain("Nothing open."));
    // What the user last said of him, in their own words; the page's sections answer apart.
    const said = await waitFor(() => {
      const section = document.querySelector("section[aria-label='What you said']");
      expect(section?.textContent).toContain("“lunch with Nils, he moves to Oslo in May”");
      return section!;
    });
    expect(said.textContent).not.toContain("draft");
  });
});

describe("a person's next plan and what is open", { timeout: 30_000 }, () => {
  afterEach(() => vi.unstubAllGlobals());

  // The desk's summary tells them; the narrow page has no summary, so its hero and its list do.
  it.each([
    ["the desk", true, 0],
    ["the narrow page", false, 1],
  ])("on %s are told once", async (_, desk, lists) => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: desk && /min-width: 900px/.test(query), media: query, addEventListener() {}, removeEventListener() {} }));
    const lunch = planItem({ id: uuid(61), day: "2026-03-05", title: "Lunch with Nils", start_at: "2026-03-05T13:00:00Z", end_at: "2026-03-05T14:00:00Z", people_ids: [NILS] });
    await show(`/people/${NILS}`, {
      setUp: (service) =>
        service.on("page", () => ({ json: nilsPage({ open: [{ plan_item: lunch }] }) })),
    });
    const nextLines = () => [...document.querySelectorAll("p")].filter((line) => line.textContent?.startsWith("Next: Lunch with Nils"));
    await waitFor(() => expect(nextLines()).toHaveLength(1));
    expect(document.querySelectorAll("section[aria-label='What’s open']")).toHaveLength(lists);
  });
});

describe("the week together on a person's page", { timeout: 30_000 }, () => {
  afterEach(() => vi.unstubAllGlobals());

  // The service tells the week's time by day as `day_ms`; the days counted are those the time fell on.
  it.each([
    ["on one day", { day_ms: [0, 0, 0, 600_000, 0, 0, 0] }, "10 m over 1 day."],
    ["across days", { day_ms: [240_000, 0, 0, 300_000, 60_000, 0, 0] }, "10 m over 3 days."],
    ["with no days told", {}, "10 m this week."],
  ])("says the time %s", async (_, days, line) => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: /min-width: 900px/.test(query), media: query, addEventListener() {}, removeEventListener() {} }));
    await show(`/people/${NILS}`, {
      setUp: (service) => service.on("insightsWeekPeople", () => ({ json: { people: [{ person_id: NILS, ms: 600_000, ...days }] } })),
    });
    await waitFor(() => expect(document.querySelector("section[aria-label='Together this week'] p.small")?.textContent).toBe(line));
  });
});

describe("the requests page", { timeout: 30_000 }, () => {
  it("accepts with the typed word even when a chip is pressed too", async () => {
    // Scripted before the page shows: its first read of the guesses is the one it keeps.
    const stack = await show("/people/requests", {
      links: [link(1, { state: "incoming", name: "Lena Holm" })],
      setUp: (service) => {
        service.on("requestLikely", () => ({ json: { relations: [{ name: "Colleague", guess: true }], why: null } }));
        service.on("acceptConnection", () => ({ json: { link: link(1, { state: "connected", name: "Lena Holm" }) } }));
      },
    });
    await waitFor(() => expect(button("Accept as Colleague")).toBeDefined());
    await press(button("Friend") ?? button("Colleague"));
    await press(button("Another"));
    await typeInto(document.querySelector<HTMLInputElement>("input[aria-label='Your word for them']")!, "Mentor");
    await press(button("Accept as Mentor"));
    await waitFor(() => expect(stack.service.requestsOf("acceptConnection").map((request) => request.body)).toEqual([{ relation: "Mentor" }]));
  });

  it("shows a sent request under “You asked”, not as a card, and taking it back removes it", async () => {
    const stack = await show("/people/requests", { links: [link(2, { state: "requested", name: "Ravi Kumar" })] });
    await waitFor(() => expect(text()).toContain("Waiting for Ravi to accept"));
    expect(text()).not.toContain("wants to connect");
    await press(button("Take back"));
    await waitFor(() => expect(text()).toContain("Nothing waiting."));
    expect(stack.service.requestsOf("removeConnection")).toHaveLength(1);
  });
});

describe("a new group", { timeout: 30_000 }, () => {
  it("needs two people, then sends the trimmed name and opens the new group", async () => {
    const stack = await show("/people/new-group");
    await waitFor(() => expect(text()).toContain("Asha Rao"));
    const boxes = () => [...document.querySelectorAll<HTMLInputElement>("input[type='checkbox']")];
    await press(boxes()[0]);
    expect(button("Pick two or more")?.disabled).toBe(true);
    await press(boxes()[2]);
    await press(button("Next · 2 people"));
    await typeInto(document.querySelector<HTMLInputElement>("#new-group-name")!, "  Weekend crew ");
    await press(button("Running"));
    await press(button("Make the group"));
    await waitFor(() => expect(stack.service.requestsOf("createGroup")).toHaveLength(1));
    expect(stack.service.requestsOf("createGroup")[0]!.body).toEqual({ name: "Weekend crew", aliases: [], person_ids: [ASHA, NILS], icon: "running" });
    // The group opens as the pane beside the list, titled by a second-level heading under the screen's one h1.
    await waitFor(() => expect([...document.querySelectorAll("h2")].map((heading) => heading.textContent)).toContain("Weekend crew"));
    expect([...document.querySelectorAll("h1")].map((heading) => heading.textContent)).toEqual(["People"]);
  });
});

describe("a person's page", { timeout: 30_000 }, () => {
  it("greets a titled name by the title and the next word, and reads an unconfirmed together item once", async () => {
    await show(`/people/${MEHTA}`, {
      links: [link(3, { person_id: MEHTA, name: "Mehta S" })],
      // Scripted before the page shows: its first reads are the ones it keeps.
      setUp: (service) => {
        service.on("together", () => ({
          json: {
            week_start: "2026-03-02",
            time: { week_ms: 3_600_000 },
            items: [
              { block_id: uuid(70), kind: "call", title: "Check-up", start_at: "2026-03-05T09:00:00Z", end_at: "2026-03-05T09:30:00Z", state: "suggested" },
              { block_id: uuid(71), kind: "meeting", title: "Review", start_at: "2026-03-04T09:00:00Z", end_at: "2026-03-04T09:30:00Z", state: "confirmed" },
            ],
          },
        }));
        service.on("theirStatuses", () => ({
          json: { statuses: [{ connection_id: uuid(2003).toUpperCase(), status: { word: "In a meeting", until: null, kind: "meeting" } }] },
        }));
      },
    });
    await waitFor(() => expect(button("Log with Dr Mehta")).toBeDefined());
    // The connection answers on its own request, which may come after the person's.
    await waitFor(() => {
      expect(button("Disconnect from Dr Mehta")).toBeDefined();
      expect(text()).toContain("On QUV as Mehta S");
    });
    await waitFor(() => expect(text()).toContain("In a meeting"));
    await waitFor(() => expect(text()).toContain("Check-up"));
    const together = document.querySelector("section[aria-label='Together']")!.textContent!;
    expect(together.split("not confirmed yet")).toHaveLength(2);
  });

  it("adds a relation word with Enter and removes one by its chip", async () => {
    const stack = await show(`/people/${ASHA}`);
    await waitFor(() => expect(button("Mom: remove")).toBeDefined());
    await press(button("Another"));
    const field = document.querySelector<HTMLInputElement>("input[aria-label='Your word for them']")!;
    await typeInto(field, " Mentor ");
    await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await waitFor(() => expect(stack.service.requestsOf("updatePerson").map((request) => request.body)).toEqual([{ relations: ["Mom", "Mentor"] }]));
    await press(button("Mom: remove"));
    await waitFor(() => expect(stack.service.requestsOf("updatePerson")).toHaveLength(2));
    expect(stack.service.requestsOf("updatePerson")[1]!.body).toMatchObject({ relations: [] });
  });

  it("shows a connection's photo only when it is a raster picture, and lets its object URL go with the face", async () => {
    const made: string[] = [];
    const revoked: string[] = [];
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: (blob: Blob) => `blob:quv/${made.push(blob.type)}`, revokeObjectURL: (url: string) => revoked.push(url) }));
    try {
      const jpeg = btoa(String.fromCharCode(0xff, 0xd8, 0xff, 0xe0, 0, 0x10));
      await show(`/people/${MEHTA}`, {
        links: [link(3, { person_id: MEHTA, name: "Mehta S", photo: { version: 1 } })],
        setUp: (service) => service.on("connectionPhoto", () => ({ json: { photo: { mime: "image/jpeg", data: jpeg } } })),
      });
      await waitFor(() => expect(document.querySelector(".people-face img")?.getAttribute("src")).toBe("blob:quv/1"));
      expect(made).toEqual(["image/jpeg"]);
      closeApp();
      expect(revoked).toEqual(["blob:quv/1"]);

      const svg = btoa('<svg xmlns="http://www.w3.org/2000/svg"/>');
      const again = await show(`/people/${MEHTA}`, {
        links: [link(3, { person_id: MEHTA, name: "Mehta S", photo: { version: 2 } })],
        setUp: (service) => service.on("connectionPhoto", () => ({ json: { photo: { mime: "image/svg+xml", data: svg } } })),
      });
      await waitFor(() => expect(again.service.requestsOf("connectionPhoto")).toHaveLength(1));
      await waitFor(() => expect([...document.querySelectorAll(".people-face")].map((face) => face.textContent)).toContain("DM"));
      expect(document.querySelector(".people-face img")).toBeNull();
      expect(made).toHaveLength(1);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("says when nobody has that id", async () => {
    await show(`/people/${uuid(99)}`);
    await waitFor(() => expect(text()).toContain("No such person"));
  });
});

describe("a group's page", { timeout: 30_000 }, () => {
  const crew = group({ id: uuid(10), name: "Crew", person_ids: [ASHA, NILS] });
  const shareRow = () => [...document.querySelectorAll<HTMLButtonElement>("button")].find((element) => element.textContent?.startsWith("Share with them"));

  it("cannot be shared while nobody in it is on QUV with the user", async () => {
    await show(`/people/group/${uuid(10)}`, { groups: [crew] });
    await waitFor(() => expect(shareRow()?.textContent).toContain("Nobody in it is on QUV with you yet"));
    expect(shareRow()!.disabled).toBe(true);
  });

  it("asks the connected members to join once the user says so", async () => {
    const stack = await show(`/people/group/${uuid(10)}`, { groups: [crew], links: [link(1, { person_id: NILS, name: "Nils N" })] });
    await waitFor(() => expect(shareRow()?.textContent).toContain("Ask the 1 person on QUV to join"));
    await press(shareRow());
    expect(text()).toContain("Each of them is asked first. Nobody is in it until they say yes.");
    await press(button("Ask them"));
    await waitFor(() => expect(stack.service.requestsOf("shareGroup").map((request) => request.body)).toEqual([{ group_id: uuid(10) }]));
  });
});

describe("a shared group's page", { timeout: 30_000 }, () => {
  const member = (n: number, fields: Record<string, unknown>) => ({ id: uuid(3000 + n), name: `Member ${n}`, role: "member", state: "joined", me: false, person_id: null, shares_moments: false, ...fields });
  const climbing = {
    id: uuid(40),
    name: "Climbing",
    icon: null,
    about: "Tuesdays at the wall",
    my_state: "joined",
    my_role: "admin",
    sharing: false,
    asked_by: null,
    group_id: null,
    members: [member(1, { name: "Me", role: "admin", me: true }), member(2, { name: "Tomas Berg" }), member(3, { name: "Lena Holm", state: "requested" })],
    goal: null,
    week_ms: 0,
  };

  it("lets an admin answer who wants to join and take others out, but not themselves", async () => {
    await show(`/people/shared/${uuid(40)}`, { shared: [climbing] });
    await waitFor(() => expect(text()).toContain("Shared · 2 people in it"));
    expect(button("Let in")).toBeDefined();
    expect(button("Take Tomas out")).toBeDefined();
    expect(button("Take Me out")).toBeUndefined();
  });

  it("offers to ask the connected people who are not in it yet", async () => {
    const tomas = uuid(5);
    const stack = await show(`/people/shared/${uuid(40)}`, {
      shared: [{ ...climbing, members: [...climbing.members.slice(0, 2).map((entry) => (entry.name === "Tomas Berg" ? { ...entry, person_id: tomas } : entry))] }],
      links: [link(1, { name: "Tomas B", person_id: tomas }), link(2, { name: "Lena Holm" }), link(3, { name: "Ravi", state: "incoming" })],
    });
    await waitFor(() => expect(text()).toContain("Ask someone to join"));
    await press([...document.querySelectorAll<HTMLButtonElement>("button")].find((element) => element.textContent?.startsWith("Ask someone to join")));
    await waitFor(() => expect(text()).toContain("Lena Holm"));
    const sheet = document.querySelector("[role='dialog']")!;
    expect(sheet.textContent).not.toContain("Tomas B");
    expect(sheet.textContent).not.toContain("Ravi");
    expect(button("Ask them")?.disabled).toBe(true);
    await press(sheet.querySelector<HTMLInputElement>("input[type='checkbox']")!);
    await press(button("Ask them"));
    await waitFor(() => expect(stack.service.requestsOf("askToSharedGroup").map((request) => request.body)).toEqual([{ link_ids: [uuid(2002)] }]));
  });

  it("shares the user's moments from its switch", async () => {
    const stack = await show(`/people/shared/${uuid(40)}`, { shared: [climbing] });
    const share = await waitFor(() => {
      const found = document.querySelector<HTMLButtonElement>("button[role='switch'][aria-label='Share my moments']");
      expect(found?.getAttribute("aria-checked")).toBe("false");
      return found!;
    });
    await press(share);
    await waitFor(() => expect(stack.service.requestsOf("setSharedMoments").map((request) => request.body)).toEqual([{ on: true }]));
  });

  it("says when there is no such group", async () => {
    await show(`/people/shared/${uuid(41)}`, { shared: [climbing] });
    await waitFor(() => expect(text()).toContain("You may have left it, or it was removed."));
  });
});
