// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { actionIcons, glyphs } from "../lib/icons.ts";
import { navIcons } from "../lib/nav-icons.ts";
import { blockTypes, blockTypeWords, relationWords } from "../lib/vocabulary.ts";
import { Button } from "./button.tsx";
import { CategoryChip, Chip, ChipButton, IconTile, KindChip } from "./chips.tsx";
import { Duration } from "./duration.tsx";
import { EmptyState } from "./empty-state.tsx";
import { KeyChip, KeyChips, TextField } from "./fields.tsx";
import { useMedia } from "./hooks.ts";
import { BlockGlyph, Glyph, Icon } from "./icons.tsx";
import { NavIcon } from "./nav-icon.tsx";
import { BrandMark } from "./brand-mark.tsx";
import { saveFile, DOWNLOAD_URL_LIFE_MS } from "./save-file.ts";
import { Segmented } from "./segmented.tsx";
import { areaCategory, blockTint, categoryTint, relationTint, tint } from "./tints.ts";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const styleOf = (element: Element) => (element as HTMLElement).style;

describe("Button", () => {
  it.each([
    [{}, "btn press"],
    [{ variant: "primary" as const }, "btn press btn--primary"],
    [{ variant: "danger" as const, size: "sm" as const }, "btn press btn--danger btn--sm"],
    [{ variant: "ghost" as const, icon: true, className: "extra" }, "btn press btn--ghost btn--icon extra"],
  ])("%j has the classes %s", (props, classes) => {
    render(<Button {...props}>Go</Button>);
    const button = screen.getByRole("button", { name: "Go" });
    expect([button.className, button.getAttribute("type")]).toEqual([classes, "button"]);
  });

  it("keeps a given type", () => {
    render(<Button type="submit">Send</Button>);
    expect(screen.getByRole("button").getAttribute("type")).toBe("submit");
  });

  it("cannot be pressed while busy, and says so", () => {
    const pressed = vi.fn();
    const { rerender } = render(<Button busy onClick={pressed}>Save</Button>);
    const button = screen.getByRole("button", { name: "Save" });
    fireEvent.click(button);
    expect([pressed.mock.calls.length, (button as HTMLButtonElement).disabled, button.getAttribute("aria-busy")]).toEqual([0, true, "true"]);
    rerender(<Button onClick={pressed}>Save</Button>);
    fireEvent.click(button);
    expect([pressed.mock.calls.length, button.hasAttribute("aria-busy")]).toEqual([1, false]);
  });
});

describe("icons", () => {
  it.each([
    ["an action icon", <Icon name="mic" />, "icon", "0 0 24 24", "1.75", "20"],
    ["a trio icon of the areas screens", <Icon name="insights" size={24} />, "icon", "0 0 24 24", "1.75", "24"],
    ["a glyph", <Glyph name="cup" />, "glyph", "0 0 16 16", "1.5", "12"],
    ["a navigation icon", <NavIcon name="today" />, "nx-icon", "0 0 24 24", "1.6", "20"],
    ["a current navigation icon", <NavIcon name="today" strong />, "nx-icon", "0 0 24 24", "1.8", "20"],
  ])("%s is a hidden line drawing in the text colour", (_, element, className, viewBox, stroke, size) => {
    const { container } = render(element);
    const svg = container.querySelector("svg")!;
    expect([svg.getAttribute("class"), svg.getAttribute("viewBox"), svg.getAttribute("stroke-width"), svg.getAttribute("width")]).toEqual([
      className,
      viewBox,
      stroke,
      size,
    ]);
    expect([svg.getAttribute("aria-hidden"), svg.getAttribute("stroke"), svg.getAttribute("stroke-linecap")]).toEqual(["true", "currentColor", "round"]);
  });

  it("names a labelled navigation icon as an image", () => {
    render(<NavIcon name="people" label="People" />);
    expect(screen.getByRole("img", { name: "People" }).getAttribute("aria-hidden")).toBeNull();
  });

  it("draws the untracked glyph dashed", () => {
    const { container } = render(<BlockGlyph type="untracked" />);
    expect(container.querySelector("path")!.getAttribute("stroke-dasharray")).toBe("2.4 2.1");
  });

  it("has a drawing for every name the vocabulary and the navigation use", () => {
    for (const type of blockTypes) {
      expect(glyphs).toHaveProperty(blockTypeWords[type].glyph);
      expect(navIcons).toHaveProperty(type);
    }
    for (const words of Object.values(relationWords)) if (words.glyph) expect(glyphs).toHaveProperty(words.glyph);
    for (const name of ["work", "health", "relationships", "finance", "knowledge", "private", "misc"]) expect(navIcons).toHaveProperty(name);
    expect(Object.keys(actionIcons)).toHaveLength(23);
    expect(Object.keys(glyphs)).toHaveLength(23);
  });

  it.each([
    [24, "small", undefined],
    [33.6, "small", undefined],
    [34, "master", undefined],
    [40, "master", "QUV"],
  ])("draws the brand mark %d px high in the %s cut", (height, cut, label) => {
    const { container } = render(<BrandMark height={height} label={label} />);
    const svg = container.querySelector("svg")!;
    expect([svg.getAttribute("class"), svg.dataset.cut, svg.getAttribute("height")]).toEqual(["quv-mark", cut, String(height)]);
    if (label) expect(screen.getByRole("img", { name: label })).toBe(svg);
    else expect(svg.getAttribute("aria-hidden")).toBe("true");
  });

  it("marks the quiet tone", () => {
    const { container } = render(<BrandMark tone="quiet" />);
    expect(container.querySelector("svg")!.dataset.tone).toBe("quiet");
  });
});

