import { expect, it } from "vitest";
import { z } from "zod";
import { shape, type Check } from "./shape.ts";

// Each pair must answer every value as zod does: the desktop's checks moved off zod and must not turn looser or
// stricter on the way.
const pairs: { label: string; ours: Check<unknown>; zods: Check<unknown>; values: unknown[] }[] = [
  { label: "string", ours: shape.string(), zods: z.string(), values: ["", "a", 1, null, undefined, {}] },
  { label: "boolean", ours: shape.boolean(), zods: z.boolean(), values: [true, false, 0, "true", null] },
  { label: "number", ours: shape.number(), zods: z.number(), values: [0, -1.5, Number.NaN, Infinity, -Infinity, "1", null] },
  { label: "int", ours: shape.int(), zods: z.int(), values: [0, 3, 3.5, 2 ** 53, -(2 ** 53 - 1), Number.NaN, "3"] },
  { label: "int in a range", ours: shape.int().min(100).max(599), zods: z.int().min(100).max(599), values: [99, 100, 599, 600, 200.5] },
  { label: "int at least 0", ours: shape.int().min(0), zods: z.int().min(0), values: [-1, 0, 7] },
  { label: "enum", ours: shape.enum(["a", "b"]), zods: z.enum(["a", "b"]), values: ["a", "b", "c", "", null, 1] },
  { label: "literal", ours: shape.literal("x"), zods: z.literal("x"), values: ["x", "y", null] },
  { label: "null", ours: shape.null(), zods: z.null(), values: [null, undefined, 0, ""] },
  { label: "unknown", ours: shape.unknown(), zods: z.unknown(), values: [undefined, null, 1, { a: 1 }] },
  { label: "instance", ours: shape.instanceof(ArrayBuffer), zods: z.instanceof(ArrayBuffer), values: [new ArrayBuffer(2), new Uint8Array(2), {}] },
  { label: "nullable", ours: shape.string().nullable(), zods: z.string().nullable(), values: ["a", null, undefined, 1] },
  { label: "optional", ours: shape.string().optional(), zods: z.string().optional(), values: ["a", undefined, null] },
  { label: "nullable and optional", ours: shape.string().nullable().optional(), zods: z.string().nullable().optional(), values: ["a", null, undefined, 1] },
  { label: "array", ours: shape.array(shape.string()), zods: z.array(z.string()), values: [[], ["a", "b"], ["a", 1], "ab", { 0: "a" }, null] },
  {
    label: "tuple",
    ours: shape.tuple([shape.unknown(), shape.boolean()]),
    zods: z.tuple([z.unknown(), z.boolean()]),
    values: [[1, true], [null, false], [1], [1, true, 2], [1, "true"], "x", {}],
  },
  {
    label: "object",
    ours: shape.object({ a: shape.string(), b: shape.number().nullable().optional(), c: shape.unknown() }),
    zods: z.object({ a: z.string(), b: z.number().nullable().optional(), c: z.unknown() }),
    values: [{ a: "x" }, { a: "x", b: 1, c: [1] }, { a: "x", b: null, extra: true }, { a: "x", b: undefined }, { b: 1 }, [], null, "x"],
  },
  {
    label: "strict object",
    ours: shape.strictObject({ a: shape.string(), b: shape.boolean().optional() }),
    zods: z.strictObject({ a: z.string(), b: z.boolean().optional() }),
    values: [{ a: "x" }, { a: "x", b: true }, { a: "x", extra: 1 }, { a: 1 }, {}, null],
  },
  {
    label: "union told apart by a key",
    ours: shape.union([
      shape.strictObject({ kind: shape.literal("one"), text: shape.string() }),
      shape.strictObject({ kind: shape.literal("two"), parts: shape.array(shape.int()) }),
    ]),
    zods: z.discriminatedUnion("kind", [
      z.strictObject({ kind: z.literal("one"), text: z.string() }),
      z.strictObject({ kind: z.literal("two"), parts: z.array(z.int()) }),
    ]),
    values: [{ kind: "one", text: "t" }, { kind: "two", parts: [1, 2] }, { kind: "two", text: "t" }, { kind: "three" }, { kind: "one", text: "t", more: 1 }, null, []],
  },
];

it.each(pairs)("checks like zod: $label", ({ ours, zods, values }) => {
  for (const value of values) {
    const expected = zods.safeParse(value);
    const found = ours.safeParse(value);
    expect({ value, success: found.success }).toEqual({ value, success: expected.success });
    if (expected.success) expect(found.data).toStrictEqual(expected.data);
  }
});

it("hands on a copy without the keys an object does not name, and throws from parse on a value that does not fit", () => {
  const input = { a: "x", extra: { deep: true } };
  const checked = shape.object({ a: shape.string() }).parse(input);
  expect(checked).toStrictEqual({ a: "x" });
  expect(checked).not.toBe(input);
  expect(() => shape.object({ a: shape.string() }).parse({ a: 1 })).toThrow(TypeError);
});
