// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { searchBrowseSchema, searchSchema, type SearchFilter } from "../../client/schemas/search.ts";
import { v7 } from "../../testing/fixtures/records.ts";
import { nothingFound } from "./chips.ts";
import { ResultRow, SearchField, SearchFilters, SearchFresh, SearchNothing, SearchScope } from "./parts.tsx";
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

  it("says what was searched, and turns the journal on only after its sheet says what that means", async () => {
    const answers = [false, true];
    let asked = 0;
    const turnOn = async () => {
      asked += 1;
      return answers.shift()!;
    };
    const answer = { journal: false, filters: [], since: "2026-01-05T08:00:00Z" };
    const { rerender } = render(<SearchScope state={emptySearch} answer={answer} today={today} zone="UTC" onUseJournal={turnOn} />);
    expect(screen.getByText(/^Searched/).textContent).toBe("Searched everything you’ve said and kept since you started on 5 Jan. Your journal isn’t searched. Use my journal");
    fireEvent.click(screen.getByRole("button", { name: "Use my journal" }));
    const sheet = screen.getByRole("dialog", { name: "Use my journal" });
    expect(sheet.textContent).toContain("One switch for Insights, search and Claude");
    expect(asked).toBe(0);
    fireEvent.click(screen.getByRole("button", { name: "Not now" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(asked).toBe(0);

    // A switch that did not turn on keeps the sheet open for another try; one that did closes it.
    fireEvent.click(screen.getByRole("button", { name: "Use my journal" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Turn it on" })));
    expect(screen.getByRole("dialog", { name: "Use my journal" })).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Turn it on" })));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(asked).toBe(2);

    rerender(<SearchScope state={emptySearch} answer={{ ...answer, journal: true }} today={today} zone="UTC" onUseJournal={turnOn} />);
    expect(screen.queryByRole("button", { name: "Use my journal" })).toBeNull();
    expect(screen.getByText(/^Searched/).textContent).toContain("Your journal is included.");
  });

  it("says what found nothing, and offers to widen by the filters that would find more", () => {
    const lastWeek: SearchFilter = { slot: "time", type: "time", id: "last_week", name: null, pencil: true, word: "last week", from: "2026-03-02", to: "2026-03-08" };
    const state = setQuery(emptySearch, "chai last week with ana");
    const answer = searchSchema.parse({
      results: [],
      total: 0,
      terms: ["chai"],
      filters: [lastWeek, readAna],
      since: "2026-01-05T08:00:00Z",
      widen: { time: 4, who: 0, project: null, kind: null },
    });
    const widened: string[] = [];
    render(<SearchNothing nothing={nothingFound(state, answer, today, "UTC")} onWiden={(slot) => widened.push(slot)} />);
    expect(screen.getByText(/^I couldn’t find/).textContent).toBe("I couldn’t find “chai” in your logs from last week.");
    expect(screen.getByText(/^Searched/).textContent).toBe("Searched 2–8 Mar, with Ana.");
    expect(screen.getAllByRole("button").map((button) => button.textContent)).toEqual(["Any time · 4"]);
    fireEvent.click(screen.getByRole("button", { name: "Any time · 4" }));
    expect(widened).toEqual(["time"]);
  });

  it("quotes each tag example of the first-use block", () => {
    render(<SearchFresh />);
    expect(screen.getByText(/as you say it/).textContent).toBe("Add a tag as you say it: “idea: …”, “remember …”, “I learned …”, “decision: …”");
  });
});
