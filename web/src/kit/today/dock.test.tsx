// @vitest-environment jsdom
import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from "@tanstack/react-router";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { VoiceLog } from "../../client/schemas/logs.ts";
import type { Block } from "../../client/schemas/timeline.ts";
import { useTimeZone } from "../../core/context.tsx";
import { useDay } from "../../core/day-data.ts";
import { dayOf } from "../../lib/time.ts";
import { createLogsService } from "../../services/logs/logs-service.ts";
import { useTodayQueue } from "../../services/today/queue-hook.ts";
import type { CoreStack } from "../../testing/core-stack.ts";
import { at, block, moment, person, switches, v7, voiceLog } from "../../testing/fixtures/records.ts";
import { mountWithCore, typeInto, unmountWithCore } from "../../testing/mounted.tsx";
import { QuestionDock } from "./dock.tsx";
import { until, untilFound } from "../../testing/until.ts";

afterEach(() => {
  unmountWithCore();
  vi.useRealTimers();
});

function Harness() {
  const zone = useTimeZone();
  const day = useDay(dayOf(Date.now(), zone), zone);
  const queue = useTodayQueue({ view: day.view, today: true, closedToday: false });
  return <QuestionDock queue={queue} />;
}

function Routed() {
  const router = createRouter({ routeTree: createRootRoute({ component: Harness }), history: createMemoryHistory({ initialEntries: ["/"] }) });
  return <RouterProvider router={router} />;
}

/** A dock on a desktop that offers no permission unless asked to (it would queue behind the first answer). */
async function mount(blocks: Record<string, unknown>[], logs: Record<string, unknown>[] = [], script: (stack: CoreStack) => void = () => {}, options: { clock?: string; platform?: Record<string, unknown>; offers?: boolean } = {}) {
  vi.useFakeTimers({ toFake: ["Date"], now: Date.parse(at(options.clock ?? "12:00")) });
  const platform = { ...(options.offers ? {} : { launchAtLogin: undefined }), ...options.platform };
  return mountWithCore(<Routed />, { now: () => Date.now(), logs: createLogsService, platform }, (stack) => {
    for (const entry of blocks) stack.service.account().blocks.set(String(entry.id).toLowerCase(), entry as Block);
    stack.service.on("pendingVoiceLogs", () => ({ json: { voice_logs: logs as VoiceLog[] } }));
    script(stack);
  });
}

const text = () => document.body.textContent ?? "";
const button = (label: string) => [...document.querySelectorAll("button")].find((entry) => entry.textContent === label) as HTMLButtonElement | undefined;
const toasts = (stack: CoreStack) => stack.core.toasts.getState().toasts.map((toast) => toast.text);
/** Presses a toast's action as the toast region does: the action runs and the toast goes. */
function pressToast(stack: CoreStack, text: RegExp, label: string) {
  const toast = stack.core.toasts.getState().toasts.find((entry) => text.test(entry.text))!;
  toast.actions.find((action) => action.label === label)!.onSelect();
  stack.core.toasts.dismiss(toast.id);
}

