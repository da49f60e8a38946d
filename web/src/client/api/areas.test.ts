// The index of methods by area against the table, and the loading of an area's descriptions on first call.
import { describe, expect, it, vi } from "vitest";
import { AREA_LOADERS, AREA_METHOD_NAMES } from "./areas.ts";
import { get } from "./define.ts";
import { areaSource, makeLazyMethods, type SharedPieces } from "./methods.ts";
import { API_AREAS, type ApiArea } from "./table.ts";

describe("the index of methods by area", () => {
  it.each(Object.keys(API_AREAS) as ApiArea[])("%s lists and loads exactly the table's methods", async (area) => {
    const names = Object.keys(API_AREAS[area]);
    expect([...AREA_METHOD_NAMES[area]].sort()).toEqual([...names].sort());
    const loaded = await AREA_LOADERS[area]();
    expect(Object.keys(loaded).sort()).toEqual([...names].sort());
    for (const name of names) expect(loaded[name]).toBe((API_AREAS[area] as Record<string, unknown>)[name]);
  });
});

describe("methods loaded by area", () => {
  const table = { ping: get("/v1/ping", { answers: { 200: null } }), pong: get("/v1/pong", { answers: { 200: null } }) };
  const shared = (): SharedPieces & { paths: string[] } => {
    const paths: string[] = [];
    return {
      paths,
      send: async (call) => {
        paths.push(call.path);
        return new Response(null, { status: 200 });
      },
      read: async () => undefined,
    };
  };

  it("loads an area once, on the first call of one of its methods, and never an area nobody calls", async () => {
    const first = vi.fn(async () => table);
    const other = vi.fn(async () => table);
    const pieces = shared();
    const methods = makeLazyMethods({ first: ["ping"], other: ["pong"] }, areaSource({ first, other }), pieces);
    expect(first).not.toHaveBeenCalled();
    await Promise.all([methods.ping!(), methods.ping!()]);
    await methods.ping!();
    expect(first).toHaveBeenCalledTimes(1);
    expect(other).not.toHaveBeenCalled();
    expect(pieces.paths).toEqual(["/v1/ping", "/v1/ping", "/v1/ping"]);
  });

  it("sends at once, without waiting for a load, once the area is at hand", async () => {
    const load = vi.fn(async () => table);
    const areas = areaSource({ only: load });
    areas.hold("only", table);
    const pieces = shared();
    const methods = makeLazyMethods({ only: ["ping"] }, areas, pieces);
    const sent = methods.ping!();
    // The request is built and handed to the send before the caller's next step.
    expect(pieces.paths).toEqual(["/v1/ping"]);
    await sent;
    expect(load).not.toHaveBeenCalled();
  });

  it("sends nothing when its area cannot be loaded, and loads it again on the next call", async () => {
    const load = vi.fn<() => Promise<typeof table>>().mockRejectedValueOnce(new Error("chunk missing")).mockResolvedValue(table);
    const pieces = shared();
    const methods = makeLazyMethods({ only: ["ping"] }, areaSource({ only: load }), pieces);
    await expect(methods.ping!()).rejects.toThrow("chunk missing");
    expect(pieces.paths).toEqual([]);
    await methods.ping!();
    expect(load).toHaveBeenCalledTimes(2);
    expect(pieces.paths).toEqual(["/v1/ping"]);
  });

  it("names a method its area's descriptions lack", async () => {
    const methods = makeLazyMethods({ only: ["gone"] }, areaSource({ only: async () => table }), shared());
    await expect(methods.gone!()).rejects.toThrow("the only methods have no gone");
  });
});
