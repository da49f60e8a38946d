// A stand-in for the desktop shell: installs the same bridge object the shell injects, records every call, answers
// from scripts (the contract's example answers by default), emits events, feeds channels and keeps key-value stores,
// so every window kind boots in tests and in the browser without the native program.
import type { BridgeChannel, BridgeEvent, InvokeArgs, ListenOptions, QuvBridge } from "../host/bridge/bridge.ts";
import commandFixtures from "../host/contract/fixtures/commands.json";
import meetingFixtures from "../host/contract/fixtures/meeting.json";
import signInFixture from "../host/contract/fixtures/sign-in.json";

export interface RecordedCall {
  cmd: string;
  /** The arguments as the native side receives them: JSON, channels as {__channel__: id}. */
  args: unknown;
}

/** Answers one call: return (or resolve) the answer, throw (or reject) the failure value as the native side sends it. */
export type Script = (args: unknown, call: RecordedCall) => unknown;

interface Listener {
  id: number;
  event: string;
  target: string;
  handler: (event: BridgeEvent) => void;
}

type CommandFixture = { answers: unknown[]; failures: unknown[] };
const fixtures = {
  ...(commandFixtures as unknown as Record<string, CommandFixture>),
  ...(meetingFixtures.commands as unknown as Record<string, CommandFixture>),
};

export const labelOfKind: Record<string, string> = {
  main: "main",
  quick_log: "quick-log",
  tray: "tray",
  meeting: "meeting",
  capture: "capture",
};

export function kindOfLabel(label: string): string {
  return Object.entries(labelOfKind).find(([, value]) => value === label)?.[0] ?? label;
}

function decodeBase64(text: string): ArrayBuffer {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes.buffer;
}

/** A fixture value as the bridge delivers it: {"$bytes": base64} becomes an ArrayBuffer. */
export function fromFixture(value: unknown): unknown {
  if (value && typeof value === "object" && "$bytes" in value) return decodeBase64(String((value as { $bytes: string }).$bytes));
  return structuredClone(value);
}

/** Marks a command the fake desktop does not answer itself. */
const notBuiltIn = Symbol("not built in");

export function exampleAnswer(cmd: string): unknown {
  const fixture = fixtures[cmd];
  if (!fixture || fixture.answers.length === 0) return undefined;
  return fromFixture(fixture.answers[0]);
}

export interface FakeHostOptions {
  label?: string;
  /** Fields that replace those of the example app_info answer. */
  appInfo?: Record<string, unknown>;
  visible?: boolean;
  /** Existing store files: file name → object. */
  stores?: Record<string, Record<string, unknown>>;
  /** Start signed out (with this reason) instead of signed in as the fixtures' user. */
  signedOut?: string | null;
  /** Where the store files are kept across page reloads (the browser's session storage). */
  persist?: Pick<Storage, "getItem" | "setItem"> | null;
}

export interface TrackerState {
  state: "tracking" | "paused" | "disabled";
  paused_until_ms: number | null;
}

const persistKey = "quv-fake-host-stores";

/** The signed-in identity of the contract's sign-in fixture. */
export const fixtureIdentity = {
  user_id: signInFixture.page_answer.user.id,
  device_id: signInFixture.page_answer.device_id,
};

export class FakeHost {
  readonly label: string;
  readonly calls: RecordedCall[] = [];
  readonly stores = new Map<string, Map<string, unknown>>();
  readonly channels = new Map<number, BridgeChannel>();
  visible: boolean;
  theme: "light" | "dark" | null = null;
  /** The desktop's session: who is signed in, or why nobody is. */
  session: { state: "signed_in"; user_id: string; device_id: string } | { state: "signed_out"; reason: string | null };
  tracker: TrackerState = { state: "tracking", paused_until_ms: null };
  /** The code the desktop's verification accepts. */
  acceptedCode = signInFixture.verify_request.code;
  private readonly persist: Pick<Storage, "getItem" | "setItem"> | null;
  size: { width: number; height: number } | null = null;
  private readonly scripts = new Map<string, Script>();
  private listeners: Listener[] = [];
  private nextId = 1;
  private heldListens: (() => void)[] | null = null;
  readonly bridge: QuvBridge;

