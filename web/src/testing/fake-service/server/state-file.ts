// The stand-in's data kept in a file between runs (`make run`), so a second run finds the same accounts, ids,
// devices, sessions and edits, and the program's stored session still works. Tests keep their data in memory.
//
// The file is JSON of every account (Maps, Sets and bigints tagged), the sessions' tokens and the service's own id
// counter. It is written whole or not at all (a temporary file renamed) shortly after each request and when the
// stand-in stops, readable by its owner only (it holds refresh tokens). A file that cannot be read back, or one of
// another format version, is renamed aside and the stand-in starts afresh, saying so: never a failed start.
import { readFileSync, renameSync, writeFileSync } from "node:fs";
import type { FakeService } from "../service.ts";
import type { TokenEntry } from "../sessions.ts";
import { newAccount, type AccountState } from "../state.ts";

/** Raise when a stored shape changes so that an older file cannot be read into it: such a file is set aside. */
export const STATE_VERSION = 1;
const FORMAT = "quv-stand-in-state";

export class StateFileError extends Error {}

// ---- values with Maps, Sets and bigints, as JSON ----

function encodeValue(value: unknown, where: string): unknown {
  if (value === null || typeof value === "string" || typeof value === "boolean") return value;
  if (typeof value === "number") {
    if (!Number.isFinite(value)) throw new StateFileError(`${where}: ${value} cannot be kept`);
    return value;
  }
  if (typeof value === "bigint") return { $bigint: value.toString() };
  if (value === undefined) return undefined;
  if (Array.isArray(value)) return value.map((item, index) => encodeValue(item, `${where}[${index}]`) ?? null);
  if (value instanceof Map) return { $map: [...value].map(([key, item]) => [encodeValue(key, `${where} key`), encodeValue(item, `${where}.${String(key)}`)]) };
  if (value instanceof Set) return { $set: [...value].map((item) => encodeValue(item, `${where} item`)) };
  const prototype = Object.getPrototypeOf(value) as unknown;
  if (typeof value === "object" && (prototype === Object.prototype || prototype === null)) {
    const out: Record<string, unknown> = {};
    for (const [key, item] of Object.entries(value)) {
      if (key.startsWith("$")) throw new StateFileError(`${where}.${key}: a key of this form cannot be kept`);
      const encoded = encodeValue(item, `${where}.${key}`);
      if (encoded !== undefined) out[key] = encoded;
    }
    return out;
  }
  // A function or a class's object would come back as something else: better to fail where the data is made.
  throw new StateFileError(`${where}: a ${typeof value === "function" ? "function" : "class instance"} cannot be kept`);
}

function decodeValue(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(decodeValue);
  if (value === null || typeof value !== "object") return value;
  const tagged = value as Partial<Record<"$map" | "$set" | "$bigint", unknown>>;
  if ("$map" in tagged) {
    if (!Array.isArray(tagged.$map)) throw new StateFileError("a map that is not a list of pairs");
    return new Map(
      tagged.$map.map((pair) => {
        if (!Array.isArray(pair) || pair.length !== 2) throw new StateFileError("a map entry that is not a pair");
        return [decodeValue(pair[0]), decodeValue(pair[1])];
      }),
    );
  }
  if ("$set" in tagged) {
    if (!Array.isArray(tagged.$set)) throw new StateFileError("a set that is not a list");
    return new Set(tagged.$set.map(decodeValue));
  }
  if ("$bigint" in tagged) {
    if (typeof tagged.$bigint !== "string" || !/^-?\d+$/.test(tagged.$bigint)) throw new StateFileError("a bigint that is not a decimal number");
    return BigInt(tagged.$bigint);
  }
  return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, decodeValue(item)]));
}

// ---- the service's data ----

interface SavedAccount {
  /** Whether the account's seed has run (an unfilled demo account is filled on its first use, as at the start). */
  filled: boolean;
  data: Record<string, unknown>;
}

interface SavedState {
  format: typeof FORMAT;
  version: number;
  saved_at: string;
  id_counter: number;
  accounts: SavedAccount[];
  access_tokens: [string, TokenEntry][];
  refresh_tokens: [string, TokenEntry][];
}

