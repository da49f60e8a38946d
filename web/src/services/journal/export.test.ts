import { describe, expect, it } from "vitest";
import type { JournalEntry } from "../../client/schemas/journal.ts";
import { documentHtml, documentText, exportRange, journalDocument, rangeChunks } from "./export.ts";

const today = "2026-03-05";
const entry = (day: string, text: string, word: string | null = null, deleted = false): JournalEntry => ({
  id: `0190f3a4-5b6c-7d8e-9f01-0000000000${day.slice(8)}`,
  day,
  text,
  word,
  how: "typed",
  written_at: `${day}T10:00:00.000Z`,
  version: 1,
  deleted_at: deleted ? `${day}T11:00:00.000Z` : null,
});

describe("export ranges", () => {
  it.each([
    [{ kind: "month" as const }, "2026-03-01", "2026-03-05", "March 2026"],
    [{ kind: "year" as const }, "2026-01-01", "2026-03-05", "2026"],
    [{ kind: "range" as const, from: "2026-03-05", to: "2026-02-03" }, "2026-02-03", "2026-03-05", "3 Feb – 5 Mar 2026"],
    [{ kind: "range" as const, from: "2025-12-28", to: "2026-01-05" }, "2025-12-28", "2026-01-05", "28 Dec 2025 – 5 Jan 2026"],
    [{ kind: "range" as const, from: "2026-04-01", to: "2026-05-01" }, "2026-03-05", "2026-03-05", "5 Mar 2026"],
  ])("%o covers %s to %s as %s", (choice, from, to, title) => {
    expect(exportRange(choice, today)).toEqual({ from, to, title });
  });

  it("fetches 400 days as 366 and then 34", () => {
    const chunks = rangeChunks("2025-01-01", "2026-02-04");
    expect(chunks).toEqual([
      { from: "2025-01-01", to: "2026-01-01" },
      { from: "2026-01-02", to: "2026-02-04" },
    ]);
    expect(rangeChunks(today, today)).toEqual([{ from: today, to: today }]);
  });
});

describe("the document", () => {
  const range = { from: "2026-03-01", to: today, title: "March 2026" };

  it("holds the live pages in order with their time and word, and escapes every text in the page form", () => {
    const entries = [entry("2026-03-05", "Fish & <chips>\n\nA \"good\" day's end", "Calm"), entry("2026-03-02", "Quiet."), entry("2026-03-03", "gone", null, true)];
    const time = [{ day: "2026-03-05", minutes: { focus: 30 }, people: [], projects: [] }];
    const document = journalDocument(range, entries, time, today);
    expect(document.days.map((day) => day.heading)).toEqual(["Monday 2 March", "Thursday 5 March"]);
    expect(document.count).toBe("2 days · 8 words");
    expect(document.foot).toBe("Made with QUV · 5 Mar 2026");
    const html = documentHtml(document);
    expect(html).toContain('<p class="words">Fish &amp; &lt;chips&gt;</p><p class="words">A &quot;good&quot; day&#39;s end</p>');
    expect(html).toContain('<p class="time">Focus 30 m, so far</p>');
    expect(html).toContain('<p class="word">In one word: <span>Calm</span></p>');
    expect(html).not.toContain("<chips>");
    expect(documentText(document)).toBe(
      "Journal · March 2026\n\n\nMonday 2 March\n\nQuiet.\n\n\nThursday 5 March\nFocus 30 m, so far\n\nFish & <chips>\n\nA \"good\" day's end\n\nIn one word: Calm\n\n\nMade with QUV · 5 Mar 2026\n",
    );
  });

  it("still builds a document for a range with no pages", () => {
    const document = journalDocument(range, [], [], today);
    expect(document.count).toBe("No days in this range");
    expect(documentHtml(document)).toContain('<p class="empty">Nothing written between these dates.</p>');
    expect(documentText(document)).toContain("\n\n\nNothing written between these dates.\n\n\n");
  });
});
