// The service's sign-in state: the codes it "mails", the sign-in links (with the PKCE challenge of a Google
// sign-in), and the access and refresh tokens of each device's session. Over HTTP every request is told apart by
// its bearer token; in process the desktop holds one session and the service follows it instead.

export interface ServiceConfig {
  access_ttl_ms: number;
  refresh_ttl_ms: number;
  code_ttl_ms: number;
  /** Every /v1/ request must carry the desktop's client headers (x-client-time, ...). */
  strict_headers: boolean;
  /** A larger request body is answered 413 (events have their own limit). */
  max_body_bytes: number;
  events_max_body_bytes: number;
  /** How far ahead of the service's clock an event may start, and how old it may be. */
  events_future_ms: number;
  events_max_age_ms: number;
  /** Every request is printed as one line. */
  verbose: boolean;
}

export const DEFAULT_CONFIG: Readonly<ServiceConfig> = Object.freeze({
  access_ttl_ms: 15 * 60_000,
  refresh_ttl_ms: 30 * 24 * 3_600_000,
  code_ttl_ms: 10 * 60_000,
  strict_headers: true,
  max_body_bytes: 64 * 1024 * 1024,
  events_max_body_bytes: 16 * 1024 * 1024,
  events_future_ms: 10 * 60_000,
  events_max_age_ms: 400 * 24 * 3_600_000,
  verbose: false,
});

export interface TokenEntry {
  userId: string;
  deviceId: string;
  expiresAt: number;
}

export interface IssuedCode {
  email: string;
  code: string;
  link_token: string;
  at_ms: number;
  expires_at_ms: number;
  used: boolean;
}

interface LinkEntry {
  email: string;
  expiresAt: number;
  /** The PKCE challenge a Google sign-in's link must be verified with, or null for a mailed link. */
  challenge: string | null;
}

// The service runs in Node and, behind the browser tests' fake host, in a page: only the web's own crypto.
const randomBytes = (count: number) => globalThis.crypto.getRandomValues(new Uint8Array(count));

export function base64url(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replaceAll("+", "-").replaceAll("/", "_").replace(/=+$/, "");
}

const token = (prefix: string, bytes = 24) => `${prefix}${base64url(randomBytes(bytes))}`;

/** A version-7 UUID of the given instant, as the service gives its users and devices. */
export function uuidV7(now: number): string {
  const bytes = randomBytes(16);
  let ms = Math.max(0, Math.floor(now));
  for (let index = 5; index >= 0; index -= 1) {
    bytes[index] = ms % 256;
    ms = Math.floor(ms / 256);
  }
  bytes[6] = 0x70 | (bytes[6]! & 0x0f);
  bytes[8] = 0x80 | (bytes[8]! & 0x3f);
  const hex = [...bytes].map((byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export class Sessions {
  readonly accessTokens = new Map<string, TokenEntry>();
  readonly refreshTokens = new Map<string, TokenEntry>();
  readonly codes: IssuedCode[] = [];
  private readonly links = new Map<string, LinkEntry>();

  constructor(
    private readonly config: ServiceConfig,
    private readonly now: () => number,
  ) {}

  /** A fresh code and sign-in link for an address. */
  issueCode(email: string, code: string): IssuedCode {
    const now = this.now();
    const entry: IssuedCode = {
      email,
      code,
      link_token: token("ql_").slice(0, 64),
      at_ms: now,
      expires_at_ms: now + this.config.code_ttl_ms,
      used: false,
    };
    this.codes.push(entry);
    this.links.set(entry.link_token, { email, expiresAt: entry.expires_at_ms, challenge: null });
    return entry;
  }

  /** Spends a live code of the address; false when there is none. */
  takeCode(email: string, code: string): boolean {
    const entry = this.codes.find((c) => c.email === email && c.code === code && !c.used && c.expires_at_ms > this.now());
    if (!entry) return false;
    entry.used = true;
    return true;
  }

  /** A link token that a Google sign-in with this challenge comes back with. */
  issueGoogleLink(email: string, challenge: string): string {
    const linkToken = token("qg_").slice(0, 64);
    this.links.set(linkToken, { email, expiresAt: this.now() + this.config.code_ttl_ms, challenge });
    return linkToken;
  }

  /** Spends a link token: its address and PKCE challenge, or undefined when it is unknown, spent or expired. */
  takeLink(linkToken: string): { email: string; challenge: string | null } | undefined {
    const entry = this.links.get(linkToken);
    if (!entry) return undefined;
    this.links.delete(linkToken);
    if (entry.expiresAt <= this.now()) return undefined;
    return { email: entry.email, challenge: entry.challenge };
  }

  /** New tokens for a device's session. */
  issueTokens(userId: string, deviceId: string) {
    const now = this.now();
    const access = token("qa_");
    const refresh = token("qr_");
    const accessExpires = now + this.config.access_ttl_ms;
    const refreshExpires = now + this.config.refresh_ttl_ms;
    this.accessTokens.set(access, { userId, deviceId, expiresAt: accessExpires });
    this.refreshTokens.set(refresh, { userId, deviceId, expiresAt: refreshExpires });
    return {
      access_token: access,
      access_expires_at: new Date(accessExpires).toISOString(),
      refresh_token: refresh,
      refresh_expires_at: new Date(refreshExpires).toISOString(),
    };
  }

  /** The live entry of an access token. */
  access(accessToken: string): TokenEntry | undefined {
    const entry = this.accessTokens.get(accessToken);
    return entry && entry.expiresAt > this.now() ? entry : undefined;
  }

  /** Spends a refresh token (the old one never works again): its entry when it was live. */
  spendRefresh(refreshToken: string): TokenEntry | undefined {
    const entry = this.refreshTokens.get(refreshToken);
    if (!entry) return undefined;
    this.refreshTokens.delete(refreshToken);
    return entry.expiresAt > this.now() ? entry : undefined;
  }

  /** Ends a device's session: none of its tokens works any more. */
  endDevice(userId: string, deviceId: string): void {
    for (const map of [this.accessTokens, this.refreshTokens]) {
      for (const [key, entry] of map) if (entry.userId === userId && entry.deviceId === deviceId) map.delete(key);
    }
  }

  /** Makes access tokens stop working early: one token, those of one account, or all. */
  expireAccess({ userId = null, accessToken = null }: { userId?: string | null; accessToken?: string | null } = {}): number {
    let count = 0;
    for (const [key, entry] of this.accessTokens) {
      if ((accessToken !== null && key !== accessToken) || (userId !== null && entry.userId !== userId)) continue;
      this.accessTokens.delete(key);
      count += 1;
    }
    return count;
  }

  clear(): void {
    this.accessTokens.clear();
    this.refreshTokens.clear();
    this.links.clear();
    this.codes.length = 0;
  }
}