  constructor(options: FakeHostOptions = {}) {
    this.label = options.label ?? "main";
    this.visible = options.visible ?? true;
    this.persist = options.persist ?? null;
    this.session = options.signedOut !== undefined ? { state: "signed_out", reason: options.signedOut } : { state: "signed_in", ...fixtureIdentity };
    const kept = this.readPersisted();
    for (const [path, entries] of Object.entries({ ...options.stores, ...kept })) {
      this.stores.set(path, new Map(Object.entries(entries)));
    }
    const appInfo = { ...(exampleAnswer("app_info") as object), window: kindOfLabel(this.label), ...options.appInfo };
    this.answer("app_info", appInfo);
    this.bridge = Object.freeze({
      shell: true as const,
      label: this.label,
      invoke: (cmd: string, args?: InvokeArgs) => this.invoke(cmd, args),
      listen: (event: string, handler: (event: BridgeEvent) => void, listenOptions?: ListenOptions) =>
        this.listen(event, handler, listenOptions),
      emit: async (event: string, payload?: unknown) => this.emit(event, payload),
      emitTo: async (label: string, event: string, payload?: unknown) => this.emitTo(label, event, payload),
      channel: <T>(onmessage: (message: T) => void) => this.channel(onmessage as (message: unknown) => void),
    });
  }

  /** Installs the bridge as the page's global, as the shell does before any page script runs. */
  install(target: object = globalThis): this {
    Object.defineProperty(target, "__QUV__", { value: this.bridge, configurable: true, enumerable: false, writable: false });
    return this;
  }

  static uninstall(target: object = globalThis): void {
    delete (target as { __QUV__?: unknown }).__QUV__;
  }

  /** Scripts a command. */
  on(cmd: string, script: Script): this {
    this.scripts.set(cmd, script);
    return this;
  }

  /** Answers a command with a fixed value each time. */
  answer(cmd: string, value: unknown): this {
    return this.on(cmd, () => fromFixture(value));
  }

  /** Fails a command with a value (an IpcError object or a code text) each time. */
  fail(cmd: string, failure: unknown): this {
    return this.on(cmd, () => {
      throw structuredClone(failure);
    });
  }

  callsOf(cmd: string): RecordedCall[] {
    return this.calls.filter((call) => call.cmd === cmd);
  }

  /** Sends an event to every window. */
  emit(event: string, payload: unknown = null): void {
    this.dispatch(event, payload, null);
  }

  /** Sends an event to one window label. */
  emitTo(label: string, event: string, payload: unknown = null): void {
    this.dispatch(event, payload, label);
  }

  listenerCount(event: string): number {
    return this.listeners.filter((listener) => listener.event === event).length;
  }

  /** Sends a value on a channel the page created. */
  sendOnChannel(id: number, message: unknown): void {
    this.channels.get(id)?.onmessage(structuredClone(message));
  }

  /** Holds listen registrations until release, to test what happens before a registration is in place. */
  holdListens(): void {
    this.heldListens ??= [];
  }

  releaseListens(): void {
    const held = this.heldListens ?? [];
    this.heldListens = null;
    for (const release of held) release();
  }

  private dispatch(event: string, payload: unknown, label: string | null): void {
    for (const listener of [...this.listeners]) {
      if (listener.event !== event) continue;
      const wanted = label === null || (listener.target === "any" ? label === this.label : label === listener.target);
      if (wanted) listener.handler({ event, payload: structuredClone(payload), id: listener.id });
    }
  }

  private channel(onmessage: (message: unknown) => void): BridgeChannel {
    const id = this.nextId++;
    const channel: BridgeChannel = { id, onmessage, toJSON: () => ({ __channel__: id }) };
    this.channels.set(id, channel);
    return channel;
  }

