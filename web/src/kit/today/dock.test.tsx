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
import { at, block, v7, voiceLog } from "../../testing/fixtures/records.ts";
import { mountWithCore, typeInto, unmountWithCore } from "../../testing/mounted.tsx";
import { QuestionDock } from "./dock.tsx";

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

async function mount(blocks: Record<string, unknown>[], logs: Record<string, unknown>[] = [], script: (stack: CoreStack) => void = () => {}) {
  vi.useFakeTimers({ toFake: ["Date"], now: Date.parse(at("12:00")) });
  return mountWithCore(<Routed />, { now: () => Date.now(), logs: createLogsService }, (stack) => {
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
    await vi.waitFor(() => expect(text()).toContain("Figma was open."));
    expect(text()).toContain("1 more");
    await act(async () => button("Keep as focus")!.click());
    await vi.waitFor(() => expect(stack.service.requestsOf("patchBlock")).toHaveLength(1));
    expect((stack.service.requestsOf("patchBlock")[0]!.body as { changes: unknown }).changes).toEqual({ type: "focus", project_id: null, title: "Figma" });
    await vi.waitFor(() => expect(toasts(stack)[0]).toMatch(/ is now focus\.$/));
    // The answered block is in ink: it is marked on the timeline.
    expect(stack.core.view.getState().highlight?.ids).toEqual([v7(1)]);
    await vi.waitFor(() => expect(text()).toContain("Your devices were active."));
    expect(stack.core.toasts.getState().toasts[0]!.actions.map((action) => action.label)).toEqual(["Undo"]);
  });

  it("answers a gap as a block edit: with an operation id, undone by a quiet delete", async () => {
    const stack = await mount([block({ id: v7(1), type: "untracked", title: "Figma", start_at: at("09:00"), end_at: at("09:30"), locked_fields: ["end_at"], change_seq: "0" })]);
    await act(async () => (await vi.waitFor(() => button("Keep as focus")!)).click());
    await vi.waitFor(() => expect(toasts(stack)[0]).toMatch(/is now focus\./));
    expect(stack.service.requestsOf("patchBlock")[0]!.opId).toBeTruthy();
    await vi.waitFor(() => expect(button("Keep as focus")).toBeUndefined());
    await act(async () => pressToast(stack, /is now focus/, "Undo"));
    await vi.waitFor(() => expect(toasts(stack)).toContain("Undone."));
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
    await act(async () => (await vi.waitFor(() => button("Keep as focus")!)).click());
    await vi.waitFor(() => expect(toasts(stack)).toContain(said));
    expect(toasts(stack).some((entry) => entry.includes("is now focus"))).toBe(false);
    await vi.waitFor(() => expect(button("Keep as focus") !== undefined).toBe(cardStays));
    if (cardStays) expect(stack.core.timeline.getState().rows.blocks.get(v7(1))!.type).toBe("untracked");
  });

  it("looks through the waiting cards with a sideways wheel, without answering", async () => {
    const stack = await mount([
      block({ id: v7(1), type: "untracked", title: "Figma", start_at: at("09:00"), end_at: at("09:30"), locked_fields: ["end_at"] }),
      block({ id: v7(2), type: "untracked", title: null, start_at: at("10:00"), end_at: at("10:30"), locked_fields: ["end_at"] }),
    ]);
    await vi.waitFor(() => expect(text()).toContain("Figma was open."));
    const dock = document.querySelector<HTMLElement>('[aria-label="QUV needs you"]')!;
    await act(async () => void dock.dispatchEvent(new WheelEvent("wheel", { deltaX: 90, bubbles: true })));
    await vi.waitFor(() => expect(text()).toContain("Your devices were active."));
    expect(text()).not.toContain("1 more");
    expect(stack.service.requestsOf("patchBlock")).toHaveLength(0);
  });

  it("tells the user the day is up to date after the last card", async () => {
    const stack = await mount([block({ id: v7(1), type: "untracked", title: null, start_at: at("09:00"), end_at: at("09:30"), locked_fields: ["end_at"] })]);
    await act(async () => (await vi.waitFor(() => button("Keep as focus")!)).click());
    await vi.waitFor(() => expect(toasts(stack)[0]).toMatch(/is now focus\. That's everything\. Your day is up to date\.$/));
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
    await vi.waitFor(() => expect(text()).toContain("Laptop showed YouTube during Report."));
    await act(async () => button("Something else")!.click());
    const choice = await vi.waitFor(() => [...document.querySelectorAll<HTMLButtonElement>(".what-sheet__choice")].find((entry) => entry.textContent?.includes("Design review"))!);
    expect([...document.querySelectorAll(".what-sheet__choice")].map((entry) => entry.textContent)).toEqual(["Design review"]);
    await act(async () => choice.click());
    await vi.waitFor(() => expect(stack.service.requestsOf("createBlock")).toHaveLength(1));
    expect(stack.service.requestsOf("createBlock")[0]!.body).toMatchObject({ title: "Design review", type: "focus", start_at: at("09:10"), end_at: at("09:40") });
  });

  it("answers a log's question in words, as a new log that answers it", async () => {
    const stack = await mount([], [voiceLog({ id: v7(601), status: "needs_answer", question: "Which project?", choices: ["Launch", "Hiring"] })]);
    await vi.waitFor(() => expect(text()).toContain("Which project?"));
    expect(button("Launch")).toBeDefined();
    await act(async () => button("Say or type it")!.click());
    await typeInto(document.querySelector<HTMLInputElement>('input[aria-label="Say or type it"]')!, "the offsite");
    await act(async () => button("Send")!.click());
    await vi.waitFor(() => expect(stack.service.requestsOf("createTypedLog")).toHaveLength(1));
    expect(stack.service.requestsOf("createTypedLog")[0]!.body).toMatchObject({ text: "the offsite", answers_log_id: v7(601) });
  });

  it("drops Try again from a log the service refuses to retry", async () => {
    const stack = await mount([], [voiceLog({ id: v7(601), status: "needs_retry", error: "transcription_failed" })], ({ service }) => {
      service.answer("retryVoiceLog", { status: 409, json: { error: "cannot_retry", message: "no" } });
    });
    await act(async () => (await vi.waitFor(() => button("Try again")!)).click());
    await vi.waitFor(() => expect(button("Try again")).toBeUndefined());
    expect(button("Type it")).toBeDefined();
    expect(stack.service.requestsOf("retryVoiceLog")).toHaveLength(1);
  });
});
