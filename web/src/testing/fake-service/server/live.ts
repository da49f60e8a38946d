// The live feed: a WebSocket at /v1/live?token=ACCESS_TOKEN. The handshake carries the token in its query only;
// the service greets with "hello" and then pushes what the service and tests hand it. Tests can refuse or drop
// handshakes (through scripts), push any text, and close sockets with any code, also codes that may not appear on
// the wire.
import type http from "node:http";
import type { Duplex } from "node:stream";
import type { FakeService } from "../service.ts";
import type { Scripts } from "./scripts.ts";
import type { LoggedRequest } from "./stand-in.ts";

/** What the stand-in uses of a socket of the `ws` package. */
export interface SocketLike {
  send(data: string | Buffer, options: { binary: boolean }): void;
  close(code?: number): void;
  terminate(): void;
  on(event: "message", listener: (data: Buffer, isBinary: boolean) => void): void;
  on(event: "close" | "error", listener: () => void): void;
  /** The connection under the socket, for close frames the library will not write. */
  _socket: Duplex;
}

export interface WebSocketServerLike {
  handleUpgrade(req: http.IncomingMessage, socket: Duplex, head: Buffer, done: (socket: SocketLike) => void): void;
}

export type WebSocketServerClass = new (options: { noServer: true; perMessageDeflate: false; maxPayload: number }) => WebSocketServerLike;

/** The WebSocket server class, or a loader of it: most runs never open the live socket, so it loads on first use. */
export type WebSocketServerSource = WebSocketServerClass | (() => Promise<WebSocketServerClass>);

interface Connection {
  id: number;
  ws: SocketLike;
  userId: string;
  token: string;
  opened_at_ms: number;
  received: string[];
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function refuse(socket: Duplex, status: number, body: unknown = { error: "unauthorized", message: "The session has expired." }): void {
  const text = typeof body === "string" ? body : JSON.stringify(body ?? {});
  socket.end(
    `HTTP/1.1 ${status} Refused\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(text)}\r\n` +
      `Connection: close\r\n\r\n${text}`,
  );
}

const isSendable = (code: number) => (code >= 1000 && code <= 1014 && code !== 1004 && code !== 1005 && code !== 1006) || (code >= 3000 && code <= 4999);

export class Live {
  readonly connections = new Set<Connection>();
  /** The request log's writer, set by the server. */
  record: (entry: Omit<LoggedRequest, "seq" | "at_ms" | "status">) => LoggedRequest = () => {
    throw new Error("the live socket has no request log");
  };
  private nextId = 1;
  private wss: Promise<WebSocketServerLike | null> | null = null;

  constructor(
    private readonly service: FakeService,
    private readonly scripts: Scripts,
    private readonly source: WebSocketServerSource | undefined,
  ) {}

  private server(): Promise<WebSocketServerLike | null> {
    this.wss ??= (async () => {
      if (!this.source) return null;
      // A class is a function too; a loader is an arrow function, which has no prototype.
      const WebSocketServer = this.source.prototype ? (this.source as WebSocketServerClass) : await (this.source as () => Promise<WebSocketServerClass>)();
      return new WebSocketServer({ noServer: true, perMessageDeflate: false, maxPayload: 1024 * 1024 });
    })();
    return this.wss;
  }

  upgrade(req: http.IncomingMessage, socket: Duplex, head: Buffer): void {
    this.accept(req, socket, head).catch(() => socket.destroy());
  }