/** The service's data as the file's text. */
export function encodeState(service: FakeService): string {
  const accounts = service.allAccounts().map((account): SavedAccount => {
    const { seed, ...data } = account;
    return { filled: seed === null, data: encodeValue(data, account.user.email) as Record<string, unknown> };
  });
  const saved: SavedState = {
    format: FORMAT,
    version: STATE_VERSION,
    saved_at: service.isoNow(),
    id_counter: service.idCounter,
    accounts,
    access_tokens: [...service.sessions.accessTokens],
    refresh_tokens: [...service.sessions.refreshTokens],
  };
  return JSON.stringify(saved);
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

function tokenEntries(value: unknown, name: string): [string, TokenEntry][] {
  if (!Array.isArray(value)) throw new StateFileError(`${name}: not a list`);
  return value.map((pair: unknown) => {
    const [token, entry] = Array.isArray(pair) ? (pair as unknown[]) : [];
    if (typeof token !== "string" || !isRecord(entry) || typeof entry.userId !== "string" || typeof entry.deviceId !== "string" || typeof entry.expiresAt !== "number")
      throw new StateFileError(`${name}: an entry that is not a token and its session`);
    return [token, { userId: entry.userId, deviceId: entry.deviceId, expiresAt: entry.expiresAt }];
  });
}

/** An account read back over a new one's fields, so a field added since the file was written starts at its default. */
function accountOf(saved: unknown, index: number): { account: AccountState; filled: boolean } {
  if (!isRecord(saved) || !isRecord(saved.data) || typeof saved.filled !== "boolean") throw new StateFileError(`account ${index}: not an account`);
  const data = decodeValue(saved.data) as Partial<AccountState> & Record<string, unknown>;
  const user = data.user as Partial<AccountState["user"]> | undefined;
  if (!isRecord(user) || typeof user.id !== "string" || typeof user.email !== "string" || typeof data.deviceId !== "string")
    throw new StateFileError(`account ${index}: no user id, e-mail or device`);
  const fresh = newAccount(user.id, data.deviceId, user.email);
  for (const [key, value] of Object.entries(data)) {
    const expected = fresh[key as keyof AccountState];
    if (expected !== undefined && expected !== null && value !== null && typeof expected !== typeof value)
      throw new StateFileError(`account ${index}: ${key} is a ${typeof value}, not a ${typeof expected}`);
  }
  return { account: { ...fresh, ...data, seed: null } as AccountState, filled: saved.filled };
}

/**
 * Reads the file's text into the service in place of its accounts and sessions. `unfilled` gets each account
 * whose seed had not run yet, to give it its seed again. Throws StateFileError (and changes nothing) when the
 * text is not a state of this version.
 */
export function restoreState(service: FakeService, text: string, unfilled: (account: AccountState) => void): void {
  let saved: unknown;
  try {
    saved = JSON.parse(text);
  } catch (error) {
    throw new StateFileError(`not JSON (${(error as Error).message})`);
  }
  if (!isRecord(saved) || saved.format !== FORMAT) throw new StateFileError("not a state file of the stand-in");
  if (saved.version !== STATE_VERSION) throw new StateFileError(`written in format ${String(saved.version)}, this stand-in reads ${STATE_VERSION}`);
  if (!Array.isArray(saved.accounts)) throw new StateFileError("accounts: not a list");
  if (typeof saved.id_counter !== "number" || !Number.isInteger(saved.id_counter) || saved.id_counter < 0) throw new StateFileError("id_counter: not a count");
  const accounts = saved.accounts.map(accountOf);
  const access = tokenEntries(saved.access_tokens, "access_tokens");
  const refresh = tokenEntries(saved.refresh_tokens, "refresh_tokens");

  service.forgetAccounts();
  service.idCounter = saved.id_counter;
  for (const { account, filled } of accounts) {
    service.addAccount(account);
    if (!filled) unfilled(account);
  }
  for (const [token, entry] of access) service.sessions.accessTokens.set(token, entry);
  for (const [token, entry] of refresh) service.sessions.refreshTokens.set(token, entry);
}

// ---- the file ----

export interface StateFile {
  /** Something may have changed: the file is written soon after. */
  changed(): void;
  /** Writes the file now (when the stand-in stops). */
  save(): void;
}

/** Where a file that could not be read is moved to. */
const asidePath = (path: string, now: number) => `${path}.unreadable-${new Date(now).toISOString().replace(/[:.]/g, "-")}`;

export type LoadOutcome = { kind: "none" } | { kind: "restored" } | { kind: "set_aside"; reason: string; aside: string };

/** Restores the service from the file when there is one; a file it cannot read is moved aside, with the reason. */
export function loadStateFile(path: string, service: FakeService, unfilled: (account: AccountState) => void): LoadOutcome {
  let text: string;
  try {
    text = readFileSync(path, "utf8");
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === "ENOENT") return { kind: "none" };
    return setAside(path, service, `it cannot be read (${(error as Error).message})`);
  }
  try {
    restoreState(service, text, unfilled);
    return { kind: "restored" };
  } catch (error) {
    if (!(error instanceof StateFileError)) throw error;
    return setAside(path, service, error.message);
  }
}

/** Moves a file the stand-in will not read aside (or, when it cannot be moved, says it will be written over). */
export function setAside(path: string, service: FakeService, reason: string): Extract<LoadOutcome, { kind: "set_aside" }> {
  const aside = asidePath(path, service.now());
  try {
    renameSync(path, aside);
  } catch (error) {
    return { kind: "set_aside", reason: `${reason}; it could not be moved aside either (${(error as Error).message}), so it will be written over`, aside: path };
  }
  return { kind: "set_aside", reason, aside };
}

/**
 * Keeps the service's data in the file: written `delayMs` after the first change that is not yet saved (so a
 * burst of requests is one write), and on `save()`. A failed write is reported once per kind and tried again on
 * the next change.
 */
export function keepState(path: string, service: FakeService, report: (line: string) => void, delayMs = 250): StateFile {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let lastError: string | null = null;
  const save = () => {
    if (timer) clearTimeout(timer);
    timer = null;
    try {
      const temporary = `${path}.${process.pid}.tmp`;
      writeFileSync(temporary, encodeState(service), { mode: 0o600 });
      renameSync(temporary, path);
      lastError = null;
    } catch (error) {
      const message = (error as Error).message;
      if (message !== lastError) report(`quv-stand-in: the state could not be written to ${path}: ${message}`);
      lastError = message;
    }
  };
  return {
    changed() {
      if (timer) return;
      timer = setTimeout(save, delayMs);
      // A pending write does not keep the process alive: stopping writes the file anyway.
      timer.unref?.();
    },
    save,
  };
}
