// The desktop's uploads become the app layers of its lanes as the service makes them: read back through the real
// client, the changes feed and the day's own lane model, so what the page would draw is what is checked.
import { afterEach, describe, expect, it } from "vitest";
import type { Layer } from "../../client/schemas/timeline.ts";
import { appGroups } from "../../screens/timeline/app-groups.ts";
import { layer } from "../fixtures/records.ts";
import { layersOfEvents, type UploadedEvent } from "./device-layers.ts";
import { createServiceStack, type ServiceStack } from "./stack.ts";

let stack: ServiceStack;
afterEach(() => stack?.uninstall());

const NOW = Date.parse("2026-03-02T12:00:00.000Z");
/** A time of the test's morning, "HH:MM" or "HH:MM:SS". */
const t = (clock: string) => Date.parse(`2026-03-02T${clock.length === 5 ? `${clock}:00` : clock}.000Z`);
const iso = (ms: number) => new Date(ms).toISOString();

type Data = Record<string, unknown>;
const piece = (source: string, from: string, to: string, data: Data): UploadedEvent => ({
  started_at: iso(t(from)),
  duration_ms: t(to) - t(from),
  source,
  data,
});
const win = (from: string, to: string, app: string, more: Data = {}) =>
  piece("desktop_window", from, to, { app, title_keywords: [], domain: null, monitor: 1, ...more });
const away = (from: string, to: string, status = "afk") => piece("desktop_afk", from, to, { status });
const call = (from: string, to: string, app: string) => piece("desktop_call", from, to, { app, mic: true, camera: false });

/** A layer as the lane reads it: lane, app, site, and its span in the test's clock. */
const shown = (layer: { lane: string; app: string | null; domain: string | null; from: number; to: number }) =>
  `${layer.lane} ${layer.app}${layer.domain ? ` @${layer.domain}` : ""} ${iso(layer.from).slice(11, 19)}-${iso(layer.to).slice(11, 19)}`;

describe("the layers a device's events make", () => {
  const cases: { name: string; events: UploadedEvent[]; phone?: boolean; layers: string[] }[] = [
    {
      name: "a window's minutes, cut one a minute by the tracker, are one layer",
      events: [win("09:00", "09:01", "code"), win("09:01", "09:02", "code"), win("09:02", "09:03", "code")],
      layers: ["laptop code 09:00:00-09:03:00"],
    },
    {
      name: "another site, or another app, between two pieces of the same keeps them apart",
      events: [
        win("09:00", "09:02", "chromium", { domain: "docs.example.org" }),
        win("09:02", "09:03", "chromium", { domain: "mail.example.org" }),
        win("09:03", "09:04", "chromium", { domain: "docs.example.org" }),
        win("09:04", "09:05", "code"),
        win("09:05", "09:06", "chromium", { domain: "docs.example.org" }),
      ],
      layers: [
        "laptop chromium @docs.example.org 09:00:00-09:02:00",
        "laptop chromium @mail.example.org 09:02:00-09:03:00",
        "laptop chromium @docs.example.org 09:03:00-09:04:00",
        "laptop code 09:04:00-09:05:00",
        "laptop chromium @docs.example.org 09:05:00-09:06:00",
      ],
    },
    {
      name: "the time the user was away, locked or asleep is cut out, even when a window span ran over it",
      events: [win("09:00", "09:10", "code"), away("09:04", "09:06"), win("09:10", "09:12", "code"), away("09:11", "09:20", "locked")],
      layers: ["laptop code 09:00:00-09:04:00", "laptop code 09:06:00-09:11:00"],
    },
    {
      name: "an away span that only touches two pieces of one app still parts them; being active parts nothing",
      events: [win("09:00", "09:02", "code"), away("09:02", "09:02:03", "asleep"), win("09:02:03", "09:04", "code"), away("09:00", "09:04", "active")],
      layers: ["laptop code 09:00:00-09:02:00", "laptop code 09:02:03-09:04:00"],
    },
    {
      name: "time nothing was reported (a pause, a hidden app) is claimed by no layer",
      events: [win("09:00", "09:01", "code"), win("09:01:30", "09:02", "code"), win("09:02:04", "09:03", "code")],
      layers: ["laptop code 09:00:00-09:01:00", "laptop code 09:01:30-09:03:00"],
    },
    {
      name: "events in any order, and the same piece twice, make the same layers",
      events: [win("09:02", "09:03", "code"), win("09:00", "09:01", "code"), win("09:01", "09:02", "code"), win("09:01", "09:02", "code")],
      layers: ["laptop code 09:00:00-09:03:00"],
    },
    {
      name: "windows of a second monitor are the 2nd-monitor lane; a call runs beside the windows on the laptop's",
      events: [win("09:00", "09:05", "code"), win("09:00", "09:03", "slack", { monitor: 2 }), call("09:01", "09:04", "zoom"), win("09:05", "09:06", "code")],
      layers: ["monitor_2 slack 09:00:00-09:03:00", "laptop code 09:00:00-09:06:00", "laptop zoom 09:01:00-09:04:00"],
    },
    {
      name: "a phone's apps are the phone lane",
      events: [win("09:00", "09:01", "whatsapp", { monitor: 2 }), call("09:00", "09:02", "whatsapp")],
      phone: true,
      layers: ["phone whatsapp 09:00:00-09:01:00", "phone whatsapp 09:00:00-09:02:00"],
    },
    {
      name: "places, presence and what is not an app's span lay nothing",
      events: [
        piece("place", "09:00", "09:10", { place_id: null, via: "wifi" }),
        win("09:00", "09:00", "code"),
        win("09:00", "09:01", "  "),
        { started_at: "not a time", duration_ms: 60_000, source: "desktop_window", data: { app: "code" } },
        { id: "x", source: "phone" } as unknown as UploadedEvent,
        { started_at: iso(t("09:00")), duration_ms: 60_000, source: "desktop_window", data: null } as unknown as UploadedEvent,
      ],
      layers: [],
    },
  ];
  it.each(cases)("$name", ({ events, phone, layers }) => {
    expect(layersOfEvents(events, phone ?? false).map(shown)).toEqual(layers);
  });

  it("gathers the keywords of the pieces it joins, each once", () => {
    const layers = layersOfEvents(
      [win("09:00", "09:01", "code", { title_keywords: ["launch"] }), win("09:01", "09:02", "code", { title_keywords: ["notes", "launch"] })],
      false,
    );
    expect(layers.map((layer) => layer.keywords)).toEqual([["launch", "notes"]]);
  });
});

