import { describe, expect, it } from "vitest";
import type { Place } from "../../client/schemas/catalogue.ts";
import { place } from "../../testing/fixtures/records.ts";
import { placeNamed, wifiQuestion } from "./wifi-places.ts";

const office = place({ name: "Office", wifi_names: ["Office-5G"] }) as Place;
const oldHome = place({ id: "00000000-0000-4000-8000-000000001602", name: "Home", wifi_names: ["HomeNet"], archived: true }) as Place;
const on = (name: string | null, access: "granted" | "prompt" | "denied" | "unavailable" = "granted") => ({ name, access, os: "windows" as const });

describe("the Wi-Fi question", () => {
  it.each([
    ["a network no place has is asked about", on("Cafe Wifi"), "Cafe Wifi"],
    ["a place's network is not, whatever its case", on("office-5g "), null],
    ["a network answered as not a place is not", on("Guest"), null],
    ["an archived place's network is asked about again", on("HomeNet"), "HomeNet"],
    ["nothing while the network cannot be read", on("Cafe Wifi", "prompt"), null],
    ["nothing off Wi-Fi", on(null), null],
    ["nothing for a name longer than a place can hold", on("x".repeat(33)), null],
  ])("%s", (_name, access, asked) => {
    expect(wifiQuestion(access, { places: [office, oldHome], not_places: ["GUEST"] })).toBe(asked);
  });

  it("asks nothing before the places are known", () => {
    expect(wifiQuestion(on("Cafe Wifi"), undefined)).toBeNull();
  });
});

describe("a new place's name", () => {
  it.each([
    ["  OFFICE ", "Office"],
    ["Office  2", undefined],
    ["home", undefined],
    ["", undefined],
  ])("%j is taken by %s", (typed, taken) => {
    expect(placeNamed([office, oldHome], typed)?.name).toBe(taken);
  });
});
