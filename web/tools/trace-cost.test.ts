import { describe, expect, it } from "vitest";
import { median, pageProcess, scriptCost, type TraceEvent } from "./trace-cost.ts";

const ORIGIN = "http://127.0.0.1:4000";
const PAGE = 7;
const MAIN = 1;
const WORKER = 2;

/** A complete event: start and wall duration in milliseconds, CPU (thread time) in milliseconds. */
const x = (name: string, tid: number, start: number, wall: number, cpu: number, args?: Record<string, unknown>, pid = PAGE): TraceEvent => ({
  name,
  ph: "X",
  pid,
  tid,
  ts: start * 1000,
  dur: wall * 1000,
  tdur: cpu * 1000,
  args,
});
const threadName = (tid: number, name: string, pid = PAGE): TraceEvent => ({ name: "thread_name", ph: "M", pid, tid, ts: 0, args: { name } });
const moduleOf = (file: string) => ({ data: { url: `${ORIGIN}/assets/${file}` } });

// One load: the fake desktop's classic script first, then the page's modules, streamed on a worker and evaluated on
// the main thread, with lazy compiles nested two deep inside the evaluation.
const load: TraceEvent[] = [
  threadName(MAIN, "CrRendererMain"),
  threadName(WORKER, "ThreadPoolForegroundWorker"),
  x("RunTask", MAIN, 0, 60, 50),
  x("EvaluateScript", MAIN, 0, 60, 50),
  x("V8.ParseProgram", MAIN, 5, 40, 40),
  x("v8.parseOnBackground", WORKER, 10, 30, 20, moduleOf("index.js")),
  x("v8.parseOnBackgroundParsing", WORKER, 10, 30, 20),
  x("RunTask", MAIN, 100, 150, 120),
  x("v8.compileModule", MAIN, 100, 2, 2, moduleOf("index.js")),
  x("v8.evaluateModule", MAIN, 110, 130, 100),
  x("V8.CompileCode", MAIN, 120, 35, 30),
  x("V8.ParseFunction", MAIN, 121, 12, 10),
  x("V8.CompileCode", MAIN, 200, 5, 5),
  // Another renderer's work (a page of another origin): none of it is this page's.
  x("v8.compileModule", 9, 0, 500, 500, { data: { url: "http://elsewhere/a.js" } }, 99),
  x("v8.evaluateModule", 9, 0, 500, 500, undefined, 99),
];

describe("what a page's script cost, from its trace", () => {
  it("counts nested compiles once, takes them off the evaluation, and leaves out the classic scripts put before the page", () => {
    expect(scriptCost(load, pageProcess(load, ORIGIN))).toEqual({ compileMs: 20 + 2 + 30 + 5, evaluateMs: 100 - 30 - 5, mainThreadMs: 50 + 120 });
  });

  it("reads begin/end pairs as spans", () => {
    const paired: TraceEvent[] = [
      threadName(MAIN, "CrRendererMain"),
      x("v8.compileModule", MAIN, 0, 1, 1, moduleOf("index.js")),
      { name: "v8.evaluateModule", ph: "B", pid: PAGE, tid: MAIN, ts: 10_000 },
      x("V8.CompileCode", MAIN, 12, 4, 4),
      { name: "v8.evaluateModule", ph: "E", pid: PAGE, tid: MAIN, ts: 30_000 },
    ];
    expect(scriptCost(paired, pageProcess(paired, ORIGIN))).toMatchObject({ compileMs: 5, evaluateMs: 16 });
  });

  it("takes wall time where the trace has no thread time", () => {
    const wallOnly = load.map(({ tdur: _cpu, ...event }) => event);
    expect(scriptCost(wallOnly, PAGE)).toMatchObject({ compileMs: 30 + 2 + 35 + 5, evaluateMs: 130 - 35 - 5 });
  });

  it("finds the page's renderer by the origin of its modules, and says so when the trace holds none", () => {
    expect(pageProcess(load, ORIGIN)).toBe(PAGE);
    expect(() => pageProcess(load, "http://127.0.0.1:5000")).toThrow("no module from http://127.0.0.1:5000");
  });
});

describe("median", () => {
  it.each([
    { values: [5], expected: 5 },
    { values: [9, 1, 5], expected: 5 },
    { values: [4, 1, 3, 2], expected: 2.5 },
  ])("of $values is $expected", ({ values, expected }) => {
    expect(median(values)).toBe(expected);
  });
});
