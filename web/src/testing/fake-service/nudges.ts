// Nudges: the service makes one (a test through the control API, or a seed) and pushes it on the account's live
// sockets; the desktop answers or dismisses it with the session or with the nudge's own token. Answers are kept in
// order for tests to read.
import type { ApiMethodName } from "../../client/api/table.ts";
import { base64url, uuidV7 } from "./sessions.ts";
import type { FakeService, Handler, ServiceRequest } from "./service.ts";
import { areaOf, failure, notFound, ok, type AccountState } from "./state.ts";

type Nudge = Record<string, unknown> & { id: string; status: string; expires_at: string };

export interface NudgeStore {
  byId: Map<string, { nudge: Nudge; nudgeToken: string }>;
  answers: Record<string, unknown>[];
}

export function nudgesOf(account: AccountState): NudgeStore {
  return areaOf(account, "nudges", () => ({ byId: new Map(), answers: [] }));
}

/** A nudge of the service's form with the given fields laid over the defaults, pushed as a live message. */
export function makeNudge(service: FakeService, account: AccountState, fields: Record<string, unknown> = {}) {
  const now = service.now();
  const nudge: Nudge = {
    id: uuidV7(now),
    rule_key: "N-gap",
    block_id: null,
    title: "What are you doing?",
    body: "Nothing was logged for an hour.",
    actions: [
      { id: "switched", label: "Switched task", opens_app: true },
      { id: "same", label: "Still the same", opens_app: false },
    ],
    status: "sent",
    created_at: new Date(now).toISOString(),
    expires_at: new Date(now + 3_600_000).toISOString(),
    ...fields,
  };
  const nudgeToken = base64url(globalThis.crypto.getRandomValues(new Uint8Array(18)));
  nudgesOf(account).byId.set(nudge.id.toLowerCase(), { nudge, nudgeToken });
  service.livePush(account.user.id, { type: "nudge", nudge });
  return { nudge, nudge_token: nudgeToken };
}

/** The nudge an answer names: the session's own, or the one whose token the request carries. */
function findNudge(service: FakeService, request: ServiceRequest, account: AccountState | null) {
  const id = request.params.id!.toLowerCase();
  const token = request.headers["x-nudge-token"];
  if (token === undefined && account) {
    const entry = nudgesOf(account).byId.get(id);
    return entry ? { account, entry } : null;
  }
  for (const owner of service.allAccounts()) {
    const entry = nudgesOf(owner).byId.get(id);
    if (entry) return entry.nudgeToken === token ? { account: owner, entry } : "wrong_token";
  }
  return null;
}

function answered(kind: "answer" | "dismiss"): Handler {
  return (request, account, service) => {
    const tokenCall = request.headers["x-nudge-token"] !== undefined;
    const found = findNudge(service, request, tokenCall ? null : account);
    if (found === "wrong_token") return failure(401, "unauthorized", "The nudge token is not this nudge's.");
    if (!found) return notFound("nudge");
    found.entry.nudge.status = "answered";
    nudgesOf(found.account).answers.push({ nudge_id: found.entry.nudge.id, kind, ...(request.body as object), at_ms: service.now() });
    return ok({ nudge: found.entry.nudge });
  };
}

export const nudgeHandlers: Partial<Record<ApiMethodName, Handler>> = {
  activeNudges: (_request, account, service) => {
    const now = service.now();
    const nudges = [...nudgesOf(account).byId.values()]
      .map((entry) => entry.nudge)
      .filter((nudge) => nudge.status === "sent" && Date.parse(nudge.expires_at) > now);
    return ok({ nudges });
  },
  answerNudge: answered("answer"),
  dismissNudge: answered("dismiss"),
};
