// Failures a test scripts request by request over HTTP: an answer of its choosing (401, 409, 413, 429 with
// Retry-After, 5xx ...), a delay, or a dropped connection. Scripts are tried in the order they were added; the first
// whose match fits the request and whose `skip` is used up fires and counts down its `times`.
import { z } from "zod";

export const scriptSchema = z.strictObject({
  match: z
    .strictObject({
      method: z.enum(["GET", "POST", "PUT", "PATCH", "DELETE"]).optional(),
      path: z.string().min(1).optional(),
      path_prefix: z.string().min(1).optional(),
    })
    .optional(),
  action: z.enum(["answer", "delay", "drop", "drop_after_head"]).optional(),
  status: z.int().min(100).max(599).optional(),
  headers: z.record(z.string(), z.string()).optional(),
  body: z.unknown().optional(),
  delay_ms: z.int().min(0).max(600_000).optional(),
  skip: z.int().min(0).optional(),
  times: z.int().min(-1).optional(),
  // For the live socket: accept the handshake, then close at once with this code.
  close_code: z.int().min(1000).max(4999).optional(),
});
export const scriptsSchema = z.union([scriptSchema, z.array(scriptSchema).min(1)]);
type ScriptSpec = z.infer<typeof scriptSchema>;

export interface Script {
  id: number;
  match: NonNullable<ScriptSpec["match"]>;
  regex: RegExp | null;
  action: "answer" | "delay" | "drop" | "drop_after_head";
  status: number;
  headers: Record<string, string>;
  body: unknown;
  delay_ms: number;
  skip: number;
  times: number;
  close_code: number | undefined;
  fired: number;
}

/** ":name" matches one path segment; a trailing "*" the rest of the path. */
export function compilePattern(pattern: string): RegExp {
  const source = pattern
    .split("/")
    .map((segment) => {
      if (segment === "*") return "(?<rest>.*)";
      if (segment.startsWith(":")) return `(?<${segment.slice(1)}>[^/]+)`;
      return segment.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    })
    .join("/");
  return new RegExp(`^${source}$`);
}

export class Scripts {
  readonly waiting: Script[] = [];
  private nextId = 1;

  /** Adds a checked script; throws a message when it does nothing. */
  add(spec: ScriptSpec): Script {
    const match = spec.match ?? {};
    const action = spec.action ?? (spec.status !== undefined ? "answer" : spec.delay_ms !== undefined ? "delay" : null);
    if (!action && spec.close_code === undefined) throw new Error("a script needs a status, an action, a delay or a close code");
    const script: Script = {
      id: this.nextId++,
      match,
      regex: match.path ? compilePattern(match.path) : null,
      action: action ?? "answer",
      status: spec.status ?? 200,
      headers: spec.headers ?? {},
      body: spec.body,
      delay_ms: spec.delay_ms ?? 0,
      skip: spec.skip ?? 0,
      times: spec.times ?? 1,
      close_code: spec.close_code,
      fired: 0,
    };
    this.waiting.push(script);
    return script;
  }

  /** The script that fires for this request, if any; counts it down. */
  take(method: string, path: string): Script | undefined {
    for (const script of this.waiting) {
      if (script.match.method && script.match.method !== method) continue;
      if (script.regex && !script.regex.test(path)) continue;
      if (script.match.path_prefix && !path.startsWith(script.match.path_prefix)) continue;
      if (script.skip > 0) {
        script.skip -= 1;
        continue;
      }
      script.fired += 1;
      if (script.times > 0) {
        script.times -= 1;
        if (script.times === 0) this.waiting.splice(this.waiting.indexOf(script), 1);
      }
      return script;
    }
    return undefined;
  }

  clear(): void {
    this.waiting.length = 0;
  }
}

export function describeScript(script: Script) {
  const { regex: _regex, ...rest } = script;
  return rest;
}