  private async listen(
    event: string,
    handler: (event: BridgeEvent) => void,
    options?: ListenOptions,
  ): Promise<() => Promise<void>> {
    const eventId = Number(await this.invoke("plugin:event|listen", { event, target: options?.target ?? "any" }));
    if (this.heldListens) await new Promise<void>((resolve) => this.heldListens?.push(resolve));
    const listener: Listener = { id: eventId, event, target: options?.target ?? "any", handler };
    this.listeners.push(listener);
    let done = false;
    return async () => {
      if (done) return;
      done = true;
      this.listeners = this.listeners.filter((entry) => entry !== listener);
      await this.invoke("plugin:event|unlisten", { event, eventId });
    };
  }

  private async invoke(cmd: string, args?: InvokeArgs): Promise<unknown> {
    const wire = args instanceof ArrayBuffer || args instanceof Uint8Array ? args : JSON.parse(JSON.stringify(args ?? {}));
    const call: RecordedCall = { cmd, args: wire };
    this.calls.push(call);
    await Promise.resolve();
    const script = this.scripts.get(cmd);
    if (script) return script(wire, call);
    if (cmd.startsWith("plugin:")) return this.plugin(cmd, wire as Record<string, unknown>);
    const builtIn = this.hostCommand(cmd, wire as Record<string, unknown>);
    if (builtIn !== notBuiltIn) return builtIn;
    if (cmd in fixtures) return exampleAnswer(cmd) ?? null;
    throw `Command ${cmd} not found`;
  }

  /** The desktop signs an account in: `session_status` answers it and "session://changed" says so. */
  signIn(identity: { user_id: string; device_id: string } = fixtureIdentity): void {
    this.session = { state: "signed_in", ...identity };
    this.emit("session://changed", this.session);
  }

  signOut(reason: string | null = "signed_out"): void {
    this.session = { state: "signed_out", reason };
    this.emit("session://changed", this.session);
  }

  /** The desktop refused the link that came back from the browser. */
  refuseSignIn(error: unknown = { kind: "http", message: "That sign-in link has expired.", status: 401, code: "invalid_token" }): void {
    this.emitTo("main", "sign-in://refused", error);
  }

  /** The desktop shows the main window at a path. */
  navigate(path: string): void {
    this.emitTo("main", "navigate", { path });
  }

  /** The tracker's status changes, as "tracker://status" reports it. */
  setTracker(tracker: TrackerState): void {
    this.tracker = tracker;
    this.emit("tracker://status", tracker);
  }

  /** The native live connection's state. */
  liveState(state: "idle" | "connecting" | "live" | "waiting" | "offline", resync = false): void {
    this.emit("live://state", { state, resync });
  }

  /** The webview goes offline or online: its flag and the window's event. */
  setOnline(online: boolean, target: { navigator?: unknown; dispatchEvent?: (event: Event) => boolean } = globalThis): void {
    if (target.navigator) Object.defineProperty(target.navigator, "onLine", { configurable: true, get: () => online });
    target.dispatchEvent?.(new Event(online ? "online" : "offline"));
  }

  private readPersisted(): Record<string, Record<string, unknown>> {
    try {
      const raw = this.persist?.getItem(persistKey);
      return raw ? (JSON.parse(raw) as Record<string, Record<string, unknown>>) : {};
    } catch {
      return {};
    }
  }

  private writePersisted(): void {
    if (!this.persist) return;
    const files = Object.fromEntries([...this.stores].map(([path, entries]) => [path, Object.fromEntries(entries)]));
    this.persist.setItem(persistKey, JSON.stringify(files));
  }

  /** What the desktop itself answers, where no script says otherwise. */
  private hostCommand(cmd: string, args: Record<string, unknown>): unknown {
    switch (cmd) {
      case "session_status":
        return structuredClone(this.session);
      case "sign_out":
        this.signOut("signed_out");
        return structuredClone(this.session);
      case "tracker_status": {
        const example = exampleAnswer("tracker_status") as { tracker: object; upload: unknown };
        return { ...example, tracker: { ...example.tracker, ...this.tracker } };
      }
      case "tracking_resume":
        this.setTracker({ state: "tracking", paused_until_ms: null });
        return structuredClone(this.tracker);
      case "api_fetch":
        return this.signInFetch(args.request as { method: string; url: string; body?: { kind: string; text?: string } | null });
      default:
        return notBuiltIn;
    }
  }

