// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { blockSchema, layerSchema, type Block, type Layer } from "../../client/schemas/timeline.ts";
import { categoryTokens } from "../../lib/tokens.ts";
import { block as blockRecord, layer as layerRecord, uuid } from "../../testing/fixtures/records.ts";
import { DevicesSection, laneSummary, type DeviceLaneUse } from "./devices-section.tsx";
import { InlineConfirm } from "./inline-confirm.tsx";
import { AreaPicker, AreasPicker, ColourPicker, categoryColor } from "./pickers.tsx";
import { Switch } from "./switch.tsx";

afterEach(cleanup);

describe("Switch", () => {
  it("asks for the opposite of what it shows, and nothing while disabled", () => {
    const change = vi.fn();
    const { rerender } = render(<Switch checked={false} onCheckedChange={change} aria-label="Places" />);
    const control = screen.getByRole("switch", { name: "Places" });
    fireEvent.click(control);
    rerender(<Switch checked onCheckedChange={change} aria-label="Places" />);
    expect(control.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(control);
    rerender(<Switch checked onCheckedChange={change} aria-label="Places" disabled />);
    fireEvent.click(control);
    expect(change.mock.calls).toEqual([[true], [false]]);
  });
});

describe("InlineConfirm", () => {
  const renderConfirm = (onConfirm: () => void | Promise<void>) =>
    render(<InlineConfirm label="Delete" question="Delete this area?" detail="Its blocks stay." cancelLabel="Keep it" onConfirm={onConfirm} />);

  it("opens with the focus on the confirm button; Escape closes it and gives the focus back to the trigger", () => {
    renderConfirm(vi.fn());
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    const confirm = screen.getByRole("button", { name: "Delete" });
    expect([document.activeElement, screen.getByText("Its blocks stay.").textContent]).toEqual([confirm, "Its blocks stay."]);
    fireEvent.keyDown(confirm, { key: "Escape" });
    expect(screen.queryByText("Delete this area?")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Delete" }));
  });

  it("closes once the confirmation has finished, and stays open when it failed", async () => {
    let finish!: () => void;
    const onConfirm = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    renderConfirm(onConfirm);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(screen.getByText("Delete this area?")).toBeTruthy();
    await act(async () => finish());
    expect(screen.queryByText("Delete this area?")).toBeNull();

    onConfirm.mockImplementationOnce(() => Promise.reject(new Error("offline")));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Delete" })));
    expect(screen.getByText("Delete this area?")).toBeTruthy();
  });

  it("cancels without confirming", () => {
    const onConfirm = vi.fn();
    renderConfirm(onConfirm);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    fireEvent.click(screen.getByRole("button", { name: "Keep it" }));
    expect([onConfirm.mock.calls.length, screen.queryByText("Delete this area?")]).toEqual([0, null]);
  });
});

describe("ColourPicker", () => {
  const nudged = (hex: string) => hex.slice(0, -1) + (hex.endsWith("0") ? "1" : "0");
  it.each([
    ["no colour and no area", null, null, "None"],
    ["a picked category", categoryColor.teal, null, "Teal"],
    ["a category's dark edge", categoryTokens.plum.dark.edge, null, "Plum"],
    ["a colour next to a category's", nudged(categoryColor.rose), null, "Rose"],
    ["a grey", "#7f7f7f", null, "Slate"],
    ["no colour on a default area", null, "health", "Green"],
  ])("shows %s as chosen", (_, value, areaKey, chosen) => {
    render(<ColourPicker label="Colour" value={value} areaKey={areaKey} allowNone onChange={vi.fn()} />);
    const checked = screen.getAllByRole("radio").filter((radio) => (radio as HTMLInputElement).checked);
    expect(checked.map((radio) => radio.getAttribute("aria-label"))).toEqual([chosen]);
  });

  it("gives the stored colour of a category, and none for None", () => {
    const change = vi.fn();
    render(<ColourPicker label="Colour" value={categoryColor.blue} allowNone onChange={change} />);
    fireEvent.click(screen.getByRole("radio", { name: "Amber" }));
    fireEvent.click(screen.getByRole("radio", { name: "None" }));
    expect(change.mock.calls).toEqual([[categoryTokens.amber.light.edge], [null]]);
  });

  it("offers no None unless asked, and then nothing is chosen for no colour", () => {
    render(<ColourPicker label="Colour" value={null} onChange={vi.fn()} />);
    const radios = screen.getAllByRole("radio") as HTMLInputElement[];
    expect([radios.length, radios.some((radio) => radio.checked)]).toEqual([8, false]);
  });
});

describe("area pickers", () => {
  const areas = [
    { id: "AAAA-1", name: "Work", archived: false },
    { id: "aaaa-2", name: "Health", archived: false },
    { id: "aaaa-3", name: "Old band", archived: true },
    { id: "aaaa-4", name: "Old club", archived: true },
  ];
  const chipNames = () => screen.getAllByRole("button").map((chip) => [chip.textContent, chip.getAttribute("aria-pressed"), (chip as HTMLButtonElement).disabled]);

  it("keeps offering a chosen archived area, compares ids without case, and clears the choice when it is pressed", () => {
    const change = vi.fn();
    const { rerender } = render(<AreaPicker label="Area" areas={areas} value="AAAA-3" onChange={change} />);
    expect(chipNames()).toEqual([
      ["Work", "false", false],
      ["Health", "false", false],
      ["Old band", "true", false],
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Old band" }));
    rerender(<AreaPicker label="Area" areas={areas} value="aaaa-1" onChange={change} />);
    fireEvent.click(screen.getByRole("button", { name: "Health" }));
    expect(change.mock.calls).toEqual([[null], ["aaaa-2"]]);
  });

  it("disables the others while the most areas are chosen, until one is removed", () => {
    const change = vi.fn();
    const { rerender } = render(<AreasPicker label="Areas" areas={areas} value={["aaaa-1", "aaaa-4"]} max={2} onChange={change} />);
    expect(chipNames()).toEqual([
      ["Work", "true", false],
      ["Health", "false", true],
      ["Old club", "true", false],
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Old club" }));
    rerender(<AreasPicker label="Areas" areas={areas} value={["aaaa-1"]} max={2} onChange={change} />);
    fireEvent.click(screen.getByRole("button", { name: "Health" }));
    expect(change.mock.calls).toEqual([[["aaaa-1"]], [["aaaa-1", "aaaa-2"]]]);
  });
});

describe("DevicesSection", () => {
  const theBlock = blockSchema.parse(blockRecord()) as Block;
  const layers = (n: number) => [layerSchema.parse(layerRecord({ id: uuid(n) })) as Layer];
  const uses: DeviceLaneUse[] = [
    {
      lane: "laptop",
      apps: [
        { app: "Code", ms: 45 * 60_000, relation: "supporting", reason: "project", layers: layers(1) },
        { app: "Slack", ms: 10 * 60_000, relation: "neutral", reason: "constructor", layers: layers(2) },
        { app: "YouTube", ms: 5 * 60_000, relation: "distracting", reason: "category", layers: layers(3) },
      ],
    },
    { lane: "phone", apps: [{ app: "Instagram", ms: 5 * 60_000, relation: "distracting", reason: null, layers: layers(4) }] },
  ];

  it.each([
    ["one app", uses[1]!.apps, "Instagram 5 m"],
    ["three apps", uses[0]!.apps, "Code 45 m and 2 more"],
  ])("sums up a lane with %s", (_, apps, summary) => {
    expect(laneSummary(apps)).toBe(summary);
  });

  it("shows nothing without lane uses", () => {
    const { container } = render(<DevicesSection uses={[]} block={theBlock} setRelation={vi.fn()} />);
    expect(container.innerHTML).toBe("");
  });

  it("opens lanes independently, with the hint while any is open, and reads only known reasons", () => {
    render(<DevicesSection uses={uses} block={theBlock} setRelation={vi.fn()} />);
    const [laptop, phone] = screen.getAllByRole("button", { expanded: false });
    expect(screen.queryByText(/Mark how each app fit/)).toBeNull();
    fireEvent.click(laptop!);
    fireEvent.click(phone!);
    fireEvent.click(phone!);
    expect([laptop!.getAttribute("aria-expanded"), phone!.getAttribute("aria-expanded")]).toEqual(["true", "false"]);
    expect(screen.getByText("Mark how each app fit. QUV remembers it for next time.")).toBeTruthy();
    const items = within(screen.getByRole("list", { name: "Laptop" })).getAllByRole("listitem");
    expect(items.map((item) => item.querySelector(".devices__reason")?.textContent ?? null)).toEqual([
      "Matches the project's name",
      null,
      "A social, video or games app",
    ]);
  });

  it("marks the app's layers with another relation, never with the current one, and not without a block", () => {
    const setRelation = vi.fn();
    const { rerender } = render(<DevicesSection uses={uses} block={theBlock} setRelation={setRelation} />);
    fireEvent.click(screen.getAllByRole("button", { expanded: false })[1]!);
    const choice = screen.getByRole("group", { name: "How Instagram fit" });
    fireEvent.click(within(choice).getByRole("button", { name: "Distracted" }));
    fireEvent.click(within(choice).getByRole("button", { name: "Helped" }));
    expect(setRelation.mock.calls).toEqual([[uses[1]!.apps[0]!.layers, theBlock, "supporting"]]);
    rerender(<DevicesSection uses={uses} block={null} setRelation={setRelation} />);
    expect((within(screen.getByRole("group", { name: "How Instagram fit" })).getByRole("button", { name: "Unrelated" }) as HTMLButtonElement).disabled).toBe(true);
  });
});
