import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError, NetworkError } from "../../client/errors.ts";
import { groupSchema, personSchema, type Group, type Person } from "../../client/schemas/catalogue.ts";
import { connectionRecordSchema, type Connection } from "../../client/schemas/people.ts";
import { sharedGroupRecordSchema } from "../../client/schemas/shared-groups.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { createCoreStack, type CoreStack } from "../../testing/core-stack.ts";
import { group as groupFixture, person as personFixture, uuid } from "../../testing/fixtures/records.ts";
import { connectionActions, photoBlob } from "./connections.ts";
import { connectErrorText, emptyListTexts, filterRows, greetingName, groupInitials, knownRelation, peopleRows, relationPhrase, timeWord } from "./words.ts";

const person = (fields: Record<string, unknown>): Person => personSchema.parse(personFixture(fields));
const group = (fields: Record<string, unknown>): Group => groupSchema.parse(groupFixture(fields));
const link = (fields: Record<string, unknown> = {}): Connection =>
  connectionRecordSchema.parse({ id: uuid(2001), state: "connected", name: "Tomas Berg", email: "tomas@example.com", person_id: null, ...fields });

describe("people's words", () => {
  it.each([
    ["Dr Mehta Singh", "Dr Mehta"],
    ["mrs. Kapoor", "mrs. Kapoor"],
    ["Drew Barry", "Drew"],
    ["  Asha   Rao ", "Asha"],
    ["tomas@example.com", "tomas@example.com"],
  ])("greets %j as %j", (name, first) => {
    expect(greetingName(name)).toBe(first);
  });

  it.each([
    ["Mom", "your mom"],
    ["best friend", "your best friend"],
    ["cousin", "a cousin"],
    ["Roommate", "a roommate"],
    ["engineer", "an engineer"],
    ["my Boss", "your boss"],
  ])("reads the relation %j as %j", (word, phrase) => {
    expect(relationPhrase(word)).toBe(phrase);
  });

  it.each([
    ["  My   MUM ", "Mom", "family"],
    ["meri dost", "Friend", "friend"],
    ["mere boss", "Boss", "colleague"],
    ["hubby", "Husband", "partner"],
    ["stranger", null, null],
  ])("looks up %j as %s", (words, name, kind) => {
    const found = knownRelation(words);
    expect(found ? [found.name, found.kind] : [null, null]).toEqual([name, kind]);
  });

  it.each([
    ["Weekend crew", "WC"],
    ["family", "F"],
    ["  ", "·"],
    ["ärzte team one", "ÄT"],
  ])("draws %j's initials as %j", (name, initials) => {
    expect(groupInitials(name)).toBe(initials);
  });

  const limited = (retryAfterMs: number | null) => new ApiError(429, "rate_limited", "Slow down", retryAfterMs);
  it.each([
    ["a code in the caller's table", new ApiError(400, "invalid_email", "x", null), "Mine."],
    ["429 with 61 s to wait", limited(61_000), "Too many searches for now. Try again in 2 minutes."],
    ["429 with a second to wait", limited(1_000), "Too many searches for now. Try again in 1 minute."],
    ["429 with no time to wait", limited(null), "Too many searches for now. Try again later."],
    ["409 with its own message", new ApiError(409, "conflict", "Already connected.", null), "Already connected."],
    ["a 503", new ApiError(503, "unavailable", "Down", null), "You’re offline. Finding someone needs the internet."],
    ["no network", new NetworkError("failed"), "You’re offline. Finding someone needs the internet."],
    ["a 400 not in the table", new ApiError(400, "bad", "x", null), "Nothing is lost. Check the connection, then try again."],
  ])("explains %s", (_case, error, text) => {
    expect(connectErrorText(error, { invalid_email: "Mine." })).toBe(text);
  });

  // Noon on Thursday 5 March 2026 in UTC.
  const NOW = Date.parse("2026-03-05T12:00:00Z");
  it.each([
    ["running", "2026-03-01T10:00:00Z", true, "Now"],
    ["today", "2026-03-05T09:05:00Z", false, "9:05 AM"],
    ["yesterday late", "2026-03-04T23:59:00Z", false, "Yesterday"],
    ["six days ago", "2026-02-27T08:00:00Z", false, "Fri"],
    ["a week ago", "2026-02-26T08:00:00Z", false, "26 Feb"],
    ["never", null, false, null],
  ])("words the time of a row %s", (_case, at, running, word) => {
    expect(timeWord(at ? Date.parse(at) : null, running, NOW, "UTC")).toBe(word);
  });
});

