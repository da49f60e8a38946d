// A page of the kit's pieces under the real stylesheet, for the browser tests: it applies the theme from a
// preferences store on a controlled clock and leaves handles on window.__GALLERY__ for the test to drive.
import "virtual:quv-tokens.css";
import "../host/styles/app.css";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { createStore, useStore } from "../lib/store.ts";
import { Button } from "../kit/button.tsx";
import { CategoryChip, Chip, ChipButton, KindChip } from "../kit/chips.tsx";
import { Duration } from "../kit/duration.tsx";
import { EmptyState } from "../kit/empty-state.tsx";
import { KeyChips } from "../kit/fields.tsx";
import { Icon } from "../kit/icons.tsx";
import { NavIcon } from "../kit/nav-icon.tsx";
import { BrandMark } from "../kit/brand-mark.tsx";
import { LogRow } from "../kit/log/log-row.tsx";
import { Segmented } from "../kit/segmented.tsx";
import { createLevelChannel } from "../kit/voice/level.ts";
import { MicButton, VoiceRing, type MicPhase } from "../kit/voice/voice-ring.tsx";
import { applyTheme, type ThemePreferences } from "../theme/apply.ts";

const prefs = createStore<ThemePreferences>({ loaded: false, theme: "system", look: "next", weatherSky: false });
const view = createStore<{ ring: string; mic: MicPhase }>({ ring: "idle", mic: "idle" });
const channel = createLevelChannel();
let clock = Date.parse("2025-06-21T13:00:00Z");
const timers = new Map<number, () => void>();
let nextTimer = 1;
const reports: string[] = [];
let transitions = 0;

// Counts the transitions the applier starts, and lets each run.
const original = document.startViewTransition?.bind(document);
if (original) {
  document.startViewTransition = ((update: () => void) => {
    transitions += 1;
    return original(update);
  }) as typeof document.startViewTransition;
}

applyTheme(prefs, document, {
  now: () => clock,
  timeZone: "Europe/London",
  setInterval: (run) => {
    timers.set(nextTimer, run);
    return nextTimer++;
  },
  clearInterval: (handle) => timers.delete(handle as number),
  onApplied: (scheme) => reports.push(scheme),
});

function Gallery() {
  const { ring, mic } = useStore(view, (state) => state);
  return (
    <main style={{ padding: 24, display: "grid", gap: 16 }}>
      <section data-part="buttons">
        <Button variant="primary">Primary</Button> <Button busy>Busy</Button> <Button variant="ghost" icon aria-label="Close"><Icon name="close" /></Button>
      </section>
      <section data-part="chips">
        <Chip tone="success">Done</Chip> <ChipButton selected>On</ChipButton> <CategoryChip category="teal">Health</CategoryChip> <KindChip type="meeting" />
      </section>
      <section data-part="marks">
        <BrandMark height={40} label="QUV" /> <BrandMark tone="quiet" /> <NavIcon name="today" strong label="Today" />
      </section>
      <Segmented label="Timer shows" value="left" options={[{ value: "left", label: "Left" }, { value: "so_far", label: "So far" }]} onChange={() => {}} />
      <KeyChips keys={["Alt", "`"]} />
      <p data-part="duration">
        <Duration ms={61 * 60_000} />
      </p>
      <EmptyState title="No logs yet" body="Say what you did." />
      <ul data-part="rows">
        <LogRow
          item={{ kind: "block", block: { id: "b1", start_at: "2025-06-21T08:00:00Z", end_at: "2025-06-21T09:05:00Z", areas: [{ area_id: "a1", role: "main" }] } }}
          lookups={{ area: () => ({ key: "relationships" }) }}
          timeZone="Europe/London"
          open={() => {}}
        />
      </ul>
      <section data-part="mics">
        <MicButton phase={mic} start={() => view.setState({ mic: "listening" })} stop={() => view.setState({ mic: "sending" })} />
        <MicButton phase="idle" size="tray" start={() => {}} stop={() => {}} />
      </section>
      <VoiceRing phase={ring} channel={channel} size={200}>
        <MicButton phase={ring === "listening" ? "listening" : "idle"} start={() => {}} stop={() => {}} />
      </VoiceRing>
    </main>
  );
}

const root = createRoot(document.getElementById("root")!);
flushSync(() => root.render(<Gallery />));

export interface GalleryHandles {
  setPreferences(patch: Partial<ThemePreferences>): void;
  /** Moves the clock on and runs the applier's refresh. */
  tick(ms: number): void;
  setRing(phase: string): void;
  pushLevel(level: number): void;
  state(): { reports: string[]; transitions: number };
}

(window as unknown as { __GALLERY__: GalleryHandles }).__GALLERY__ = {
  setPreferences: (patch) => prefs.setState(patch),
  tick(ms) {
    clock += ms;
    for (const run of timers.values()) run();
  },
  setRing: (phase) => view.setState({ ring: phase }),
  pushLevel: (level) => channel.push(level),
  state: () => ({ reports: [...reports], transitions }),
};