  /** The sign-in requests the desktop answers itself; other requests get the contract's example answer. */
  private signInFetch(request: { method: string; url: string; body?: { kind: string; text?: string } | null }): unknown {
    const path = URL.canParse(request.url) ? new URL(request.url).pathname : "";
    const json = (status: number, body: unknown) => ({ status, headers: [["content-type", "application/json"]], body: JSON.stringify(body) });
    if (request.method === "POST" && path === "/v1/auth/magic-link") return json(202, { status: "sent" });
    if (request.method === "POST" && path === "/v1/auth/verify") {
      let body: { email?: unknown; code?: unknown } = {};
      try {
        body = JSON.parse(request.body?.text ?? "{}") as typeof body;
      } catch {
        body = {};
      }
      if (typeof body.email !== "string" || typeof body.code !== "string") {
        throw { kind: "bad_request", message: "Sign in with an email and code, or a link.", status: null, code: null };
      }
      if (body.code !== this.acceptedCode) return json(401, { error: "invalid_code", message: "That code isn't right." });
      this.signIn();
      return json(200, signInFixture.page_answer);
    }
    return exampleAnswer("api_fetch") ?? null;
  }

  private store(rid: unknown): Map<string, unknown> {
    const path = [...this.stores.keys()][Number(rid) - 1];
    const store = path === undefined ? undefined : this.stores.get(path);
    if (!store) throw "store not found";
    return store;
  }

  private storePath(rid: unknown): string {
    return [...this.stores.keys()][Number(rid) - 1] ?? "";
  }

  private plugin(cmd: string, args: Record<string, unknown>): unknown {
    switch (cmd) {
      case "plugin:event|listen":
        return this.nextId++;
      case "plugin:event|unlisten":
      case "plugin:webview|print":
      case "plugin:positioner|move_window_constrained":
      case "plugin:autostart|enable":
      case "plugin:autostart|disable":
        return null;
      case "plugin:autostart|is_enabled":
        return false;
      case "plugin:window|hide":
        this.visible = false;
        return null;
      case "plugin:window|is_visible":
        return this.visible;
      case "plugin:window|set_size": {
        const value = args.value as { width: number; height: number };
        this.size = { width: value.width, height: value.height };
        return null;
      }
      case "plugin:window|set_theme": {
        const value = args.value;
        if (value !== null && value !== "light" && value !== "dark") {
          throw `invalid args \`value\` for command \`set_theme\`: unknown theme ${String(value)}`;
        }
        this.theme = value;
        return null;
      }
      case "plugin:process|exit":
        return new Promise(() => {});
      case "plugin:store|load": {
        const path = String(args.path);
        if (path.includes("/") || path.includes("\\")) throw "invalid store path";
        if (!this.stores.has(path)) this.stores.set(path, new Map());
        return [...this.stores.keys()].indexOf(path) + 1;
      }
      case "plugin:store|get": {
        const store = this.store(args.rid);
        const key = String(args.key);
        return store.has(key) ? [store.get(key), true] : [null, false];
      }
      case "plugin:store|set": {
        this.store(args.rid).set(String(args.key), args.value);
        this.writePersisted();
        this.emit("store://change", { rid: args.rid, path: this.storePath(args.rid), key: args.key, value: args.value, exists: true });
        return null;
      }
      case "plugin:store|delete": {
        const existed = this.store(args.rid).delete(String(args.key));
        this.writePersisted();
        this.emit("store://change", { rid: args.rid, path: this.storePath(args.rid), key: args.key, value: null, exists: false });
        return existed;
      }
      case "plugin:store|save":
        this.store(args.rid);
        return null;
      default:
        throw `Command ${cmd} not found`;
    }
  }
}
