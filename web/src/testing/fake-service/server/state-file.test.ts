// The stand-in's state file: a second run finds the accounts, their ids, devices, sessions and edits of the first,
// and a file it cannot read back is set aside with a clear line instead of stopping the start.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Block } from "../../../client/schemas/timeline.ts";
import { nowState } from "../../../services/now-model.ts";
import { DEMO_EMAIL, NEW_EMAIL } from "../seed/index.ts";
import { dayIn, zonedInstant } from "../zones.ts";
import { createStandIn, type StandIn, type StandInOptions } from "./stand-in.ts";
import { encodeState, STATE_VERSION } from "./state-file.ts";

const DEVICE = { platform: "windows", name: "Windows PC", app_version: "1.1.1" };
const DAY_MS = 24 * 3_600_000;
const week = () => `/v1/timeline?from=${new Date(Date.now() - 7 * DAY_MS).toISOString()}&to=${new Date(Date.now() + DAY_MS).toISOString()}`;

/** The fields of the answers these tests read. */
interface Answer {
  access_token: string;
  refresh_token: string;
  device_id: string;
  user: { id: string; email: string };
  settings: { tracking: { paused: boolean } };
  devices: { id: string }[];
  blocks: { id: string }[];
  projects: unknown[];
}

let folder: string;
let file: string;
const running: StandIn[] = [];

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "quv-stand-in-state-"));
  file = join(folder, "state.json");
});

afterEach(async () => {
  await Promise.all(running.splice(0).map((standIn) => standIn.close()));
  rmSync(folder, { recursive: true, force: true });
});

async function start(options: StandInOptions = {}) {
  const standIn = createStandIn({ print: () => {}, zone: "Europe/Lisbon", stateFile: file, ...options });
  running.push(standIn);
  const base = await standIn.listen();
  const call = async (method: string, path: string, { body, token }: { body?: unknown; token?: string } = {}) => {
    const headers: Record<string, string> = { "x-client-time": String(Date.now()) };
    if (token) headers.authorization = `Bearer ${token}`;
    if (body !== undefined) headers["content-type"] = "application/json";
    const response = await fetch(`${base}${path}`, { method, headers, ...(body !== undefined ? { body: JSON.stringify(body) } : {}) });
    const text = await response.text();
    return { status: response.status, body: (text ? JSON.parse(text) : null) as Answer };
  };
  const signIn = async (email: string, code: string) => (await call("POST", "/v1/auth/verify", { body: { code, device: DEVICE, email } })).body;
  const stop = async () => {
    running.splice(running.indexOf(standIn), 1);
    await standIn.close();
  };
  return { standIn, call, signIn, stop };
}

