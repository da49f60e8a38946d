// People on QUV: the account's own switch and name, its connections to other accounts (asked, incoming, connected,
// ignored), what they say about themselves (statuses), time together from the blocks with them, and shared groups
// (a private group shared with connected people in it, its members, goal and the moments its members share).
import type { ApiMethodName } from "../../client/api/table.ts";
import { uuidV7 } from "./sessions.ts";
import type { Handler } from "./service.ts";
import { areaOf, failure, notFound, ok, type AccountState } from "./state.ts";
import { dayIn, mondayOf, zonedInstant } from "./zones.ts";

type Row = Record<string, unknown>;

export interface Link extends Row {
  id: string;
  state: "incoming" | "requested" | "connected" | "ignored";
  name: string;
  email: string | null;
  person_id: string | null;
}

export interface SharedMember extends Row {
  id: string;
  name: string;
  role: string;
  state: "joined" | "asked" | "requested";
  me: boolean;
  person_id: string | null;
  shares_moments: boolean;
}

export interface SharedGroupRow extends Row {
  id: string;
  name: string;
  my_state: "joined" | "asked" | "requested";
  my_role: string;
  sharing: boolean;
  group_id: string | null;
  members: SharedMember[];
  goal: { words: string; times: number; per: "week" | "month"; so_far: number; set_by: string | null } | null;
}

export interface ConnectStore {
  me: { on: boolean; find_me: boolean; auto_start: boolean; name: string | null; identifiers: unknown[] };
  links: Map<string, Link>;
  /** What a connection says about themselves now, by link id. */
  statuses: Map<string, { word: string; until: string | null; kind: string }>;
  shared: Map<string, SharedGroupRow>;
}

export function connectOf(account: AccountState): ConnectStore {
  return areaOf(account, "connect", () => ({
    me: { on: false, find_me: true, auto_start: false, name: account.user.name, identifiers: [] },
    links: new Map(),
    statuses: new Map(),
    shared: new Map(),
  }));
}

const linkOf = (account: AccountState, id: string | undefined) => connectOf(account).links.get(String(id).toLowerCase());
const sharedOf = (account: AccountState, id: string | undefined) => connectOf(account).shared.get(String(id).toLowerCase());

/** The blocks with a person this week, as the service shows time together. */
function together(account: AccountState, personId: string | null, now: number) {
  const zone = account.user.time_zone;
  const weekStart = mondayOf(dayIn(zone, now));
  const from = zonedInstant(weekStart, "00:00", zone);
  const items = [...account.blocks.values()]
    .filter((block) => block.deleted_at === null && personId !== null && block.people_ids.some((id) => id.toLowerCase() === personId.toLowerCase()))
    .filter((block) => Date.parse(block.start_at) >= from)
    .sort((a, b) => a.start_at.localeCompare(b.start_at));
  return {
    week_start: weekStart,
    time: { week_ms: items.reduce((sum, block) => sum + Date.parse(block.end_at) - Date.parse(block.start_at), 0) },
    items: items.map((block) => ({ block_id: block.id, kind: block.type, title: block.title, start_at: block.start_at, end_at: block.end_at, state: "confirmed" })),
  };
}

function groupAnswer(row: SharedGroupRow | undefined) {
  return row ? ok({ group: row }) : notFound("shared group");
}

/** Shares a private group: the connected people in it are asked, the account is its admin. */
export function shareGroup(account: AccountState, groupId: string, sharedId: string): SharedGroupRow | null {
  const group = account.catalogue.get("groups")?.get(groupId.toLowerCase());
  if (!group) return null;
  const store = connectOf(account);
  const links = [...store.links.values()].filter((link) => link.state === "connected");
  const members: SharedMember[] = [
    { id: account.user.id, name: account.user.name ?? "You", role: "admin", state: "joined", me: true, person_id: null, shares_moments: true },
    ...((group.person_ids as string[]) ?? []).flatMap((personId) => {
      const link = links.find((entry) => entry.person_id?.toLowerCase() === personId.toLowerCase());
      return link ? [{ id: link.id, name: link.name, role: "member", state: "asked" as const, me: false, person_id: personId, shares_moments: false }] : [];
    }),
  ];
  const row: SharedGroupRow = {
    id: sharedId,
    name: String(group.name),
    icon: (group.icon as string | null | undefined) ?? null,
    about: (group.about as string | null | undefined) ?? null,
    my_state: "joined",
    my_role: "admin",
    sharing: true,
    asked_by: null,
    group_id: String(group.id),
    members,
    goal: null,
    week_ms: 0,
  };
  store.shared.set(row.id.toLowerCase(), row);
  return row;
}

