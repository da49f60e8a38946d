// The weekly review for the fake service, installed by the tests that need it: the review of a week and the answers
// to its findings, which move a finding's status as the service does (and back on undo), plus the week and day
// insights the tests set.
import type { FakeService } from "./service.ts";
import { notFound, ok } from "./state.ts";

type Finding = Record<string, unknown> & { id: string; status: string };

export interface InsightsFake {
  review: { week_start: string; written_at: string | null; insights: Finding[]; new_area: Finding | null };
  day: Record<string, unknown>;
  week: Record<string, unknown>;
  /** The week's time by area and by person, day by day. */
  weekAreas: Record<string, unknown>;
  weekPeople: Record<string, unknown>;
  /** Plan items a try makes. */
  planItems: Record<string, unknown>[];
  /** The area a created proposal makes. */
  madeArea: Record<string, unknown> | null;
}

export function installInsights(service: FakeService, weekStart: string): InsightsFake {
  const fake: InsightsFake = { review: { week_start: weekStart, written_at: null, insights: [], new_area: null }, day: {}, week: {}, weekAreas: {}, weekPeople: {}, planItems: [], madeArea: null };
  const find = (id: string | undefined) =>
    [...fake.review.insights, ...(fake.review.new_area ? [fake.review.new_area] : [])].find((entry) => entry.id.toLowerCase() === String(id).toLowerCase());
  const moved: Record<string, string> = { try: "tried", not_now: "dismissed", create: "created", keep: "kept" };

  service.on("insightsReview", () => ok(fake.review));
  service.on("insightsDay", () => ok(fake.day));
  service.on("insightsWeek", () => ok(fake.week));
  service.on("insightsWeekAreas", () => ok(fake.weekAreas));
  service.on("insightsWeekPeople", () => ok(fake.weekPeople));
  service.on("answerInsight", (request) => {
    const finding = find(request.params.id);
    if (!finding) return notFound("insight");
    if (finding.status !== "open") return { status: 409, json: { error: "already_answered", message: "Already answered." } };
    const body = request.body as { answer: string; item_id?: string };
    finding.status = moved[body.answer] ?? finding.status;
    if (body.answer === "try") finding.plan_item_id = body.item_id ?? null;
    return ok({ insight: finding, plan_items: body.answer === "try" ? fake.planItems : [], life_area: body.answer === "create" ? fake.madeArea : null, blocks: [] });
  });
  service.on("undoInsightAnswer", (request) => {
    const finding = find(request.params.id);
    if (!finding) return notFound("insight");
    finding.status = "open";
    finding.plan_item_id = null;
    return ok({ insight: finding, made_area: null });
  });
  return fake;
}
