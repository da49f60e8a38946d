// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { searchBrowseSchema, searchSchema, type SearchFilter } from "../../client/schemas/search.ts";
import { v7 } from "../../testing/fixtures/records.ts";
import { JournalScope, ResultRow, SearchField, SearchFilters, SearchFresh } from "./parts.tsx";
import { clearPick, emptySearch, pick, setQuery, toggleOptions, unsetChip, type SearchState } from "./state.ts";

afterEach(cleanup);

const today = "2026-03-12";
const ANA = v7(1);
const readAna: SearchFilter = { slot: "who", type: "person", id: ANA, name: "Ana", pencil: true, word: "ana", from: null, to: null };
const browse = searchBrowseSchema.parse({ people: [{ id: ANA, name: "Ana" }], groups: [], projects: [], months: [], since: "2026-01-05", kept: [{ kind: "idea", count: 2 }] });

function Filters({ start, filters }: { start: SearchState; filters: SearchFilter[] }) {
  const [state, setState] = useState(start);
  return (
    <>
      <output data-testid="state">{JSON.stringify({ q: state.q, literal: state.literal, pick: state.pick })}</output>
      <SearchFilters
        state={state}
        answer={{ filters }}
        browse={browse}
        today={today}
        zone="UTC"
        actions={{
          toggle: (slot) => setState((current) => toggleOptions(current, slot)),
          unset: (slot, chip) => setState((current) => (current.pick[slot] !== undefined ? clearPick(current, slot, chip.filter) : unsetChip(current, slot, chip.filter))),
          pick: (slot, value, chip) => setState((current) => pick(current, slot, value as never, chip?.filter ?? null)),
        }}
      />
    </>
  );
}
const shown = () => JSON.parse(screen.getByTestId("state").textContent!) as { q: string; literal: string[]; pick: Record<string, unknown> };

describe("search parts", () => {
  it("turns a pencil chip back into a word with its ×, and picks from the open options", () => {
    render(<Filters start={setQuery(emptySearch, "lunch with ana")} filters={[readAna]} />);
    const chip = screen.getByLabelText("Search the word “ana” instead");
    expect(chip.closest("[title]")!.getAttribute("title")).toBe("QUV read “ana” as a name. × searches the word instead.");
    fireEvent.click(screen.getByText("Ana"));
    const option = screen.getAllByRole("button", { name: "Ana" }).find((entry) => entry.getAttribute("aria-pressed") !== null)!;
    expect(option.getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByText("Your groups, then the people you see most. Or type a name.")).toBeTruthy();
    fireEvent.click(option);
    expect(shown()).toEqual({ q: "lunch with", literal: [], pick: { who: { type: "person", id: ANA, name: "Ana" } } });
  });

  it("makes a word plain from its chip, and opens an unset slot's options", () => {
    render(<Filters start={setQuery(emptySearch, "lunch with ana")} filters={[readAna]} />);
    fireEvent.click(screen.getByLabelText("Search the word “ana” instead"));
    expect(shown().literal).toEqual(["ana"]);
    fireEvent.click(screen.getByRole("button", { name: /Any time/ }));
    expect(screen.getByText("Any age, back to 5 Jan, when you started. Or type one, like “in March”.")).toBeTruthy();
  });

  it.each([
    ["a said log, cut at both ends, in pencil", { source: "log", text: "paid for coffee", cut_start: true, cut_end: true, status: "suggested" }, "“…paid for coffee…”", true],
    ["a meeting without words", { source: "meeting", kind: "meeting", text: null }, "A meeting", false],
    ["a stretch by its title", { source: "stretch", kind: "stretch", text: "Deep work" }, "Deep work", false],
  ])("writes a row for %s", (_, fields, said, pencil) => {
    const result = searchSchema.parse({ results: [{ id: v7(5), kind: "said", at: "2026-03-12T09:00:00Z", day: today, ...fields }], total: 1 }).results[0]!;
    let opened = "";
    render(<ResultRow result={result} terms={["coffee"]} now={Date.parse("2026-03-12T12:00:00Z")} zone="UTC" onOpen={(found) => (opened = found.id)} />);
    const row = screen.getByRole("button");
    expect(row.querySelector(".search-row__said")!.textContent).toBe(said);
    expect(row.textContent!.includes("in pencil")).toBe(pencil);
    fireEvent.click(row);
    expect(opened).toBe(v7(5));
  });

  it("shows the field's back and clear buttons only when they apply, and submits on Enter", () => {
    const events: string[] = [];
    const { rerender } = render(<SearchField value="" active={false} onChange={(text) => events.push(`change:${text}`)} onSubmit={(text) => events.push(`submit:${text}`)} />);
    expect(screen.queryByLabelText("Close search")).toBeNull();
    expect(screen.queryByLabelText("Clear the search")).toBeNull();
    rerender(<SearchField value="rent" active onChange={(text) => events.push(`change:${text}`)} onSubmit={(text) => events.push(`submit:${text}`)} onClose={() => events.push("close")} />);
    fireEvent.click(screen.getByLabelText("Clear the search"));
    fireEvent.click(screen.getByLabelText("Close search"));
    fireEvent.submit(screen.getByRole("search"));
    expect(events).toEqual(["change:", "close", "submit:rent"]);
    expect(screen.getByLabelText("Find something you said").getAttribute("spellcheck")).toBe("false");
  });

  it("offers the journal only when it was not searched, and quotes each tag example", () => {
    let asked = 0;
    const { rerender } = render(<JournalScope answer={{ journal: false }} onUseJournal={() => (asked += 1)} />);
    fireEvent.click(screen.getByText("Use my journal"));
    expect(asked).toBe(1);
    rerender(<JournalScope answer={{ journal: true }} onUseJournal={() => {}} />);
    expect(screen.queryByText("Use my journal")).toBeNull();
    cleanup();
    render(<SearchFresh />);
    expect(screen.getByText(/as you say it/).textContent).toBe("Add a tag as you say it: “idea: …”, “remember …”, “I learned …”, “decision: …”");
  });
});