describe("the people rows", () => {
  const asha = person({ id: uuid(1), name: "Asha", relations: ["Mom"], relationship: null });
  const nils = person({ id: uuid(2), name: "Nils", relations: [], relationship: "colleague", aliases: ["Nilsy"] });
  const zoe = person({ id: uuid(3), name: "Zoë", relations: ["Neighbour"], relationship: "friend" });
  const old = person({ id: uuid(4), name: "Old", archived: true });
  const crew = group({ id: uuid(10), name: "Crew", person_ids: [uuid(1), uuid(2)] });
  const shared = (fields: Record<string, unknown>) =>
    sharedGroupRecordSchema.parse({
      id: uuid(20),
      name: "Climbing",
      my_state: "joined",
      my_role: "member",
      group_id: null,
      about: null,
      members: [
        { id: uuid(31), name: "Me", role: "admin", state: "joined", me: true },
        { id: uuid(32), name: "Lena", role: "member", state: "joined" },
        { id: uuid(33), name: "Ravi", role: "member", state: "asked" },
      ],
      ...fields,
    });

  const rows = (extra: Partial<Parameters<typeof peopleRows>[0]> = {}) =>
    peopleRows({
      people: [asha, nils, zoe, old],
      groups: [crew],
      latest: {
        people: [
          { id: uuid(2), at: "2026-03-05T09:00:00Z", running: false, to_check: 0, title: null, kind: "call" },
          { id: uuid(1), at: "2026-03-04T09:00:00Z", running: false, to_check: 2, title: "Chai", kind: null },
        ],
        groups: [],
      },
      links: [link({ person_id: uuid(3), name: "Zoe Quinn" })],
      sharedGroups: [],
      ...extra,
    });

  it("builds the rows newest first, then by name without regard to accents, leaving out what is archived", () => {
    const list = rows();
    expect(list.map((row) => [row.name, row.line, row.relationLine])).toEqual([
      ["Nils", "A call", null],
      ["Asha", "2 to check: meetings", "Mom"],
      ["Crew", "Asha and Nils", "a group"],
      ["Zoë", "No shared moments yet", "Neighbour"],
    ]);
  });

  it.each([
    ["family", "", ["Asha"]],
    ["work", "", ["Nils"]],
    // A relation word of kind "other" gives no chip, and the relationship is not used once a word is known.
    ["friends", "", []],
    ["groups", "", ["Crew"]],
    ["all", "MUMMY", ["Asha"]],
    ["all", "nilsy", ["Nils"]],
    ["all", "quinn", ["Zoë"]],
    ["all", "group", ["Crew"]],
    ["family", "nils", []],
  ] as const)("filters under %s with the search %j", (chip, search, names) => {
    expect(filterRows(rows(), chip, search).map((row) => row.name)).toEqual(names);
  });

  it("marks a group its joined shared group is tied to, and lists a shared group without one as its own row", () => {
    const list = rows({ sharedGroups: [shared({ group_id: uuid(10) }), shared({ id: uuid(21), name: "Book club", about: "Monthly books" }), shared({ id: uuid(22), name: "Asked", my_state: "asked" })] });
    const crewRow = list.find((row) => row.name === "Crew")!;
    expect(crewRow.relationLine).toBe("Shared · 2 people in it");
    expect(filterRows(list, "all", "shared").map((row) => row.name)).toEqual(["Book club", "Crew"]);
    expect(list.find((row) => row.name === "Book club")).toMatchObject({ kind: "shared", line: "Monthly books", chips: ["all", "groups"] });
    expect(list.some((row) => row.name === "Asked")).toBe(false);
  });

  it("says why a list is empty", () => {
    expect(emptyListTexts("groups", "")).toEqual({ title: "No one under Groups yet", body: "Make one with the + at the top." });
    expect(emptyListTexts("work", " ")).toEqual({ title: "No one under Work yet", body: "Give someone a relation on their page, and they show here." });
    expect(emptyListTexts("all", " bob ").title).toBe("No one matches “bob”");
  });
});

