import { afterEach, describe, expect, it } from "vitest";
import type { PlanItem } from "../client/schemas/timeline.ts";
import { registerServices } from "../core/services.ts";
import { answerLogWithItsId, createCoreStack, type CoreStack } from "../testing/core-stack.ts";
import { planItem } from "../testing/fixtures/records.ts";
import { createLogsService } from "./logs/logs-service.ts";
import { createPlansService } from "./plans/plans-service.ts";
import { gate } from "../testing/gate.ts";

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the core with services its build loads on first use", () => {
  let stack: CoreStack | null = null;
  afterEach(() => {
    stack?.dispose();
    stack = null;
    registerServices({ logs: null, plans: null });
  });

  it("sends a log typed before the logs arrived once they have, and loads both services when asked", async () => {
    const logs = gate<typeof createLogsService>();
    const plans = gate<typeof createPlansService>();
    registerServices({ logs: logs.loads, plans: plans.loads });
    stack = createCoreStack();
    const { core, service } = stack;
    service.on("createTypedLog", answerLogWithItsId({ input: "typed" }));
    const typed = core.logs.sendTyped("back from lunch");
    const loading = core.loadServices();
    expect(plans.loads).toHaveBeenCalledTimes(1);
    await settled();
    expect(service.requestsOf("createTypedLog")).toEqual([]);
    logs.arrive(createLogsService);
    plans.fail(new TypeError("Importing a module script failed."));
    expect((await typed).kind).toBe("sent");
    expect(service.requestsOf("createTypedLog")[0]!.body).toMatchObject({ text: "back from lunch" });
    await expect(loading).resolves.toBeUndefined();
    // The failed load is not kept: the next use loads the plans afresh.
    const item = planItem({ title: "Standup" }) as PlanItem;
    const renamed = core.plans.rename(item, "Standup");
    expect(plans.loads).toHaveBeenCalledTimes(2);
    plans.arrive(createPlansService);
    await expect(renamed).resolves.toBeUndefined();
  });
});