describe("chips and tiles", () => {
  it("gives a chip its tone", () => {
    render(
      <>
        <Chip>Plain</Chip>
        <Chip tone="warning">Late</Chip>
      </>,
    );
    expect([screen.getByText("Plain").className, screen.getByText("Late").className]).toEqual(["chip", "chip chip--warning"]);
  });

  it("exposes a chip button's pressed state only when it is a toggle", () => {
    render(
      <>
        <ChipButton>Plain</ChipButton>
        <ChipButton selected>On</ChipButton>
        <ChipButton selected={false}>Off</ChipButton>
      </>,
    );
    const [plain, on, off] = ["Plain", "On", "Off"].map((name) => screen.getByRole("button", { name }));
    expect([plain!.className, plain!.hasAttribute("aria-pressed")]).toEqual(["chip press", false]);
    expect([on!.className, on!.getAttribute("aria-pressed")]).toEqual(["chip press chip--selected", "true"]);
    expect([off!.className, off!.getAttribute("aria-pressed")]).toEqual(["chip press", "false"]);
  });

  it("paints category and kind chips and tiles with their tints", () => {
    const { container } = render(
      <>
        <CategoryChip category="teal">Health</CategoryChip>
        <KindChip type="meeting" />
        <KindChip type="meeting" glyph="call" className="called" />
        <IconTile tint={tint({ category: "plum" })}>P</IconTile>
      </>,
    );
    const chip = screen.getByText("Health");
    expect([chip.className, styleOf(chip).getPropertyValue("--cf"), chip.querySelector(".dot")?.getAttribute("aria-hidden")]).toEqual([
      "chip cat",
      "var(--quv-category-teal-fill)",
      "true",
    ]);
    const kind = container.querySelector(".kind-chip")!;
    expect([kind.getAttribute("aria-hidden"), styleOf(kind).getPropertyValue("--te"), kind.querySelector("svg")?.getAttribute("width")]).toEqual([
      "true",
      "var(--quv-block-meeting-edge)",
      "14",
    ]);
    expect(styleOf(screen.getByText("P")).getPropertyValue("--tt")).toBe("var(--quv-category-plum-text)");
    const [pair, call] = [kind, container.querySelector(".called")!].map((chip) => chip.querySelector("path")!.getAttribute("d"));
    expect(pair).not.toBe(call);
  });
});

