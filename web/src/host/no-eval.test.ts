import { expect, it } from "vitest";
import "./no-eval.ts";
import { z } from "zod";

it("turns off zod's eval probe through the settings zod reads", () => {
  expect(z.config().jitless).toBe(true);
});
