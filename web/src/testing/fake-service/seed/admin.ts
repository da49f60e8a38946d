// The demo account is an admin and keeps the testers of a private beta: itself, the new account (invited, not yet
// started) and two others, with a call, a note, linked issues and some feedback; a few recordings to check speech
// recognition against, and the day's operations alerts (one still open).
import { adminOf, type AdminStore } from "../admin.ts";
import { NEW_EMAIL, type Seed } from "./index.ts";

type Kept = AdminStore["testers"] extends Map<string, infer T> ? T : never;

export const seedAdmin: Seed = (account, context) => {
  const store = adminOf(account);
  const tester = (n: number, email: string, name: string | null, fields: Partial<Kept> = {}): Kept => ({
    id: context.uuid(130, n),
    name,
    email,
    cohort: "Private beta 1",
    platforms: ["windows", "web"],
    invited_on: context.day(-30),
    started_on: context.day(-28),
    ok_to_contact: true,
    contact_changed_at: null,
    feedback_count: 0,
    last_seen_at: context.at(0, "09:00"),
    issue_numbers: [],
    notes: [],
    feedback: [],
    ...fields,
  });
  const feedback = (n: number, offset: number, body: string, screen: string) => ({
    id: context.v7(131, n),
    body,
    said: false,
    created_at: context.at(offset, "17:40"),
    screen,
    platform: "windows",
    app_version: "1.1.1",
  });
  const note = (n: number, kind: "call" | "note", offset: number, body: string) => ({
    id: context.uuid(132, n),
    kind,
    at: context.at(offset, "11:00"),
    body,
    author_email: account.user.email,
    created_at: context.at(offset, "11:30"),
    updated_at: context.at(offset, "11:30"),
  });
  for (const row of [
    tester(1, account.user.email, account.user.name, {
      feedback: [feedback(1, -2, "The week view's bars are lovely; I'd like to tap one to see the day.", "areas")],
      issue_numbers: [212],
    }),
    tester(2, "ravi@quv.example", "Ravi Kumar", {
      platforms: ["windows"],
      notes: [note(1, "call", -7, "Onboarding call: uses QUV for client hours; wants the timesheet as CSV."), note(2, "note", -3, "Asked about logging in Hindi.")],
      feedback: [feedback(2, -4, "Voice logs in a noisy office miss the project name.", "today"), feedback(3, -1, "Timesheet export worked first time.", "timesheet")],
      issue_numbers: [198, 205],
      last_seen_at: context.at(-1, "18:10"),
    }),
    tester(3, "ines@quv.example", "Inês Duarte", { platforms: ["mac", "ios"], ok_to_contact: false, contact_changed_at: context.at(-10, "08:00"), last_seen_at: context.at(-6, "21:00") }),
    tester(4, NEW_EMAIL, null, { started_on: null, last_seen_at: null, invited_on: context.day(-1) }),
  ]) {
    store.testers.set(row.id.toLowerCase(), { ...row, feedback_count: row.feedback.length });
  }
  const clip = (n: number, offset: number, name: string, language: string, expected: string, size: number) => ({
    id: context.uuid(133, n),
    name,
    language,
    expected_text: expected,
    content_type: "audio/wav",
    size,
    uploaded_at: context.at(offset, "16:00"),
    uploaded_by: account.user.email,
  });
  for (const row of [
    clip(1, -9, "Noisy office, project name", "en", "Two hours on the spring launch deck with Priya", 412_000),
    clip(2, -5, "Hindi and English mixed", "hi", "Lunch with Arjun, phir gym", 286_000),
  ])
    store.clips.set(row.id.toLowerCase(), row);
  const earlier = (hours: number) => new Date(context.now - hours * 3_600_000).toISOString();
  store.alerts = [
    { id: context.uuid(134, 1), at: earlier(20), level: "warning", title: "Transcription queue above 2 minutes", detail: "Peaked at 3 m 40 s; cleared after a worker restart.", resolved_at: earlier(19) },
    { id: context.uuid(134, 2), at: earlier(6), level: "info", title: "Desktop 1.1.1 rolled out to every tester", detail: null, resolved_at: earlier(6) },
    { id: context.uuid(134, 3), at: earlier(2), level: "warning", title: "Upload rejections at 1.4% (usually under 0.5%)", detail: "Mostly in_future: clocks running ahead on two Windows PCs.", resolved_at: null },
  ];
};
