// The admin area: the service's sections with figures over a window of days (worked out from every account the
// service holds), and the testers an admin keeps (their record, calls and notes, linked issues, what they sent and
// how they use QUV). Only an admin account is answered; others are refused. A tester reads their own record and
// sends feedback through the account's own methods.
import type { ApiMethodName } from "../../client/api/table.ts";
import type { Feedback, Tester, TesterNote } from "../../client/schemas/admin.ts";
import { uuidV7 } from "./sessions.ts";
import type { FakeService, Handler } from "./service.ts";
import { areaOf, failure, notFound, ok, type AccountState } from "./state.ts";
import { addDays, dayIn } from "./zones.ts";

/** A recording kept to check speech recognition against: what was said, and what it should read as. */
export interface EvalClip {
  id: string;
  name: string;
  language: string | null;
  expected_text: string | null;
  content_type: string | null;
  size: number;
  uploaded_at: string;
  uploaded_by: string;
}

/** Something the service's operations raised: open until resolved. */
export interface OpsAlert {
  id: string;
  at: string;
  level: "info" | "warning" | "critical";
  title: string;
  detail: string | null;
  resolved_at: string | null;
}

export interface AdminStore {
  testers: Map<string, Tester & { notes: TesterNote[]; feedback: Feedback[] }>;
  clips: Map<string, EvalClip>;
  alerts: OpsAlert[];
}

export function adminOf(account: AccountState): AdminStore {
  return areaOf<AdminStore>(account, "admin", () => ({ testers: new Map(), clips: new Map(), alerts: [] }));
}

const SECTIONS = [
  { id: "usage", title: "Usage", summary: "Accounts, active days and logs.", group: "Product", windowed: true },
  { id: "logs", title: "Logs", summary: "What was logged, by kind.", group: "Product", windowed: true },
  { id: "service", title: "Service", summary: "How the service is doing.", group: "Operations", windowed: false },
];

const forbidden = () => failure(403, "forbidden", "Only an admin can see this.");

/** Wraps a handler so that only an admin account reaches it. */
const adminOnly =
  (handler: Handler): Handler =>
  (request, account, service) =>
    account.me.is_admin ? handler(request, account, service) : forbidden();

function section(service: FakeService, account: AccountState, id: string, days: number) {
  const summary = SECTIONS.find((entry) => entry.id === id);
  if (!summary) return null;
  const zone = account.user.time_zone;
  const today = dayIn(zone, service.now());
  const window = Array.from({ length: days }, (_, index) => addDays(today, index - days + 1));
  const blocks = service.allAccounts().flatMap((owner) => [...owner.blocks.values()].filter((block) => block.deleted_at === null));
  const inWindow = blocks.filter((block) => dayIn(zone, Date.parse(block.start_at)) >= window[0]!);
  const metrics: Record<string, unknown>[] = [];
  if (id === "usage") {
    const active = new Set(service.allAccounts().filter((owner) => [...owner.blocks.values()].some((block) => inWindow.includes(block))).map((owner) => owner.user.id));
    metrics.push({ id: "accounts", label: "Accounts", help: null, kind: "count", unit: "count", value: service.allAccounts().length });
    metrics.push({ id: "active", label: "Active in the window", help: null, kind: "count", unit: "count", value: active.size });
    metrics.push({
      id: "logs-daily",
      label: "Stretches a day",
      help: null,
      kind: "daily",
      unit: "count",
      series: [{ key: "logs", label: "Stretches" }],
      days: window.map((day) => ({ day, values: { logs: inWindow.filter((block) => dayIn(zone, Date.parse(block.start_at)) === day).length } })),
    });
  } else if (id === "logs") {
    const byType = new Map<string, number>();
    for (const block of inWindow) byType.set(block.type, (byType.get(block.type) ?? 0) + 1);
    metrics.push({ id: "by-type", label: "Stretches by type", help: null, kind: "breakdown", unit: "count", rows: [...byType].map(([label, value]) => ({ label, value })) });
    metrics.push({ id: "by-origin", label: "Where stretches came from", help: null, kind: "breakdown", unit: "count", rows: [...new Set(inWindow.map((block) => block.origin))].map((origin) => ({ label: origin, value: inWindow.filter((block) => block.origin === origin).length })) });
  } else {
    metrics.push({ id: "health", label: "Service", help: null, kind: "status", level: "ok", value: "Answering", at: service.isoNow() });
    metrics.push({ id: "answer-time", label: "Answer time", help: null, kind: "timing", n: service.requests.length, median_ms: 4, p95_ms: 12 });
  }
  return { section: summary, generated_at: service.isoNow(), time_zone: zone, days, metrics };
}