describe("the stand-in's state file", () => {
  it("brings back the accounts, devices, sessions and edits of the run before", async () => {
    const first = await start();
    const demo = first.standIn.accounts.demo;
    const session = await first.signIn(DEMO_EMAIL, demo.code!);
    const refreshed = (await first.call("POST", "/v1/auth/refresh", { body: { refresh_token: session.refresh_token } })).body;
    const paused = { tracking: { paused: true } };
    expect((await first.call("PATCH", "/v1/me/settings", { token: refreshed.access_token, body: paused })).status).toBe(200);
    const range = week();
    const before = (await first.call("GET", range, { token: refreshed.access_token })).body;
    const saved = encodeState(first.standIn.service);
    await first.stop();

    const second = await start();
    expect(second.standIn.notices).toEqual([]);
    expect(second.standIn.accounts.demo.user.id).toBe(demo.user.id);
    expect(second.standIn.accounts.fresh.user.email).toBe(NEW_EMAIL);
    // The whole of every account comes back as it was: Maps, Sets, bigints and all.
    const again = JSON.parse(encodeState(second.standIn.service)) as Record<string, unknown>;
    expect({ ...again, saved_at: null }).toEqual({ ...(JSON.parse(saved) as Record<string, unknown>), saved_at: null });

    // The access token still works, the spent refresh token does not, and the last one does.
    const me = await second.call("GET", "/v1/me", { token: refreshed.access_token });
    expect(me.body.user.id).toBe(demo.user.id);
    expect(me.body.device_id).toBe(session.device_id);
    expect((await second.call("POST", "/v1/auth/refresh", { body: { refresh_token: session.refresh_token } })).status).toBe(401);
    const next = await second.call("POST", "/v1/auth/refresh", { body: { refresh_token: refreshed.refresh_token } });
    expect(next.status).toBe(200);

    const token = next.body.access_token;
    expect((await second.call("GET", "/v1/me/settings", { token })).body.settings.tracking.paused).toBe(true);
    const devices = (await second.call("GET", "/v1/devices", { token })).body.devices;
    expect(devices.map((device) => device.id)).toContain(session.device_id);
    const timeline = (await second.call("GET", range, { token })).body;
    // The same blocks (a running one's end follows the clock, so their ids are compared).
    const ids = (answer: Answer) => answer.blocks.map((block) => block.id);
    expect(ids(before).length).toBeGreaterThan(0);
    expect(ids(timeline)).toEqual(ids(before));
  });

  it("fills the demo account on its first use when the run before never used it", async () => {
    const first = await start();
    await first.stop();
    expect(JSON.parse(readFileSync(file, "utf8"))).toMatchObject({ version: STATE_VERSION });

    const second = await start();
    const session = await second.signIn(DEMO_EMAIL, second.standIn.accounts.demo.code!);
    const projects = (await second.call("GET", "/v1/projects", { token: session.access_token })).body.projects;
    expect(projects.length).toBeGreaterThan(0);
  });

  it("fills a demo week that ended on an earlier day again up to now, and keeps its sign-in", async () => {
    const earlier = Date.now() - 2 * DAY_MS;
    const first = await start({ now: () => earlier });
    const session = await first.signIn(DEMO_EMAIL, first.standIn.accounts.demo.code!);
    const cursor = first.standIn.accounts.demo.seq;
    const oldBlocks = [...first.standIn.accounts.demo.blocks.values()];
    await first.stop();

    const second = await start();
    expect(second.standIn.notices).toEqual([expect.stringMatching(/the demo account's week kept in .* ended on \d{4}-\d{2}-\d{2}; its days are filled again up to now/)]);
    const next = await second.call("POST", "/v1/auth/refresh", { body: { refresh_token: session.refresh_token } });
    expect(next.status).toBe(200);
    const token = next.body.access_token;
    expect((await second.call("GET", "/v1/devices", { token })).body.devices.map((device) => device.id)).toContain(session.device_id);

    // Today is lived in up to now, with something running; the old week's running block no longer runs on.
    const blocks = (await second.call("GET", week(), { token })).body.blocks as unknown as Block[];
    const midnight = zonedInstant(dayIn("Europe/Lisbon", Date.now()), "00:00", "Europe/Lisbon");
    expect(blocks.filter((block) => Date.parse(block.end_at) > midnight).length).toBeGreaterThan(0);
    expect(nowState(blocks, [], Date.now()).kind).toBe("running");
    expect(blocks.filter((block) => Date.parse(block.end_at) - Date.parse(block.start_at) > DAY_MS)).toEqual([]);

    // A page that kept the old week reads, after its cursor, a newer version of each old block or its tombstone.
    type Changes = { blocks: { id: string; version: number }[]; cursor: string; has_more: boolean };
    const changed: Changes["blocks"] = [];
    for (let since = cursor.toString(), more = true; more; ) {
      const page = (await second.call("GET", `/v1/changes?since=${since}&limit=1000`, { token })).body as unknown as Changes;
      changed.push(...page.blocks);
      [since, more] = [page.cursor, page.has_more];
    }
    for (const block of oldBlocks) {
      const newer = changed.find((row) => row.id === block.id);
      expect(newer?.version, block.title ?? block.id).toBeGreaterThan(block.version);
    }
  });

  const unreadable: [string, string][] = [
    ["not JSON", "{ the run was cut"],
    ["a state of another version", JSON.stringify({ format: "quv-stand-in-state", version: STATE_VERSION + 1, accounts: [] })],
    ["some other JSON", JSON.stringify({ accounts: [] })],
    ["an account without its user", JSON.stringify({ format: "quv-stand-in-state", version: STATE_VERSION, id_counter: 0, accounts: [{ filled: true, data: {} }], access_tokens: [], refresh_tokens: [] })],
    ["a session that is not one", JSON.stringify({ format: "quv-stand-in-state", version: STATE_VERSION, id_counter: 0, accounts: [], access_tokens: [["qa_x", null]], refresh_tokens: [] })],
    ["no demo account", JSON.stringify({ format: "quv-stand-in-state", version: STATE_VERSION, id_counter: 0, accounts: [], access_tokens: [], refresh_tokens: [] })],
  ];

  it.each(unreadable)("sets aside %s, says where, and starts with new seeded accounts", async (_name, text) => {
    writeFileSync(file, text);
    const { standIn, signIn, stop } = await start();
    expect(standIn.notices).toHaveLength(1);
    const aside = readdirSync(folder).find((name) => name.startsWith("state.json.unreadable-"));
    expect(aside).toBeDefined();
    expect(standIn.notices[0]).toContain(file);
    expect(standIn.notices[0]).toContain(join(folder, aside!));
    expect(readFileSync(join(folder, aside!), "utf8")).toBe(text);

    expect((await signIn(DEMO_EMAIL, standIn.accounts.demo.code!)).user.email).toBe(DEMO_EMAIL);
    await stop();
    // The new accounts are kept in the file's place.
    const kept = JSON.parse(readFileSync(file, "utf8")) as { accounts: { data: { user: { email: string } } }[] };
    expect(kept.accounts.map((account) => account.data.user.email)).toEqual([DEMO_EMAIL, NEW_EMAIL]);
  });
});