export const connectHandlers: Partial<Record<ApiMethodName, Handler>> = {
  connectMe: (_request, account) => ok({ me: connectOf(account).me }),
  updateConnectMe: (request, account) => {
    const store = connectOf(account);
    const changes = Object.fromEntries(Object.entries(request.body as Row).filter(([, value]) => value !== undefined));
    store.me = { ...store.me, ...changes };
    return ok({ me: store.me });
  },
  connectLinks: (_request, account) => ok({ links: [...connectOf(account).links.values()].filter((link) => link.state !== "ignored") }),
  findPerson: (request, account, service) => {
    const email = (request.body as { email: string }).email;
    const other = service.accountByEmail(email);
    if (!other || other === account) return ok({ match: null });
    const link = [...connectOf(account).links.values()].find((entry) => entry.email === email);
    return ok({ match: { name: other.user.name ?? email, email, state: link?.state ?? null, link_id: link?.id ?? null } });
  },
  connectTo: (request, account, service) => {
    const email = (request.body as { email: string }).email;
    const store = connectOf(account);
    const known = [...store.links.values()].find((entry) => entry.email === email);
    if (known) return ok({ link: known });
    const other = service.accountByEmail(email);
    const link: Link = {
      id: uuidV7(service.now()),
      state: "requested",
      via: "email",
      name: other?.user.name ?? email,
      email,
      person_id: null,
      same_person: null,
      requested_at: service.isoNow(),
      connected_at: null,
      line: null,
      photo: null,
    };
    store.links.set(link.id.toLowerCase(), link);
    return ok({ link });
  },
  acceptConnection: (request, account, service) => {
    const link = linkOf(account, request.params.id);
    if (!link) return notFound("connection");
    if (link.state !== "incoming") return failure(409, "not_incoming", "Only someone who asked can be accepted.");
    Object.assign(link, { state: "connected", connected_at: service.isoNow(), line: (request.body as { relation?: string }).relation ?? link.line ?? null });
    return ok({ link });
  },
  ignoreConnection: (request, account) => {
    const link = linkOf(account, request.params.id);
    if (!link) return notFound("connection");
    link.state = "ignored";
    return { status: 204 };
  },
  removeConnection: (request, account) => {
    const store = connectOf(account);
    if (!store.links.delete(String(request.params.id).toLowerCase())) return notFound("connection");
    return { status: 204 };
  },
  requestLikely: (request, account) => {
    const link = linkOf(account, request.params.id);
    if (!link) return notFound("connection");
    return ok({ relations: [{ name: "Colleague", guess: true }, { name: "Friend", guess: false }], why: null });
  },
  together: (request, account, service) => {
    const link = linkOf(account, request.params.id);
    if (!link) return notFound("connection");
    return ok(together(account, link.person_id, service.now()));
  },
  theirStatuses: (_request, account) =>
    ok({ statuses: [...connectOf(account).links.values()].filter((link) => link.state === "connected").map((link) => ({ connection_id: link.id, status: connectOf(account).statuses.get(link.id.toLowerCase()) ?? null })) }),
  sharedGroups: (_request, account) => ok({ shared_groups: [...connectOf(account).shared.values()] }),
  sharedGroup: (request, account) => groupAnswer(sharedOf(account, request.params.id)),
  shareGroup: (request, account, service) => {
    const groupId = (request.body as { group_id: string }).group_id;
    const known = [...connectOf(account).shared.values()].find((row) => row.group_id?.toLowerCase() === groupId.toLowerCase());
    return groupAnswer(known ?? shareGroup(account, groupId, uuidV7(service.now())) ?? undefined);
  },
  patchSharedGroup: (request, account) => {
    const row = sharedOf(account, request.params.id);
    if (!row) return notFound("shared group");
    const body = request.body as { name?: string; icon?: string | null; about?: string | null; goal?: { words: string; times: number; per: "week" | "month" } | null };
    if (body.name !== undefined) row.name = body.name;
    if (body.icon !== undefined) row.icon = body.icon;
    if (body.about !== undefined) row.about = body.about;
    if (body.goal !== undefined) row.goal = body.goal === null ? null : { ...body.goal, so_far: 0, set_by: account.user.name };
    return ok({ group: row });
  },
  setSharedMoments: (request, account) => {
    const row = sharedOf(account, request.params.id);
    if (!row) return notFound("shared group");
    row.sharing = (request.body as { on: boolean }).on;
    for (const member of row.members) if (member.me) member.shares_moments = row.sharing;
    return ok({ group: row });
  },
  sharedMoments: (request, account) => {
    const row = sharedOf(account, request.params.id);
    if (!row) return notFound("shared group");
    const people = new Set(row.members.map((member) => member.person_id?.toLowerCase()).filter(Boolean));
    const moments = [...account.blocks.values()]
      .filter((block) => block.deleted_at === null && block.people_ids.some((id) => people.has(id.toLowerCase())))
      .sort((a, b) => b.start_at.localeCompare(a.start_at))
      .slice(0, 50)
      .map((block) => ({
        key: block.id,
        title: block.title,
        kind: block.type,
        start_at: block.start_at,
        end_at: block.end_at,
        by: account.user.name ?? "You",
        there: block.people_ids.filter((id) => people.has(id.toLowerCase())).length + 1,
        of: row.members.length,
      }));
    return ok({ moments });
  },
  askToSharedGroup: (request, account) => {
    const row = sharedOf(account, request.params.id);
    if (!row) return notFound("shared group");
    for (const linkId of (request.body as { link_ids: string[] }).link_ids) {
      const link = linkOf(account, linkId);
      if (!link || link.state !== "connected" || row.members.some((member) => member.id.toLowerCase() === link.id.toLowerCase())) continue;
      row.members.push({ id: link.id, name: link.name, role: "member", state: "asked", me: false, person_id: link.person_id, shares_moments: false });
    }
    return ok({ group: row });
  },
  removeSharedMember: (request, account) => {
    const row = sharedOf(account, request.params.id);
    if (!row) return notFound("shared group");
    row.members = row.members.filter((member) => member.id.toLowerCase() !== String(request.params.memberId).toLowerCase());
    return { status: 204 };
  },
  answerSharedAsk: (request, account) => {
    const row = sharedOf(account, request.params.id);
    const member = row?.members.find((entry) => entry.id.toLowerCase() === String(request.params.memberId).toLowerCase());
    if (!row || !member) return notFound("member");
    if ((request.body as { answer: string }).answer === "let_in") member.state = "joined";
    else row.members = row.members.filter((entry) => entry !== member);
    return ok({ group: row });
  },
  joinSharedGroup: (request, account) => {
    const row = sharedOf(account, request.params.id);
    if (!row) return notFound("shared group");
    row.my_state = "joined";
    return ok({ group: row });
  },
  leaveSharedGroup: (request, account) => {
    if (!connectOf(account).shared.delete(String(request.params.id).toLowerCase())) return notFound("shared group");
    return { status: 204 };
  },
  // The latest moment shared with each connected person: the last block with them.
  peopleLatest: (_request, account) => {
    const connected = new Set([...connectOf(account).links.values()].filter((link) => link.state === "connected").map((link) => link.person_id?.toLowerCase()));
    const latest = new Map<string, { id: string; at: string; title: string | null; kind: string }>();
    for (const block of [...account.blocks.values()].sort((a, b) => a.start_at.localeCompare(b.start_at))) {
      if (block.deleted_at !== null) continue;
      for (const id of block.people_ids) if (connected.has(id.toLowerCase())) latest.set(id.toLowerCase(), { id, at: block.end_at, title: block.title, kind: block.type });
    }
    return ok({ people: [...latest.values()].map((entry) => ({ ...entry, running: false, to_check: 0 })), groups: [] });
  },
};
