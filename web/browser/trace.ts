// A Chromium trace of what a page does, through the DevTools protocol, for the page's benchmarks to read with
// tools/trace-cost.ts.
import type { CDPSession } from "playwright-core";
import type { TraceEvent } from "../tools/trace-cost.ts";

/** The tasks of every thread, V8's compiles (lazy ones too) and its script runs. */
const CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "v8.execute", "disabled-by-default-v8.compile", "toplevel", "__metadata"];

/** Every event of every process while `act` runs. */
export async function traced(cdp: CDPSession, act: () => Promise<void>): Promise<TraceEvent[]> {
  const events: TraceEvent[] = [];
  const collect = ({ value }: { value: object[] }) => events.push(...(value as unknown as TraceEvent[]));
  cdp.on("Tracing.dataCollected", collect);
  try {
    const complete = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
    await cdp.send("Tracing.start", { categories: CATEGORIES.join(","), transferMode: "ReportEvents" });
    await act();
    await cdp.send("Tracing.end");
    await complete;
  } finally {
    cdp.off("Tracing.dataCollected", collect);
  }
  return events;
}