  private async accept(req: http.IncomingMessage, socket: Duplex, head: Buffer): Promise<void> {
    const url = new URL(req.url ?? "/", "http://stand-in");
    const headers: [string, string][] = [];
    for (let i = 0; i < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i]!.toLowerCase(), req.rawHeaders[i + 1]!]);
    const entry = this.record({ method: req.method ?? "GET", path: url.pathname, query: url.search, headers, body: "", body_bytes: 0 });
    const done = (status: number | string) => {
      entry.status = status;
    };
    if (url.pathname !== "/v1/live") {
      done(404);
      return refuse(socket, 404, { error: "not_found", message: "Not found." });
    }
    const script = this.scripts.take("GET", url.pathname);
    if (script) {
      entry.script = script.id;
      if (script.delay_ms > 0) await sleep(script.delay_ms);
      if (script.action === "drop") {
        done("dropped");
        return void socket.destroy();
      }
      if (script.action === "answer" && script.close_code === undefined) {
        done(script.status);
        return refuse(socket, script.status, script.body);
      }
    }
    const fault = this.handshakeFault(req, url);
    if (fault) {
      done(400);
      return refuse(socket, 400, { error: "bad_request", message: fault });
    }
    const token = url.searchParams.get("token")!;
    const caller = this.service.authenticate(token);
    if (!caller?.account) {
      done(401);
      return refuse(socket, 401);
    }
    const wss = await this.server();
    if (!wss) {
      done(503);
      return refuse(socket, 503, { error: "unavailable", message: "This stand-in runs without a live socket." });
    }
    const userId = caller.account.user.id;
    entry.user_id = userId;
    wss.handleUpgrade(req, socket, head, (ws) => {
      done(101);
      const connection: Connection = { id: this.nextId++, ws, userId, token, opened_at_ms: this.service.now(), received: [] };
      this.connections.add(connection);
      ws.on("message", (data, isBinary) => connection.received.push(isBinary ? `<binary ${data.length}>` : String(data)));
      ws.on("close", () => this.connections.delete(connection));
      ws.on("error", () => this.connections.delete(connection));
      if (script?.close_code !== undefined) return this.close(connection, { code: script.close_code, drop: false });
      ws.send(JSON.stringify({ type: "hello", server_time: this.service.isoNow() }), { binary: false });
    });
  }

  // The desktop's handshake carries its token in the query only: no authorization, cookie, subprotocol or extension.
  private handshakeFault(req: http.IncomingMessage, url: URL): string | null {
    if (!url.searchParams.has("token")) return "token: missing from the query";
    if (!this.service.config.strict_headers) return null;
    if (req.headers.authorization !== undefined) return "authorization: the live socket takes its token in the query";
    if (req.headers.cookie !== undefined) return "cookie: the live socket takes no cookie";
    if (req.headers["sec-websocket-protocol"] !== undefined) return "sec-websocket-protocol: no subprotocol is spoken";
    if (req.headers["sec-websocket-extensions"] !== undefined) return "sec-websocket-extensions: no extension is spoken";
    return null;
  }

  private select(userId: string | null, connectionId: number | null): Connection[] {
    return [...this.connections].filter(
      (connection) => (userId === null || connection.userId.toLowerCase() === userId.toLowerCase()) && (connectionId === null || connection.id === connectionId),
    );
  }

  /** Sends a message (an object as JSON, a text as it is) to the chosen sockets; the number reached. */
  push({ userId = null, connectionId = null, message, binary = false }: { userId?: string | null; connectionId?: number | null; message: unknown; binary?: boolean }): number {
    const targets = this.select(userId, connectionId);
    const data = typeof message === "string" ? message : JSON.stringify(message);
    for (const connection of targets) connection.ws.send(binary ? Buffer.from(data) : data, { binary });
    return targets.length;
  }

  /** Closes sockets with a close frame of the code (null: a frame without a code), or with `drop` without any frame. */
  closeSockets({ userId = null, connectionId = null, code = 1000, drop = false }: { userId?: string | null; connectionId?: number | null; code?: number | null; drop?: boolean }): number {
    const targets = this.select(userId, connectionId);
    for (const connection of targets) this.close(connection, { code, drop });
    return targets.length;
  }

  private close(connection: Connection, { code, drop }: { code: number | null; drop: boolean }): void {
    const { ws } = connection;
    if (drop) return ws.terminate();
    if (code !== null && isSendable(code)) return ws.close(code);
    // A code the library refuses to send (1005, 1006, 5000 ...) or none at all: a raw close frame.
    const payload = code === null ? Buffer.alloc(0) : Buffer.from([(code >> 8) & 0xff, code & 0xff]);
    ws._socket.write(Buffer.concat([Buffer.from([0x88, payload.length]), payload]));
    ws._socket.end();
  }

  list() {
    return [...this.connections].map(({ id, userId, token, opened_at_ms, received }) => ({ id, user_id: userId, token, opened_at_ms, received }));
  }

  closeAll(): void {
    for (const connection of this.connections) connection.ws.terminate();
  }
}