describe("segmented choice", () => {
  const options = [
    { value: "left", label: "Left" },
    { value: "so_far", label: "So far", ariaLabel: "Time so far" },
  ] as const;

  it("is a fieldset with a hidden legend and one pressed button", () => {
    const changed = vi.fn();
    const { container } = render(<Segmented label="Timer shows" value="left" options={options} onChange={changed} quiet fill />);
    const fieldset = container.querySelector("fieldset")!;
    expect(fieldset.className).toBe("seg seg--quiet seg--fill");
    expect(fieldset.querySelector("legend")).toMatchObject({ className: "sr-only", textContent: "Timer shows" });
    expect(screen.getByRole("group", { name: "Timer shows" })).toBe(fieldset);
    expect(screen.getByRole("button", { name: "Left" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Time so far" }));
    fireEvent.click(screen.getByRole("button", { name: "Left" }));
    expect(changed.mock.calls).toEqual([["so_far"]]);
  });

  it("cannot be changed while disabled", () => {
    const changed = vi.fn();
    render(<Segmented label="Timer" value="left" options={options} onChange={changed} disabled />);
    fireEvent.click(screen.getByRole("button", { name: "Time so far" }));
    expect(changed).not.toHaveBeenCalled();
  });
});

describe("fields and keys", () => {
  it("wraps an input in the field", () => {
    render(<TextField fieldClass="wide" inputClass="big" placeholder="Email" type="email" />);
    const input = screen.getByPlaceholderText("Email");
    expect([input.className, input.getAttribute("type"), input.parentElement!.className]).toEqual(["input big", "email", "field wide"]);
  });

  it.each([
    [",", "kbd kbd--mark"],
    ["⌘", "kbd kbd--mark"],
    ["`", "kbd kbd--mark"],
    ["K", "kbd"],
    ["7", "kbd"],
    ["क", "kbd"],
    ["Esc", "kbd"],
  ])("a key chip for %j has the classes %s", (key, classes) => {
    render(<KeyChip>{key}</KeyChip>);
    expect(screen.getByText(key).className).toBe(classes);
  });

  it("hides a row of key chips from screen readers", () => {
    const { container } = render(<KeyChips keys={["Alt", "`"]} />);
    const row = container.querySelector(".nx-keys")!;
    expect([row.getAttribute("aria-hidden"), row.querySelectorAll("kbd").length]).toEqual(["true", 2]);
  });
});

describe("empty state and duration", () => {
  it.each([2, 3] as const)("titles an empty state at heading level %d under the quiet mark", (level) => {
    const { container } = render(<EmptyState title="No logs yet" body="Say what you did." action={<Button>Log</Button>} level={level} />);
    expect(screen.getByRole("heading", { level, name: "No logs yet" })).toBeTruthy();
    const mark = container.querySelector(".empty > svg.quv-mark")!;
    expect([mark.getAttribute("height"), mark.getAttribute("data-tone")]).toEqual(["28", "quiet"]);
    expect(screen.getByText("Say what you did.").className).toBe("small muted");
  });

  it.each([
    [61 * 60_000, "1 h 01 m", ["h", "m"], "1 hour 1 minute"],
    [5 * 60_000, "5 m", ["m"], "5 minutes"],
  ])("shows %d ms as %j and says it in words", (ms, shown, units, said) => {
    const { container } = render(<Duration ms={ms} />);
    const visible = container.querySelector('[aria-hidden="true"]')!;
    expect(visible.textContent).toBe(shown);
    expect([...visible.querySelectorAll(".unit")].map((unit) => unit.textContent!.trim())).toEqual(units);
    expect(container.querySelector(".sr-only")!.textContent).toBe(said);
  });
});

describe("hooks", () => {
  it("follows a media query, and reads false where there are none", () => {
    const listeners = new Set<() => void>();
    let matches = false;
    vi.stubGlobal("matchMedia", (query: string) => ({
      get matches() {
        return query === "(max-width: 720px)" && matches;
      },
      addEventListener: (_: string, listener: () => void) => listeners.add(listener),
      removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
    }));
    const { result, unmount } = renderHook(() => useMedia("(max-width: 720px)"));
    expect(result.current).toBe(false);
    matches = true;
    act(() => listeners.forEach((listener) => listener()));
    expect(result.current).toBe(true);
    unmount();
    expect(listeners.size).toBe(0);
    vi.stubGlobal("matchMedia", undefined);
    expect(renderHook(() => useMedia("(max-width: 720px)")).result.current).toBe(false);
  });
});

describe("tints", () => {
  it("points each short property at the stylesheet's custom property", () => {
    expect(blockTint("focus")).toEqual({
      "--bf": "var(--quv-block-focus-fill)",
      "--be": "var(--quv-block-focus-edge)",
      "--bt": "var(--quv-block-focus-text)",
    });
    expect(relationTint("distracting")["--rp"]).toBe("var(--quv-relation-distracting-pattern)");
    expect(categoryTint("amber")["--ctile"]).toBe("var(--quv-category-amber-tile)");
    expect(tint({ type: "sleep" })["--tf"]).toBe("var(--quv-block-sleep-fill)");
  });

  it.each([
    [null, "slate"],
    [{ key: "relationships" }, "rose"],
    [{ key: "work", color: "#2f716b" }, "teal"],
    [{ key: "garden", color: null }, "slate"],
  ])("paints the area %j in %s", (area, category) => {
    expect(areaCategory(area)).toBe(category);
  });
});

describe("saving a file", () => {
  it("uses the platform's saver when it has one", async () => {
    const saver = vi.fn(async () => "cancelled" as const);
    await expect(saveFile({ saveFile: saver }, "QUV journal, May.txt", "Hello")).resolves.toBe("cancelled");
    expect(saver).toHaveBeenCalledWith("QUV journal, May.txt", expect.any(Blob));
  });

  it("else downloads through a hidden link and gives the object URL back afterwards", async () => {
    vi.useFakeTimers();
    const revoked: string[] = [];
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: () => "blob:quv/1", revokeObjectURL: (url: string) => revoked.push(url) }));
    const clicks: { download: string; hidden: boolean; connected: boolean }[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ download: this.download, hidden: this.hidden, connected: this.isConnected });
    });
    await expect(saveFile(null, "QUV journal, May.html", new Blob(["<p>Hi</p>"]))).resolves.toBe("saved");
    expect(clicks).toEqual([{ download: "QUV journal, May.html", hidden: true, connected: true }]);
    expect([document.querySelectorAll("a").length, revoked]).toEqual([0, []]);
    vi.advanceTimersByTime(DOWNLOAD_URL_LIFE_MS);
    expect(revoked).toEqual(["blob:quv/1"]);
    click.mockRestore();
  });

  it("cannot save outside a document", async () => {
    vi.stubGlobal("document", undefined);
    await expect(saveFile(undefined, "a.txt", "a")).resolves.toBe("unsupported");
  });
});