describe("connection actions", () => {
  let stack: CoreStack | null = null;
  afterEach(() => {
    vi.useRealTimers();
    stack?.dispose();
    stack = null;
  });
  const lastToast = () => stack!.core.toasts.getState().toasts.at(-1)!;
  const withLinks = (links: Connection[]) => {
    stack = createCoreStack();
    stack.core.queryClient.setQueryData(queryKeys.connectLinks(), links);
    return connectionActions(stack.core);
  };
  const cachedIds = () => stack!.core.queryClient.getQueryData<Connection[]>(queryKeys.connectLinks())!.map((entry) => entry.id);

  it("disconnects at once and sends nothing when undone within the undo time", () => {
    vi.useFakeTimers();
    const actions = withLinks([link()]);
    actions.disconnect(link(), "Tomas Berg");
    expect(cachedIds()).toEqual([]);
    expect(lastToast().text).toBe("Disconnected from Tomas. Your logs with them stay.");
    lastToast().actions[0]!.onSelect();
    vi.advanceTimersByTime(10_000);
    expect(stack!.service.requestsOf("removeConnection")).toHaveLength(0);
    expect(cachedIds()).toEqual([uuid(2001)]);
  });

  it("brings a connection back when the removal sent after the undo time fails", async () => {
    vi.useFakeTimers();
    const actions = withLinks([link()]);
    stack!.service.answer("removeConnection", { status: 503, json: { error: "unavailable", message: "Down." } });
    actions.disconnect(link(), "Tomas Berg");
    await vi.advanceTimersByTimeAsync(5_000);
    vi.useRealTimers();
    await vi.waitFor(() => expect(lastToast()).toMatchObject({ tone: "danger", text: "You’re offline. Finding someone needs the internet." }));
    expect(cachedIds()).toEqual([uuid(2001)]);
  });

  it("finds by a trimmed, lower-cased address and refuses one that is not an address without asking", async () => {
    const actions = withLinks([]);
    expect(await actions.find("not an email")).toEqual({ ok: false, message: "That doesn’t look like an email. Check it and try again." });
    expect(stack!.service.requestsOf("findPerson")).toHaveLength(0);
    stack!.service.answer("findPerson", { json: { match: null } });
    expect(await actions.find("  Tomas@Example.COM ")).toEqual({ ok: false, message: "Nobody found. They may not use QUV, or may not let people find them." });
    expect(stack!.service.requestsOf("findPerson")[0]!.body).toEqual({ email: "tomas@example.com" });
  });

  it("puts a new request at the top of the list, and reads a not-found answer as no match", async () => {
    const actions = withLinks([link({ id: uuid(2002), name: "Older" })]);
    stack!.service.answer("connectTo", { json: { link: { ...link({ state: "requested" }), id: uuid(2003), name: "Lena Holm" } } });
    expect(await actions.connect("lena@example.com")).toEqual({ ok: true, message: "Asked Lena Holm. They see your name and email." });
    expect(cachedIds()).toEqual([uuid(2003), uuid(2002)]);
    stack!.service.answer("connectTo", { status: 404, json: { error: "not_found", message: "No user." } });
    expect(await actions.connect("nobody@example.com")).toEqual({ ok: false, message: "Nobody found. They may not use QUV, or may not let people find them." });
  });

  it("accepts with the relation and undoes by removing the connection", async () => {
    const actions = withLinks([link({ state: "incoming" })]);
    stack!.service.answer("acceptConnection", { json: { link: link() } });
    stack!.service.answer("removeConnection", { status: 204 });
    await actions.acceptAs(link({ state: "incoming" }), " Mentor ");
    expect(stack!.service.requestsOf("acceptConnection")[0]!.body).toEqual({ relation: "Mentor" });
    expect(lastToast()).toMatchObject({ tone: "success", text: "Connected with Tomas, as your mentor." });
    lastToast().actions[0]!.onSelect();
    await vi.waitFor(() => expect(stack!.service.requestsOf("removeConnection")).toHaveLength(1));
  });

  it("keeps a group with no one left as it is and says why", async () => {
    const actions = withLinks([]);
    const outcome = await actions.setMembers(group({}), [], "x");
    expect(outcome.ok).toBe(false);
    expect(lastToast()).toMatchObject({ tone: "info", text: "A group needs someone in it." });
    expect(stack!.service.requestsOf("updateGroup")).toHaveLength(0);
  });

  it("sends a new group's picture only when it is not the initials, and its about only when said", async () => {
    const actions = withLinks([]);
    await actions.newGroup("  Crew ", [uuid(1), uuid(2)], "initials", "   ");
    await actions.newGroup("Runners", [uuid(1), uuid(2)], "running", " Sunday runs ");
    expect(stack!.service.requestsOf("createGroup").map((request) => request.body)).toEqual([
      { name: "Crew", aliases: [], person_ids: [uuid(1), uuid(2)] },
      { name: "Runners", aliases: [], person_ids: [uuid(1), uuid(2)], icon: "running", about: "Sunday runs" },
    ]);
    expect(lastToast().text).toBe("Runners made.");
  });
});

describe("a connection's photo", () => {
  const b64 = (bytes: number[]) => btoa(String.fromCharCode(...bytes));
  const JPEG = [0xff, 0xd8, 0xff, 0xe0, 0, 0x10];
  const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0];
  const GIF = [...new TextEncoder().encode("GIF89a")];
  const WEBP = [...new TextEncoder().encode("RIFF")].concat([1, 0, 0, 0], [...new TextEncoder().encode("WEBPVP8 ")]);
  const SVG = [...new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>')];

  it.each([
    ["a JPEG", "image/jpeg", b64(JPEG), "image/jpeg"],
    ["a PNG named in capitals, with a parameter", "IMAGE/PNG; charset=binary", b64(PNG), "image/png"],
    ["a GIF", "image/gif", b64(GIF), "image/gif"],
    ["a WebP, its base64 broken over lines", "image/webp", `${b64(WEBP).slice(0, 8)}\n${b64(WEBP).slice(8)}`, "image/webp"],
    ["an SVG drawing", "image/svg+xml", b64(SVG), null],
    ["a drawing that calls itself a JPEG", "image/jpeg", b64(SVG), null],
    ["a JPEG that calls itself a PNG", "image/png", b64(JPEG), null],
    ["a type that is no picture", "text/html", b64(JPEG), null],
    ["bytes that are not base64", "image/jpeg", "not base64 at all!", null],
  ])("takes %s as %s", (_, mime, data, type) => {
    expect(photoBlob({ mime, data })?.type ?? null).toBe(type);
  });
});
