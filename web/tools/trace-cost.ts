// Reads a Chromium trace (CDP Tracing, the v8 and devtools.timeline categories) for what the page's script cost the
// renderer: CPU spent parsing and compiling it, CPU spent evaluating its modules, and the main thread's task time.
// V8's events nest (a lazy compile inside a module's evaluation, a function's parse inside its compile), so a sum of
// every matching event counts the same CPU two or three times: here a compile counts only when no compile encloses
// it on its thread, and an evaluation counts without the compiles inside it. Times are the events' thread time
// (`tdur`, CPU) where the trace has it, else their wall time.

/** One trace event as CDP's Tracing.dataCollected hands it over. */
export interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  tdur?: number;
  args?: Record<string, unknown>;
}

/** Parsing and compiling, on the main thread or a background one (streamed module scripts parse off the main thread). */
const COMPILE = new Set([
  "v8.compile",
  "v8.compileModule",
  "V8.CompileCode",
  "V8.CompileCodeBackground",
  "V8.CompileIgnition",
  "V8.ParseFunction",
  "V8.ParseProgram",
  "V8.PreParse",
  "V8.ScriptCompiler",
  "v8.parseOnBackground",
  "v8.parseOnBackgroundParsing",
  "BackgroundCompileTask::Run",
]);
/** Running a script's or a module's top level. */
const EVALUATE = new Set(["v8.evaluateModule", "v8.run"]);
/**
 * A classic script's evaluation. The page is all modules; classic scripts are what the test put in the page before
 * it (the fake desktop), so everything inside one is left out.
 */
const CLASSIC = "EvaluateScript";
/** A task of a thread's loop: its duration is the thread's busy time. */
const TASK = "RunTask";

export interface ScriptCost {
  /** CPU parsing and compiling the page's script, in milliseconds (every thread of the page's renderer). */
  compileMs: number;
  /** CPU evaluating the page's modules, without the compiling inside, in milliseconds. */
  evaluateMs: number;
  /** The renderer main thread's task time, in milliseconds. */
  mainThreadMs: number;
}

interface Span {
  event: TraceEvent;
  start: number;
  end: number;
  cpu: number;
}

const cpuOf = (event: TraceEvent) => (event.tdur ?? event.dur ?? 0) / 1000;

/** The renderer process that compiled a module from `origin`: the page's (the browser runs pages of its own too). */
export function pageProcess(events: readonly TraceEvent[], origin: string): number {
  for (const event of events) {
    if (event.name !== "v8.compileModule" && event.name !== "v8.parseOnBackground") continue;
    const data = event.args?.data as { url?: unknown } | undefined;
    if (typeof data?.url === "string" && data.url.startsWith(`${origin}/`)) return event.pid;
  }
  throw new Error(`the trace holds no module from ${origin}`);
}

/** Complete events ("X") and begin/end pairs ("B"/"E") of one process, as spans per thread. */
function spansByThread(events: readonly TraceEvent[], pid: number): Map<number, Span[]> {
  const threads = new Map<number, Span[]>();
  const open = new Map<number, TraceEvent[]>();
  const add = (event: TraceEvent, start: number, end: number, cpu: number) => {
    const spans = threads.get(event.tid) ?? [];
    spans.push({ event, start, end, cpu });
    threads.set(event.tid, spans);
  };
  for (const event of events) {
    if (event.pid !== pid) continue;
    if (event.ph === "X") add(event, event.ts, event.ts + (event.dur ?? 0), cpuOf(event));
    else if (event.ph === "B") open.set(event.tid, [...(open.get(event.tid) ?? []), event]);
    else if (event.ph === "E") {
      const stack = open.get(event.tid) ?? [];
      const begin = stack.pop();
      if (begin) add(begin, begin.ts, event.ts, (event.ts - begin.ts) / 1000);
    }
  }
  // Outer before inner: by start, and the longer first where two start together.
  for (const spans of threads.values()) spans.sort((a, b) => a.start - b.start || b.end - a.end);
  return threads;
}

/** What the page's script cost its renderer process `pid` (`pageProcess`) over one trace. */
export function scriptCost(events: readonly TraceEvent[], pid: number): ScriptCost {
  const cost: ScriptCost = { compileMs: 0, evaluateMs: 0, mainThreadMs: 0 };
  const mainThread = events.find((event) => event.pid === pid && event.ph === "M" && event.name === "thread_name" && (event.args as { name?: string } | undefined)?.name === "CrRendererMain")?.tid;
  for (const [tid, spans] of spansByThread(events, pid)) {
    const stack: Span[] = [];
    // The evaluation that encloses the span being read, whose compiles come off its figure.
    for (const span of spans) {
      while (stack.length > 0 && stack[stack.length - 1]!.end <= span.start) stack.pop();
      const name = span.event.name;
      const inside = (names: ReadonlySet<string> | string) => stack.some((outer) => (typeof names === "string" ? outer.event.name === names : names.has(outer.event.name)));
      if (tid === mainThread && name === TASK && !stack.some((outer) => outer.event.name === TASK)) cost.mainThreadMs += span.cpu;
      if (!inside(CLASSIC)) {
        if (COMPILE.has(name) && !inside(COMPILE)) {
          cost.compileMs += span.cpu;
          if (inside(EVALUATE)) cost.evaluateMs -= span.cpu;
        } else if (EVALUATE.has(name) && !inside(EVALUATE)) {
          cost.evaluateMs += span.cpu;
        }
      }
      stack.push(span);
    }
  }
  return cost;
}

/** The middle value (the mean of the two middle ones for an even count). */
export function median(values: readonly number[]): number {
  if (values.length === 0) throw new Error("no values");
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}
