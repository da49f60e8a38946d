// The stand-in service for the interface's Node tests: starts tools/stand-in/server.js on a free loopback port,
// reads its URL from its first line, and talks to its control API (tools/stand-in/README.md lists the routes).
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const server = fileURLToPath(new URL("../../tools/stand-in/server.js", import.meta.url));
const LISTENING = "QUV_STANDIN_LISTENING ";

export interface StandIn {
  /** "http://127.0.0.1:PORT" */
  url: string;
  /** Lines the service printed after its first (sign-in codes and the like). */
  printed: string[];
  /** The first printed line that matches, once it has arrived. */
  line(pattern: RegExp, timeoutMs?: number): Promise<string>;
  /** One control request below /__control; the answer's status and JSON body (undefined when empty). */
  control(method: string, path: string, body?: unknown): Promise<{ status: number; body: unknown }>;
  stop(): Promise<void>;
}

export async function startStandIn(): Promise<StandIn> {
  const child = spawn(process.execPath, [server, "--stdin-lifeline"], { stdio: ["pipe", "pipe", "inherit"] });
  const printed: string[] = [];
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise<string>((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`the stand-in ended before it listened (${code})`)));
    lines.once("line", (line) => {
      if (line.startsWith(LISTENING)) resolve(line.slice(LISTENING.length));
      else reject(new Error(`the stand-in's first line is not its URL: ${line}`));
    });
  });
  lines.on("line", (line) => printed.push(line));
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));

  return {
    url,
    printed,
    async line(pattern, timeoutMs = 5_000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const found = printed.find((line) => pattern.test(line));
        if (found !== undefined) return found;
        if (Date.now() > deadline) throw new Error(`the stand-in printed no line matching ${pattern}`);
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
    },
    async control(method, path, body) {
      const response = await fetch(`${url}/__control${path}`, {
        method,
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await response.text();
      return { status: response.status, body: text ? (JSON.parse(text) as unknown) : undefined };
    },
    async stop() {
      child.stdin.end();
      await exited;
    },
  };
}
