// Everything the stand-in keeps, in memory: accounts with their data, issued codes and tokens, the log of what
// it received, the scripted failures and its settings.
import { randomBytes, randomUUID } from 'node:crypto';

export const DEMO_EMAIL = 'demo@quv.example';
export const DEMO_CODE = '246810';

export const DEFAULT_CONFIG = Object.freeze({
  access_ttl_ms: 15 * 60_000,
  refresh_ttl_ms: 30 * 24 * 3_600_000,
  code_ttl_ms: 10 * 60_000,
  // Every /v1/ request must carry the client headers (x-client-time, ...).
  strict_headers: true,
  // A larger request body is answered 413 (events and everything else).
  max_body_bytes: 64 * 1024 * 1024,
  events_max_body_bytes: 16 * 1024 * 1024,
  // How far ahead of the stand-in's clock an event may start, and how old it may be.
  events_future_ms: 10 * 60_000,
  events_max_age_ms: 400 * 24 * 3_600_000,
  // Every request is logged to stdout as one line.
  verbose: false,
});

// A version-7 UUID, as the service gives its users and devices.
export function uuidV7(now = Date.now()) {
  const bytes = randomBytes(16);
  bytes.writeUIntBE(now, 0, 6);
  bytes[6] = 0x70 | (bytes[6] & 0x0f);
  bytes[8] = 0x80 | (bytes[8] & 0x3f);
  const hex = bytes.toString('hex');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

const token = (prefix) => `${prefix}${randomBytes(24).toString('base64url')}`;

export class ServiceState {
  constructor({ clock = Date.now, print = (line) => process.stdout.write(`${line}\n`), demoCode = DEMO_CODE } = {}) {
    this.clock = clock;
    this.print = print;
    this.demoCode = demoCode;
    this.config = { ...DEFAULT_CONFIG };
    this.accounts = new Map(); // user id -> account
    this.byEmail = new Map(); // lower-case e-mail -> user id
    this.accessTokens = new Map(); // token -> { userId, deviceId, expiresAt }
    this.refreshTokens = new Map(); // token -> { userId, deviceId, expiresAt }
    this.codes = []; // every issued sign-in code, in order
    this.linkTokens = new Map(); // link token -> { email, expiresAt, challenge }
    this.received = [];
    this.nextRequestSeq = 1;
    this.scripts = [];
    this.nextScriptId = 1;
    this.listeners = new Map(); // area name -> hooks other areas may call (live push, ...)
    this.demo = this.createAccount(DEMO_EMAIL, { name: 'Demo' });
  }

  now() {
    return this.clock();
  }

  // ---- accounts

  createAccount(email, { name = null } = {}) {
    const key = email.trim().toLowerCase();
    const existing = this.byEmail.get(key);
    if (existing) return this.accounts.get(existing);
    const now = this.now();
    const account = {
      id: uuidV7(now),
      email: key,
      name,
      time_zone: 'UTC',
      created_at: now,
      devices: new Map(),
      // Each area keeps its data under its own name (events, meetings, nudges, settings, store).
      data: {},
    };
    this.accounts.set(account.id, account);
    this.byEmail.set(key, account.id);
    return account;
  }

  accountByEmail(email) {
    const id = this.byEmail.get(String(email).trim().toLowerCase());
    return id ? this.accounts.get(id) : undefined;
  }

  // An area's data of one account, made on first use.
  area(account, name, make) {
    account.data[name] ??= make();
    return account.data[name];
  }

  // ---- sign-in

  issueCode(email) {
    const account = this.createAccount(email);
    const code = account.email === DEMO_EMAIL ? this.demoCode : String(100000 + Math.floor(Math.random() * 900000));
    const linkToken = token('ql_').slice(0, 64);
    const now = this.now();
    const entry = { email: account.email, code, link_token: linkToken, at_ms: now, expires_at_ms: now + this.config.code_ttl_ms, used: false };
    this.codes.push(entry);
    this.linkTokens.set(linkToken, { email: account.email, expiresAt: entry.expires_at_ms, challenge: null });
    this.print(`QUV_STANDIN_CODE email=${account.email} code=${code} link=quv://auth/verify?token=${linkToken}`);
    return entry;
  }

  // True when `code` is a live code of `email` (the demo's fixed code always is); a code works once.
  takeCode(email, code) {
    const account = this.accountByEmail(email);
    if (!account) return undefined;
    if (account.email === DEMO_EMAIL && code === this.demoCode) return account;
    const entry = this.codes.find(
      (c) => c.email === account.email && c.code === code && !c.used && c.expires_at_ms > this.now(),
    );
    if (!entry) return undefined;
    entry.used = true;
    return account;
  }

  takeLinkToken(linkToken) {
    const entry = this.linkTokens.get(linkToken);
    if (!entry) return undefined;
    this.linkTokens.delete(linkToken);
    if (entry.expiresAt <= this.now()) return undefined;
    return { account: this.accountByEmail(entry.email), challenge: entry.challenge };
  }

  // A link token that a Google sign-in with this PKCE challenge returns with.
  issueGoogleToken(email, challenge) {
    const account = this.createAccount(email);
    const linkToken = token('qg_').slice(0, 64);
    this.linkTokens.set(linkToken, { email: account.email, expiresAt: this.now() + this.config.code_ttl_ms, challenge });
    this.print(`QUV_STANDIN_GOOGLE email=${account.email} link=quv://auth/verify?token=${linkToken}`);
    return linkToken;
  }

  // A new session of `account` on a new device: the sign-in answer.
  signIn(account, device) {
    const now = this.now();
    const deviceId = uuidV7(now);
    account.devices.set(deviceId, {
      id: deviceId,
      platform: device.platform,
      name: device.name,
      app_version: device.app_version ?? null,
      created_at: now,
      last_seen_at: now,
      revoked_at: null,
    });
    return this.issueTokens(account, deviceId);
  }

  issueTokens(account, deviceId) {
    const now = this.now();
    const access = token('qa_');
    const refresh = token('qr_');
    const accessExpires = now + this.config.access_ttl_ms;
    const refreshExpires = now + this.config.refresh_ttl_ms;
    this.accessTokens.set(access, { userId: account.id, deviceId, expiresAt: accessExpires });
    this.refreshTokens.set(refresh, { userId: account.id, deviceId, expiresAt: refreshExpires });
    return {
      access_token: access,
      access_expires_at: new Date(accessExpires).toISOString(),
      refresh_token: refresh,
      refresh_expires_at: new Date(refreshExpires).toISOString(),
      user: this.userRecord(account),
      device_id: deviceId,
    };
  }

  // Rotates a refresh token: the old one is spent; undefined when it is unknown, spent or expired.
  refresh(refreshToken) {
    const entry = this.refreshTokens.get(refreshToken);
    if (!entry) return undefined;
    this.refreshTokens.delete(refreshToken);
    const account = this.accounts.get(entry.userId);
    const device = account?.devices.get(entry.deviceId);
    if (!account || !device || device.revoked_at !== null || entry.expiresAt <= this.now()) return undefined;
    return this.issueTokens(account, entry.deviceId);
  }

  // The session of a bearer token: { account, deviceId } or undefined.
  authenticate(accessToken) {
    const entry = this.accessTokens.get(accessToken);
    if (!entry || entry.expiresAt <= this.now()) return undefined;
    const account = this.accounts.get(entry.userId);
    const device = account?.devices.get(entry.deviceId);
    if (!account || !device || device.revoked_at !== null) return undefined;
    device.last_seen_at = this.now();
    return { account, deviceId: entry.deviceId, token: accessToken };
  }

  // Ends a device's session: every token of it stops working.
  endDeviceSession(userId, deviceId) {
    for (const map of [this.accessTokens, this.refreshTokens]) {
      for (const [key, entry] of map) if (entry.userId === userId && entry.deviceId === deviceId) map.delete(key);
    }
  }

  // Makes access tokens stop working before their time (all of them, those of one account, or one token).
  expireAccess({ userId = null, accessToken = null } = {}) {
    let count = 0;
    for (const [key, entry] of this.accessTokens) {
      if ((accessToken && key !== accessToken) || (userId && entry.userId !== userId)) continue;
      this.accessTokens.delete(key);
      count += 1;
    }
    return count;
  }

  userRecord(account) {
    return { id: account.id, email: account.email, name: account.name, time_zone: account.time_zone, languages: ['en'] };
  }

  // ---- the request log

  record(entry) {
    const recorded = { seq: this.nextRequestSeq++, at_ms: this.now(), status: null, ...entry };
    this.received.push(recorded);
    return recorded;
  }

  // ---- hooks between areas

  on(name, hook) {
    this.listeners.set(name, hook);
  }

  call(name, ...args) {
    return this.listeners.get(name)?.(...args);
  }

  newId() {
    return randomUUID();
  }
}
