import { QueryObserver, type QueryClient } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "./app-core.ts";
import { holdReads, withReadsHeld } from "./held-reads.ts";

/** A value on a "service" whose reads can be held: each answers what the value was when the read was sent. */
function service(initial: string) {
  let value = initial;
  let holding = false;
  const held: (() => void)[] = [];
  const sent: string[] = [];
  return {
    sent,
    set: (next: string) => void (value = next),
    hold: () => void (holding = true),
    releaseReads: () => {
      holding = false;
      for (const answer of held.splice(0)) answer();
    },
    read: () => {
      const seen = value;
      sent.push(seen);
      return holding ? new Promise<string>((resolve) => held.push(() => resolve(seen))) : Promise.resolve(seen);
    },
  };
}

/** A write whose answer comes when the test says so. */
function gate() {
  let open = () => {};
  const opened = new Promise<void>((resolve) => (open = resolve));
  return { open, opened };
}

const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
});

/** A query shown on a screen (an active observer), loaded once. */
async function shown(client: QueryClient, key: string[], read: () => Promise<string>, load = true) {
  const observer = new QueryObserver(client, { queryKey: key, queryFn: read });
  stops.push(observer.subscribe(() => {}));
  if (load) await vi.waitFor(() => expect(client.getQueryData(key)).toBeDefined());
  return observer;
}

const KEY = ["meetings", "list", "all"];
const data = (client: QueryClient) => client.getQueryData<string>(KEY);

describe("reads held while a write is on its way", () => {
  it.each([
    ["sent before the write began", true],
    ["sent while the write was on its way", false],
  ])("a read %s and answered before it settles never shows the old state, and the key is read again after", async (_case, readFirst) => {
    const client = createQueryClient();
    const item = service("old");
    await shown(client, KEY, item.read);
    item.hold();
    if (readFirst) void client.invalidateQueries({ queryKey: KEY });
    const write = gate();
    const writing = withReadsHeld(client, [["meetings"]], async () => {
      client.setQueryData(KEY, "new");
      await write.opened;
      item.set("new");
    });
    if (!readFirst) void client.invalidateQueries({ queryKey: KEY });
    await vi.waitFor(() => expect(item.sent).toEqual(["old", "old"]));
    item.releaseReads();
    await vi.waitFor(() => expect(client.getQueryState(KEY)?.fetchStatus).toBe("idle"));
    expect(data(client)).toBe("new");

    write.open();
    await writing;
    await vi.waitFor(() => expect(item.sent).toEqual(["old", "old", "new"]));
    await vi.waitFor(() => expect(client.getQueryState(KEY)?.fetchStatus).toBe("idle"));
    expect(data(client)).toBe("new");
  });

  it("a write that met no read of its keys costs no read", async () => {
    const client = createQueryClient();
    const item = service("old");
    await shown(client, KEY, item.read);
    await withReadsHeld(client, [KEY], async () => {
      client.setQueryData(KEY, "new");
      item.set("new");
    });
    await Promise.resolve();
    expect(item.sent).toEqual(["old"]);
    expect(client.getQueryState(KEY)?.fetchStatus).toBe("idle");
  });

  it("leaves the reads of other keys alone", async () => {
    const client = createQueryClient();
    const other = service("theirs");
    await shown(client, ["you", "profile"], other.read);
    const write = gate();
    const writing = withReadsHeld(client, [KEY], () => write.opened);
    await client.refetchQueries({ queryKey: ["you", "profile"] });
    expect(other.sent).toEqual(["theirs", "theirs"]);
    write.open();
    await writing;
    expect(other.sent).toEqual(["theirs", "theirs"]);
  });

  it("reads a key again only once the last of two writes holding it has settled", async () => {
    const client = createQueryClient();
    const item = service("old");
    await shown(client, KEY, item.read);
    const first = holdReads(client, [["meetings"]]);
    const second = holdReads(client, [KEY]);
    void client.invalidateQueries({ queryKey: KEY });
    await vi.waitFor(() => expect(client.getQueryState(KEY)?.fetchStatus).toBe("idle"));
    first();
    first();
    await Promise.resolve();
    expect(item.sent).toEqual(["old", "old"]);
    item.set("new");
    second();
    await vi.waitFor(() => expect(data(client)).toBe("new"));
    expect(item.sent).toEqual(["old", "old", "new"]);
  });

  it("a first load cut short by a write loads once the write settles, even when the write fails", async () => {
    const client = createQueryClient();
    const item = service("old");
    item.hold();
    await shown(client, KEY, item.read, false);
    await vi.waitFor(() => expect(item.sent).toEqual(["old"]));
    const writing = withReadsHeld(client, [KEY], async () => {
      item.set("new");
      throw new Error("refused");
    });
    await expect(writing).rejects.toThrow("refused");
    item.releaseReads();
    await vi.waitFor(() => expect(data(client)).toBe("new"));
    expect(item.sent).toEqual(["old", "new"]);
  });
});