describe("the desktop's uploads on the day of the device that sent them", () => {
  let n = 0;
  /** Upload form of a piece, with an id of its own. */
  const wire = (event: UploadedEvent) => ({ id: `0190f3a4-5b6c-7000-8000-${(++n).toString(16).padStart(12, "0")}`, ...event });

  function signedIn() {
    stack = createServiceStack({ now: () => NOW });
    const { api, service } = stack;
    const pushed: { type: string; from?: string; to?: string; cursor?: string }[] = [];
    service.livePush = (_user, message) => void pushed.push(message as (typeof pushed)[number]);
    const account = service.account();
    const day = async () => (await api.timeline({ from: "2026-03-02T00:00:00Z", to: "2026-03-03T00:00:00Z" })).layers;
    const live = (layers: readonly Layer[]) => layers.filter((layer) => layer.deleted_at === null);
    const upload = (events: ReturnType<typeof wire>[]) => api.uploadEvents({ events });
    return { api, account, pushed, day, live, upload };
  }

  it("shows a browser's site over its minutes in the Laptop lane, and announces it", async () => {
    const { account, pushed, day, live, upload } = signedIn();
    const chromium = (from: string, to: string) => wire(win(from, to, "chromium", { domain: "docs.example.org", title_keywords: ["guide"] }));
    await upload([chromium("10:00", "10:01"), chromium("10:01", "10:02"), chromium("10:02", "10:03"), wire(away("10:03", "10:20")), chromium("10:20", "10:28")]);

    const layers = live(await day());
    expect(layers).toEqual([
      expect.objectContaining({ device_id: account.deviceId, lane: "laptop", app: "chromium", domain: "docs.example.org", title_keywords: ["guide"], start_at: iso(t("10:00")), end_at: iso(t("10:03")), version: 1 }),
      expect.objectContaining({ device_id: account.deviceId, lane: "laptop", app: "chromium", domain: "docs.example.org", start_at: iso(t("10:20")), end_at: iso(t("10:28")) }),
    ]);
    // The Laptop lane draws the app over those minutes and nothing over the time away.
    expect(appGroups(layers.filter((layer) => layer.lane === "laptop")).map((group) => [group.label, iso(group.from), iso(group.to)])).toEqual([
      ["Chromium", iso(t("10:00")), iso(t("10:03"))],
      ["Chromium", iso(t("10:20")), iso(t("10:28"))],
    ]);
    expect(pushed).toEqual([{ type: "timeline_changed", from: iso(t("10:00")), to: iso(t("10:28")), cursor: account.seq.toString() }]);
  });

  it("moves a layer it laid when an event comes late, keeps it when one comes again, and the feed carries each change", async () => {
    const { api, account, pushed, day, live, upload } = signedIn();
    const first = [wire(win("10:00", "10:01", "code")), wire(win("10:01", "10:02", "code"))];
    await upload(first);
    const [laid] = live(await day());
    const cursor = account.seq.toString();

    // The same batch again (the desktop did not hear the answer): nothing changes, nothing is announced.
    await upload(first);
    expect(account.seq.toString()).toBe(cursor);
    expect(pushed).toHaveLength(1);

    // A minute before it, sent late, and the user's lock in its middle, sent later still.
    await upload([wire(win("09:59", "10:00", "code"))]);
    await upload([wire(away("10:00:30", "10:01:30", "locked"))]);
    // The feed gives each layer as it stands: the first moved twice (its start, then its end), and a second laid.
    const changes = await api.changes({ since: cursor });
    expect(changes.layers.map((layer) => [layer.id === laid!.id, layer.version, layer.start_at, layer.end_at])).toEqual([
      [true, 3, iso(t("09:59")), iso(t("10:00:30"))],
      [false, 1, iso(t("10:01:30")), iso(t("10:02"))],
    ]);
    expect(live(await day()).map((layer) => [layer.start_at, layer.end_at])).toEqual([
      [iso(t("09:59")), iso(t("10:00:30"))],
      [iso(t("10:01:30")), iso(t("10:02"))],
    ]);
    expect(pushed.at(-1)).toEqual({ type: "timeline_changed", from: iso(t("09:59")), to: iso(t("10:02")), cursor: changes.cursor });
  });

  it("leaves a tombstone where a layer no longer shows, and the seeded layers of the device alone", async () => {
    const { account, day, upload } = signedIn();
    const seeded = layer({ device_id: account.deviceId, start_at: iso(t("08:00")), end_at: iso(t("09:00")) }) as Layer;
    account.layers.set(seeded.id, seeded);
    await upload([wire(win("10:00", "10:01", "code")), wire(win("10:01", "10:02", "slack"))]);
    const slack = (await day()).find((layer) => layer.app === "slack")!;
    // The whole of slack's minute turns out to be a lock, told later.
    await upload([wire(away("10:01", "10:02", "locked"))]);
    const after = await day();
    expect(after.find((layer) => layer.id === slack.id)).toMatchObject({ deleted_at: iso(NOW), version: 2 });
    expect(after.find((layer) => layer.id === seeded.id)).toEqual(seeded);
    expect(after.filter((layer) => layer.deleted_at === null).map((layer) => layer.app)).toEqual(["Code", "code"]);
  });

  it("links each layer to the block it falls in, where the account's rules say how it fits", async () => {
    const { api, day, live, upload } = signedIn();
    await api.createRule({ match: { domain: "youtube.com", during_type: "focus" }, effect: { relation: "distracting" } });
    const focus = { id: "0190f3a4-5b6c-7000-8000-00000000f0c5", edited_at: iso(NOW), start_at: iso(t("10:00")), end_at: iso(t("10:30")), type: "focus" as const, title: "Report" };
    await api.createBlock(focus);
    const site = (from: string, to: string, domain: string) => wire(win(from, to, "chromium", { domain }));
    await upload([site("10:05", "10:10", "www.youtube.com"), site("10:10", "10:15", "docs.example.org"), site("10:40", "10:45", "youtube.com")]);
    const fits = live(await day()).map((layer) => [layer.domain, layer.block_id, layer.relation]);
    expect(fits).toEqual([
      ["www.youtube.com", focus.id, "distracting"],
      ["docs.example.org", focus.id, "neutral"],
      ["youtube.com", null, "neutral"],
    ]);
  });
});