/** How a tester uses QUV, from their account where the service holds one: counts only. */
function usageOf(service: FakeService, tester: Tester, now: number) {
  const owner = service.accountByEmail(tester.email);
  const blocks = owner ? [...owner.blocks.values()].filter((block) => block.deleted_at === null && Date.parse(block.start_at) >= now - 14 * 86_400_000) : [];
  const zone = owner?.user.time_zone ?? "UTC";
  return {
    window_days: 14,
    days_active: new Set(blocks.map((block) => dayIn(zone, Date.parse(block.start_at)))).size,
    logs: blocks.length,
    voice_logs: blocks.filter((block) => block.origin === "voice").length,
    typed_logs: 0,
    voice_failures: 0,
    metrics: [],
    connections: { google_calendar: blocks.some((block) => block.origin === "calendar"), notifications: owner !== undefined, app_usage: owner !== undefined },
    devices: (owner?.devices ?? []).map((device) => ({ platform: String((device as { platform?: unknown }).platform ?? "windows"), app_version: null, last_seen_at: null })),
  };
}

function listed(tester: Tester & { notes: TesterNote[]; feedback: Feedback[] }): Tester {
  const { notes: _notes, feedback: _feedback, ...record } = tester;
  return { ...record, feedback_count: tester.feedback.length };
}

const full = (service: FakeService, tester: AdminStore["testers"] extends Map<string, infer T> ? T : never) => ({
  ...tester,
  feedback_count: tester.feedback.length,
  usage: usageOf(service, tester, service.now()),
});

const testerOf = (account: AccountState, id: string | undefined) => adminOf(account).testers.get(String(id).toLowerCase());

/** The tester record of an account, kept by whichever admin keeps it. */
function ownTester(service: FakeService, account: AccountState) {
  for (const owner of service.allAccounts()) {
    const found = [...adminOf(owner).testers.values()].find((tester) => tester.email.toLowerCase() === account.user.email.toLowerCase());
    if (found) return found;
  }
  return null;
}

type Body = Record<string, unknown>;