describe("the question dock", () => {
  it("keeps a gap as focus, says so with an undo, and moves to the next card", async () => {
    const stack = await mount([
      block({ id: v7(1), type: "untracked", title: "Figma", start_at: at("09:00"), end_at: at("09:30"), locked_fields: ["end_at"] }),
      block({ id: v7(2), type: "untracked", title: null, start_at: at("10:00"), end_at: at("10:30"), locked_fields: ["end_at"] }),
    ]);
    await until(() => expect(text()).toContain("Figma was open."));
    expect(text()).toContain("1 more");
    await act(async () => button("Keep as focus")!.click());
    await until(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect((stack.service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual({ type: "focus", project_id: null, title: "Figma" });
    await until(() => expect(toasts(stack)[0]).toMatch(/ is now focus\.$/));
    // The answered block is in ink: it is marked on the timeline.
    expect(stack.core.view.getState().highlight?.ids).toEqual([v7(1)]);
    await until(() => expect(text()).toContain("Your devices were active."));
    expect(stack.core.toasts.getState().toasts[0]!.actions.map((action) => action.label)).toEqual(["Undo"]);
  });

  it("answers a gap as a block edit: with an operation id, undone by a quiet delete", async () => {
    const stack = await mount([block({ id: v7(1), type: "untracked", title: "Figma", start_at: at("09:00"), end_at: at("09:30"), locked_fields: ["end_at"], change_seq: "0" })]);
    await act(async () => (await untilFound(() => button("Keep as focus"))).click());
    await until(() => expect(toasts(stack)[0]).toMatch(/is now focus\./));
    expect(stack.service.requestsOf("patchBlock")[0]!.opId).toBeTruthy();
    await until(() => expect(button("Keep as focus")).toBeUndefined());
    await act(async () => pressToast(stack, /is now focus/, "Undo"));
    await until(() => expect(toasts(stack)).toContain("Undone."));
    const removal = stack.service.requestsOf("deleteBlock");
    expect(removal).toHaveLength(1);
    expect(removal[0]!.opId).toBeTruthy();
    expect(toasts(stack)).not.toContain("Deleted");
  });

  it.each([
    ["kept for later when the service can't be reached", { drop: true }, "Kept here until you’re back online. Keep QUV open until then.", false],
    ["taken back when the service refuses it", { status: 409, json: { error: "version_conflict", message: "changed" } }, "This block changed on another device. Here's the latest.", true],
  ] as const)("answers a gap %s", async (_name, refusal, said, cardStays) => {
    const gapBlock = block({ id: v7(1), type: "untracked", title: null, start_at: at("09:00"), end_at: at("09:30"), locked_fields: ["end_at"] });
    const stack = await mount([gapBlock], [], ({ service }) => void service.answer("patchBlock", refusal, refusal, refusal));
    await act(async () => (await untilFound(() => button("Keep as focus"))).click());
    await until(() => expect(toasts(stack)).toContain(said));
    expect(toasts(stack).some((entry) => entry.includes("is now focus"))).toBe(false);
    await until(() => expect(button("Keep as focus") !== undefined).toBe(cardStays));
    if (cardStays) expect(stack.core.timeline.getState().rows.blocks.get(v7(1))!.type).toBe("untracked");
  });

  it("looks through the waiting cards with a sideways wheel, without answering", async () => {
    const stack = await mount([
      block({ id: v7(1), type: "untracked", title: "Figma", start_at: at("09:00"), end_at: at("09:30"), locked_fields: ["end_at"] }),
      block({ id: v7(2), type: "untracked", title: null, start_at: at("10:00"), end_at: at("10:30"), locked_fields: ["end_at"] }),
    ]);
    await until(() => expect(text()).toContain("Figma was open."));
    const dock = document.querySelector<HTMLElement>('[aria-label="QUV needs you"]')!;
    await act(async () => void dock.dispatchEvent(new WheelEvent("wheel", { deltaX: 90, bubbles: true })));
    await until(() => expect(text()).toContain("Your devices were active."));
    expect(text()).not.toContain("1 more");
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(0);
  });

  it.each([
    ["tells the user the day is up to date after the last card", false, /is now focus\. That's everything\. Your day is up to date\.$/, false],
    ["does not when the first answer lets the permission offer in", true, /is now focus\.$/, true],
  ])("%s", async (_name, offers, said, offered) => {
    const stack = await mount([block({ id: v7(1), type: "untracked", title: null, start_at: at("09:00"), end_at: at("09:30"), locked_fields: ["end_at"] })], [], () => {}, { offers });
    await act(async () => (await untilFound(() => button("Keep as focus"))).click());
    await until(() => expect(toasts(stack)[0]).toMatch(said));
    await until(() => expect(text().includes("Start QUV with your computer?")).toBe(offered));
  });

  it("answers a mismatch with something else picked from recent titles, as a new block over the span", async () => {
    const stack = await mount(
      [
        block({ id: v7(3), title: "Design review", start_at: at("07:00"), end_at: at("08:00") }),
        block({ id: v7(1), title: "Report", start_at: at("09:00"), end_at: at("11:00") }),
      ],
      [],
      ({ service }) => {
        service.account().layers.set(
          v7(501),
          { id: v7(501), block_id: v7(1), device_id: v7(900), lane: "laptop", start_at: at("09:10"), end_at: at("09:40"), app: "YouTube", domain: null, title_keywords: [], category: null, relation: "distracting", reason: "mismatch", version: 1, change_seq: "5", deleted_at: null } as never,
        );
      },
    );
    await until(() => expect(text()).toContain("Laptop showed YouTube during Report."));
    await act(async () => button("Something else")!.click());
    const choice = await untilFound(() => [...document.querySelectorAll<HTMLButtonElement>(".what-sheet__choice")].find((entry) => entry.textContent?.includes("Design review")));
    expect([...document.querySelectorAll(".what-sheet__choice")].map((entry) => entry.textContent)).toEqual(["Design review"]);
    await act(async () => choice.click());
    await until(() => expect(stack.service.requestsOf("createBlock")).toHaveLength(1));
    expect(stack.service.requestsOf("createBlock")[0]!.body).toMatchObject({ title: "Design review", type: "focus", start_at: at("09:10"), end_at: at("09:40") });
  });

  it.each([
    {
      name: "moves last night's sleep a step earlier in its sheet",
      blocks: [block({ id: v7(1), type: "sleep", status: "suggested", title: null, start_at: at("01:00"), end_at: at("07:00") })],
      logs: [],
      opens: "Adjust",
      sheet: "Last night",
      change: async () => {
        await act(async () => document.querySelector<HTMLElement>('[aria-label="Fell asleep"]')!.querySelector("button")!.click());
        await until(() => expect(text()).toContain("6 hours 15 minutes of sleep"));
      },
      submit: "Save",
      request: "confirmSleep" as const,
      sent: { block_id: v7(1), start_at: at("00:45"), end_at: at("07:00") },
    },
    {
      name: "picks when a log's stretch started on the time wheel",
      blocks: [],
      logs: [voiceLog({ id: v7(601), status: "needs_answer", asks_time: true, question: "When did you start?", recorded_at: at("11:00") })],
      opens: "Add a time",
      sheet: "When did you start?",
      change: async () => {
        // The wheel starts on the last time, when the log was said; a step up is 15 minutes before it.
        const wheel = document.querySelector<HTMLElement>('[role="listbox"][aria-label="Pick a time"]')!;
        const options = () => [...wheel.querySelectorAll('[role="option"]')].map((option) => option.getAttribute("aria-selected"));
        await until(() => expect(options().lastIndexOf("true")).toBe(options().length - 1));
        await act(async () => void wheel.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowUp", bubbles: true })));
        await until(() => expect(options().lastIndexOf("true")).toBe(options().length - 2));
      },
      submit: "Add it",
      request: "answerLogTime" as const,
      sent: { start_at: at("10:45") },
    },
  ])("$name, the sheet loading when it first opens", async ({ blocks, logs, opens, sheet, change, submit, request, sent }) => {
    const stack = await mount(blocks, logs);
    await act(async () => (await untilFound(() => button(opens))).click());
    await untilFound(() => [...document.querySelectorAll('[role="dialog"]')].find((dialog) => dialog.textContent?.includes(sheet)));
    await change();
    await act(async () => button(submit)!.click());
    await until(() => expect(stack.service.requestsOf(request)).toHaveLength(1));
    expect(stack.service.requestsOf(request)[0]!.body).toMatchObject(sent);
  });

  it("answers a log's question in words, as a new log that answers it", async () => {
    const stack = await mount([], [voiceLog({ id: v7(601), status: "needs_answer", question: "Which project?", choices: ["Launch", "Hiring"] })]);
    await until(() => expect(text()).toContain("Which project?"));
    expect(button("Launch")).toBeDefined();
    await act(async () => button("Say or type it")!.click());
    await typeInto(document.querySelector<HTMLInputElement>('input[aria-label="Say or type it"]')!, "the offsite");
    await act(async () => button("Send")!.click());
    await until(() => expect(stack.service.requestsOf("createTypedLog")).toHaveLength(1));
    expect(stack.service.requestsOf("createTypedLog")[0]!.body).toMatchObject({ text: "the offsite", answers_log_id: v7(601) });
  });

  it("drops Try again from a log the service refuses to retry", async () => {
    const stack = await mount([], [voiceLog({ id: v7(601), status: "needs_retry", error: "transcription_failed" })], ({ service }) => {
      service.answer("retryVoiceLog", { status: 409, json: { error: "cannot_retry", message: "no" } });
    });
    await act(async () => (await untilFound(() => button("Try again"))).click());
    await until(() => expect(button("Try again")).toBeUndefined());
    expect(button("Type it")).toBeDefined();
    expect(stack.service.requestsOf("retryVoiceLog")).toHaveLength(1);
  });
});

const ASHA = v7(801);
const RAVI = v7(802);
const EVENT = v7(950);
function withPeople({ service }: CoreStack) {
  service.account().catalogue.set(
    "people",
    new Map([
      [ASHA, person({ id: ASHA, name: "Asha Rao" }) as never],
      [RAVI, person({ id: RAVI, name: "Ravi" }) as never],
    ]),
  );
}
const callBlock = (fields: Record<string, unknown> = {}) =>
  block({ id: v7(1), type: "meeting", title: "Call", start_at: at("10:00"), end_at: at("10:05"), call: { event_id: EVENT, state: "open" }, change_seq: "0", ...fields });
const bodyOf = (stack: CoreStack, name: Parameters<CoreStack["service"]["requestsOf"]>[0]) => stack.service.requestsOf(name).map((request) => request.body);

describe("the call card", () => {
  const answered = (stack: CoreStack) => {
    stack.service.on("answerCall", () => ({ json: {} }));
    stack.service.on("unanswerCall", () => ({ json: {} }));
  };

  it("answers with QUV's guess and says why it guessed; Undo takes the answer back", async () => {
    const stack = await mount([callBlock()], [], (made) => {
      withPeople(made);
      answered(made);
      made.service.answer("likelyPeople", { json: { people: [{ person_id: ASHA, reason: "calendar", title: "Standup" }] } });
    });
    await until(() => expect(text()).toMatch(/[AP]M\. On your calendar: Standup\./));
    expect(text()).toContain("5-minute call");
    await act(async () => button("Asha Rao, QUV's guess")!.click());
    await until(() => expect(bodyOf(stack, "answerCall")).toEqual([{ person_ids: [ASHA] }]));
    await until(() => expect(toasts(stack)[0]).toBe("Call with Asha Rao, 5 min. That's everything. Your day is up to date."));
    await act(async () => pressToast(stack, /^Call with/, "Undo"));
    await until(() => expect(toasts(stack)).toContain("Undone."));
    expect(stack.service.requestsOf("unanswerCall")).toHaveLength(1);
  });

  it("skips a call whose person was already picked, and its undo picks them again", async () => {
    const stack = await mount([callBlock({ people_ids: [RAVI] })], [], (made) => {
      withPeople(made);
      answered(made);
      made.service.answer("likelyPeople", { json: { people: [] } });
    });
    await until(() => expect(button("Ravi")).toBeDefined());
    // Nobody new is asked for: the card keeps its length as its title.
    expect(text()).toContain("5-minute call");
    await act(async () => button("Ravi")!.click());
    expect(stack.service.requestsOf("answerCall")).toHaveLength(0);
    await act(async () => button("Skip")!.click());
    await until(() => expect(toasts(stack)[0]).toMatch(/^Call with Ravi, 5 min\. Done\./));
    await act(async () => pressToast(stack, /^Call with Ravi/, "Undo"));
    await until(() => expect(bodyOf(stack, "answerCall")).toEqual([{ skip: true }, { person_ids: [RAVI] }]));
    expect(stack.service.requestsOf("unanswerCall")).toHaveLength(1);
  });

  it("adds someone new from the who sheet before answering with them", async () => {
    const stack = await mount([callBlock()], [], (made) => {
      withPeople(made);
      answered(made);
      made.service.answer("likelyPeople", { json: { people: [] } });
    });
    await until(() => expect(text()).toContain("Who was it with, and what about?"));
    await act(async () => button("Someone else")!.click());
    const field = await untilFound(() => document.querySelector<HTMLInputElement>('input[aria-label="Find or add a name"]'));
    expect(text()).toMatch(/[AP]M\. Android tells QUV a call happened, not who\./);
    await typeInto(field, "ravi");
    expect(button("Add “ravi”")!.disabled).toBe(true);
    await typeInto(field, "  Meera   Iyer ");
    expect(text()).toContain("No one with that name yet.");
    await act(async () => button("Add “Meera Iyer”")!.click());
    await until(() => expect(bodyOf(stack, "answerCall")).toHaveLength(1));
    expect(bodyOf(stack, "createPerson")).toEqual([expect.objectContaining({ name: "Meera Iyer" })]);
    const made = [...stack.service.account().catalogue.get("people")!.values()].find((row) => row.name === "Meera Iyer")!;
    expect(bodyOf(stack, "answerCall")).toEqual([{ person_ids: [made.id] }]);
    expect(toasts(stack)).toContain("Meera Iyer is in your people now.");
  });

  it("keeps what the call was about as a log about it, and keeps the card when an answer fails", async () => {
    const stack = await mount([callBlock()], [], (made) => {
      withPeople(made);
      made.service.answer("likelyPeople", { json: { people: [] } });
      made.service.answer("answerCall", { status: 503, json: { error: "unavailable", message: "down" } });
    });
    await act(async () => (await untilFound(() => button("Skip"))).click());
    await until(() => expect(toasts(stack)).toContain("That didn't save. Check your connection and try again."));
    await act(async () => button("Type")!.click());
    await typeInto(document.querySelector<HTMLInputElement>('input[aria-label="What was the call about?"]')!, "the venue for Saturday");
    await act(async () => button("Save")!.click());
    await until(() => expect(stack.service.requestsOf("createTypedLog")).toHaveLength(1));
    expect(stack.service.requestsOf("createTypedLog")[0]!.body).toMatchObject({ text: "the venue for Saturday", about_call: EVENT });
  });
});

describe("the group and count cards", () => {
  const suggested = (made: CoreStack) => {
    withPeople(made);
    made.service.answer("groupSuggestions", { json: { suggestions: [{ key: `${ASHA},${RAVI}`, person_ids: [ASHA, RAVI], weeks: 5, of: 6, title: "", name: "Family" }] } });
  };

  it("makes the suggested group", async () => {
    const stack = await mount([], [], suggested);
    await until(() => expect(text()).toContain("Asha and Ravi meet most weeks. Call them a group?"));
    await act(async () => button("Call them Family")!.click());
    await until(() => expect(bodyOf(stack, "createGroup")).toEqual([expect.objectContaining({ name: "Family", person_ids: [ASHA, RAVI], suggestion_key: `${ASHA},${RAVI}` })]));
    await until(() => expect(toasts(stack)[0]).toBe("Family: Asha and Ravi. Only you see it. That's everything. Your day is up to date."));
    await until(() => expect(button("Call them Family")).toBeUndefined());
  });

  it("sends No, thanks only once its toast leaves unused, and Undo brings the card back", async () => {
    const stack = await mount([], [], (made) => {
      suggested(made);
      made.service.on("dismissGroupSuggestion", () => ({ status: 204 }));
    });
    await act(async () => (await untilFound(() => button("No, thanks"))).click());
    await until(() => expect(button("No, thanks")).toBeUndefined());
    await act(async () => pressToast(stack, /^QUV won’t suggest them again\./, "Undo"));
    await until(() => expect(button("No, thanks")).toBeDefined());
    await act(async () => button("No, thanks")!.click());
    const toast = await untilFound(() => stack.core.toasts.getState().toasts.find((entry) => entry.text.startsWith("QUV won’t suggest")));
    expect(stack.service.requestsOf("dismissGroupSuggestion")).toHaveLength(0);
    await act(async () => stack.core.toasts.dismiss(toast.id));
    await until(() => expect(bodyOf(stack, "dismissGroupSuggestion")).toEqual([{ key: `${ASHA},${RAVI}` }]));
  });

  it("keeps the evening count in pencil, and Undo takes it back", async () => {
    const history = [1, 2, 2, 6].map((amount, index) =>
      moment({ id: v7(900 + index), kind: "count", item: "caffeine", amount, text: null, at: new Date(Date.parse(at("08:00")) - (index + 1) * 86_400_000).toISOString() }),
    );
    const stack = await mount(
      [],
      [],
      ({ service }) => {
        service.account().switches = switches({ count: { caffeine: true, smoke: false, chew: false, alcohol: false, water: false } });
        for (const entry of history) service.account().moments.set(entry.id, entry as never);
      },
      // 9 PM in the account's zone.
      { clock: "15:30" },
    );
    await until(() => expect(text()).toContain("Any chai or coffee today?"));
    expect(text()).toContain("Counted on 4 of the last 7 days; none yet today. A day stays blank unless you say.");
    expect([...document.querySelectorAll(".dock__answers button")].map((entry) => entry.textContent)).toEqual(["2", "None", "1", "3 or more"]);
    await act(async () => button("2")!.click());
    await until(() => expect(bodyOf(stack, "createMoment")).toEqual([expect.objectContaining({ kind: "count", item: "chai", amount: 2, status: "suggested" })]));
    await until(() => expect(toasts(stack)[0]).toBe("2 today, kept in pencil for chai or coffee. That's everything. Your day is up to date."));
    await until(() => expect(button("3 or more")).toBeUndefined());
    await act(async () => pressToast(stack, /kept in pencil/, "Undo"));
    await until(() => expect(stack.service.requestsOf("deleteMoment")).toHaveLength(1));
    await until(() => expect(button("3 or more")).toBeDefined());
  });
});

describe("answering in other ways", () => {
  it("offers QUV's second guess for a gap and answers with it at once", async () => {
    const stack = await mount([block({ id: v7(1), type: "untracked", title: null, start_at: at("09:00"), end_at: at("09:30"), locked_fields: ["end_at"] })], [], ({ service }) => {
      service.answer("likely", { json: { part: "type", items: [{ id: "project", why: "", count: 3, guess: true }, { id: "youtube", why: "", count: 2, guess: true }] } });
    });
    await act(async () => (await untilFound(() => button("YouTube"))).click());
    expect(button("Something else")).toBeUndefined();
    expect(stack.service.requestsOf("likely")[0]!.query).toMatchObject({ part: "type", at: at("09:00") });
    await until(() => expect(bodyOf(stack, "patchBlock")).toEqual([expect.objectContaining({ changes: { title: "YouTube", type: "personal", project_id: null } })]));
  });

  it("answers a question by voice, as a log that answers it", async () => {
    const recorder = { permission: async () => "granted", start: vi.fn(async () => {}), stop: vi.fn(async () => ({ audio: { kind: "blob", blob: new Blob(["RIFF"]), mime: "audio/wav" }, startedAt: 0, durationMs: 2000 })), cancel: async () => {}, active: false };
    const stack = await mount([], [voiceLog({ id: v7(601), status: "needs_answer", question: "Which project?", choices: ["Launch", "Hiring"] })], () => {}, { platform: { recorder } });
    // jsdom's forms cannot carry audio; what the logs service is asked to send is what counts here.
    const sendVoice = vi.spyOn(stack.core.logs, "sendVoice").mockResolvedValue({ kind: "queued" });
    await act(async () => (await untilFound(() => button("Say or type it"))).click());
    const mic = () => document.querySelector<HTMLButtonElement>("button.mic")!;
    expect(mic().getAttribute("aria-label")).toBe("Answer by voice");
    await act(async () => mic().click());
    await until(() => expect(mic().getAttribute("aria-label")).toBe("Listening… tap to send"));
    await act(async () => mic().click());
    await until(() => expect(sendVoice).toHaveBeenCalledWith(expect.anything(), expect.objectContaining({ answers: v7(601) })));
    await until(() => expect(text()).not.toContain("Which project?"));
  });
});