export const adminHandlers: Partial<Record<ApiMethodName, Handler>> = {
  adminSections: adminOnly(() => ok({ sections: SECTIONS, links: [] })),
  adminSection: adminOnly((request, account, service) => {
    const days = Math.min(90, Math.max(1, Number((request.query as { days?: unknown }).days ?? 7) || 7));
    const answer = section(service, account, String(request.params.id), days);
    return answer ? ok(answer) : notFound("section");
  }),
  testers: adminOnly((_request, account) => ok({ testers: [...adminOf(account).testers.values()].map(listed) })),
  tester: adminOnly((request, account, service) => {
    const tester = testerOf(account, request.params.id);
    return tester ? ok({ tester: full(service, tester) }) : notFound("tester");
  }),
  addTester: adminOnly((request, account, service) => {
    const body = request.body as Body & { email?: string };
    if (typeof body.email !== "string") return failure(400, "invalid_request", "Give the tester's e-mail.");
    const store = adminOf(account);
    if ([...store.testers.values()].some((tester) => tester.email === body.email)) return failure(409, "already_tester", "They are testing already.");
    const name = service.accountByEmail(body.email)?.user.name ?? null;
    const tester = {
      id: uuidV7(service.now()),
      name,
      email: body.email,
      cohort: String(body.cohort),
      platforms: (body.platforms as string[]) ?? [],
      invited_on: String(body.invited_on),
      started_on: (body.started_on as string | null) ?? null,
      ok_to_contact: true,
      contact_changed_at: null,
      feedback_count: 0,
      last_seen_at: null,
      issue_numbers: [],
      notes: [],
      feedback: [],
    };
    store.testers.set(tester.id.toLowerCase(), tester);
    return ok({ tester: full(service, tester) }, 201);
  }),
  updateTester: adminOnly((request, account, service) => {
    const tester = testerOf(account, request.params.id);
    if (!tester) return notFound("tester");
    const body = request.body as Body;
    for (const key of ["cohort", "platforms", "invited_on", "started_on"] as const) if (body[key] !== undefined) Object.assign(tester, { [key]: body[key] });
    return ok({ tester: full(service, tester) });
  }),
  removeTester: adminOnly((request, account) => (adminOf(account).testers.delete(String(request.params.id).toLowerCase()) ? { status: 204 } : notFound("tester"))),
  addTesterNote: adminOnly((request, account, service) => {
    const tester = testerOf(account, request.params.id);
    if (!tester) return notFound("tester");
    const body = request.body as { kind: "call" | "note"; at: string; body: string };
    const now = service.isoNow();
    const note: TesterNote = { id: uuidV7(service.now()), kind: body.kind, at: body.at, body: body.body, author_email: account.user.email, created_at: now, updated_at: now };
    tester.notes = [note, ...tester.notes];
    return ok({ note }, 201);
  }),
  updateTesterNote: adminOnly((request, account, service) => {
    const note = testerOf(account, request.params.id)?.notes.find((entry) => entry.id.toLowerCase() === String(request.params.note_id).toLowerCase());
    if (!note) return notFound("note");
    Object.assign(note, request.body as Body, { updated_at: service.isoNow() });
    return ok({ note });
  }),
  removeTesterNote: adminOnly((request, account) => {
    const tester = testerOf(account, request.params.id);
    const kept = tester?.notes.filter((entry) => entry.id.toLowerCase() !== String(request.params.note_id).toLowerCase());
    if (!tester || !kept || kept.length === tester.notes.length) return notFound("note");
    tester.notes = kept;
    return { status: 204 };
  }),
  linkTesterIssue: adminOnly((request, account) => {
    const tester = testerOf(account, request.params.id);
    if (!tester) return notFound("tester");
    const number = (request.body as { number: number }).number;
    if (!tester.issue_numbers.includes(number)) tester.issue_numbers = [...tester.issue_numbers, number].sort((a, b) => a - b);
    return ok({ issue_numbers: tester.issue_numbers });
  }),
  unlinkTesterIssue: adminOnly((request, account) => {
    const tester = testerOf(account, request.params.id);
    if (!tester) return notFound("tester");
    tester.issue_numbers = tester.issue_numbers.filter((number) => String(number) !== String(request.params.number));
    return ok({ issue_numbers: tester.issue_numbers });
  }),
  // Alerts raised at or after `since` (an instant, default the last day), newest first.
  opsAlerts: adminOnly((request, account, service) => {
    const since = (request.query as { since?: string | number | boolean }).since;
    const from = typeof since === "string" && !Number.isNaN(Date.parse(since)) ? Date.parse(since) : typeof since === "number" ? since : service.now() - 24 * 3_600_000;
    const alerts = adminOf(account).alerts.filter((alert) => Date.parse(alert.at) >= from).sort((a, b) => b.at.localeCompare(a.at));
    return ok({ alerts, open: alerts.filter((alert) => alert.resolved_at === null).length });
  }),
  evalClips: adminOnly((_request, account) => ok({ clips: [...adminOf(account).clips.values()].sort((a, b) => b.uploaded_at.localeCompare(a.uploaded_at)) })),
  // The form's metadata names the clip (`id` optional: a repeat of a known id answers it again, 200).
  uploadEvalClip: adminOnly((request, account, service) => {
    const meta = request.body as Record<string, unknown>;
    const file = request.files[0];
    if (!file) return failure(400, "invalid_request", "The clip's recording is missing.");
    const clips = adminOf(account).clips;
    const known = typeof meta.id === "string" ? clips.get(meta.id.toLowerCase()) : undefined;
    if (known) return ok({ clip: known });
    const text = (key: string) => (typeof meta[key] === "string" ? (meta[key] as string) : null);
    const clip: EvalClip = {
      id: text("id") ?? uuidV7(service.now()),
      name: text("name") ?? file.filename ?? "Clip",
      language: text("language"),
      expected_text: text("expected_text"),
      content_type: file.contentType,
      size: file.size,
      uploaded_at: service.isoNow(),
      uploaded_by: account.user.email,
    };
    clips.set(clip.id.toLowerCase(), clip);
    return ok({ clip }, 201);
  }),
  deleteEvalClip: adminOnly((request, account) => (adminOf(account).clips.delete(String(request.params.id).toLowerCase()) ? { status: 204 } : notFound("clip"))),
  myTester: (_request, account, service) => {
    const tester = ownTester(service, account);
    return ok({ tester: tester ? listed(tester) : null });
  },
  setTesterContact: (request, account, service) => {
    const tester = ownTester(service, account);
    if (!tester) return notFound("tester");
    tester.ok_to_contact = (request.body as { ok_to_contact: boolean }).ok_to_contact;
    tester.contact_changed_at = service.isoNow();
    return ok({ tester: listed(tester) });
  },
  myTesterFeedback: (_request, account, service) => ok({ feedback: ownTester(service, account)?.feedback ?? [], recordings: [] }),
  sendTesterFeedback: (request, account, service) => {
    const tester = ownTester(service, account);
    if (!tester) return failure(403, "not_a_tester", "Only testers send feedback here.");
    const body = request.body as { id: string; body: string; screen?: string };
    const known = tester.feedback.find((entry) => entry.id.toLowerCase() === body.id.toLowerCase());
    if (known) return ok({ feedback: known });
    const feedback: Feedback = { id: body.id, body: body.body, said: false, created_at: service.isoNow(), screen: body.screen ?? null, platform: "windows", app_version: null };
    tester.feedback = [feedback, ...tester.feedback];
    return ok({ feedback }, 201);
  },
};
