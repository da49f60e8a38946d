// The pieces the tray popup is drawn with, by its first look while the app's code loads and by the screen after it:
// one frame, so the screen takes the first look's place without a jump. They reach the desktop through the platform
// alone and import nothing of the app core, the query cache or the services.
import type { CSSProperties, ReactNode } from "react";
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import { Button } from "../../kit/button.tsx";
import { KeyChips } from "../../kit/fields.tsx";

/** The platform as the popup uses it: a test's or a partial host may lack a part, which then does nothing. */
export type TrayPlatform = Partial<Pick<PlatformAdapter, "windows" | "tray" | "capture">>;

export const openMain = (platform: TrayPlatform, path: string) => void platform.windows?.openMain(path).catch(() => {});
const openLog = (platform: TrayPlatform) => (platform.tray ? platform.tray.openQuickLog() : openMain(platform, "/today"));

export function TrayFrame({ children }: { children: ReactNode }) {
  return (
    <section className="surface-window tray" data-screen="tray" aria-label="QUV">
      {/* The popup shows no title of its own; a screen reader still hears what it is. */}
      <h1 className="sr-only">QUV</h1>
      {children}
    </section>
  );
}

/** Where text comes that is not known yet: a calm bar in the text's own line, so the line keeps its height. */
export function TrayPlaceholder({ width }: { width: string }) {
  return <span className="tray__placeholder" style={{ inlineSize: width }} aria-hidden="true" />;
}

/** The row of what runs now: its glyph in a tinted ring, and its lines beside it. */
export function TrayNowRow({ tint, style, glyph, children }: { tint: "area" | "neutral"; style?: CSSProperties; glyph: ReactNode; children: ReactNode }) {
  return (
    <div className="tray__now" data-tint={tint} style={style}>
      <span className="tray__glyph" aria-hidden="true">
        {glyph}
      </span>
      <div className="tray__now-text">{children}</div>
    </div>
  );
}

/**
 * What runs now before it is known: no glyph and no words that could be wrong, and a screen reader hears why. Its two
 * lines are a running block's, the row the popup most often opens on.
 */
export function TrayNowUnknown() {
  return (
    <TrayNowRow tint="neutral" glyph={null}>
      <p className="tray__title">
        <TrayPlaceholder width="10em" />
      </p>
      <p className="small muted">
        <TrayPlaceholder width="7em" />
      </p>
      <span className="sr-only" role="status">
        Loading…
      </span>
    </TrayNowRow>
  );
}

/** The day's line before the day is known: no total until there is one. */
export function TrayDayUnknown() {
  return (
    <p className="small tray__day">
      <TrayPlaceholder width="14em" />
    </p>
  );
}

export interface TrayControl {
  disabled: boolean;
  onClick(): void;
}

/** Pause or Resume and Stop, which act on what runs and so wait for it; Log needs only the desktop and works at once. */
export function TrayActions({ platform, paused = false, pause, stop }: { platform: TrayPlatform; paused?: boolean; pause?: TrayControl; stop?: TrayControl }) {
  return (
    <div className="tray__actions">
      <Button size="sm" disabled={!pause || pause.disabled} onClick={pause?.onClick}>
        {paused ? "Resume" : "Pause"}
      </Button>
      <Button size="sm" disabled={!stop || stop.disabled} onClick={stop?.onClick}>
        Stop
      </Button>
      <Button size="sm" variant="primary" onClick={() => openLog(platform)}>
        Log
      </Button>
    </div>
  );
}

export function TrayMenuItem({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <li>
      <button type="button" className="tray__item press" onClick={onClick}>
        {children}
      </button>
    </li>
  );
}

/**
 * The way to the rest of QUV. Its items call the desktop directly; the capture shortcut's key caps and the items
 * that need the service (`more`, before Quit) come with the screen.
 */
export function TrayMenu({ platform, captureKeys = null, more }: { platform: TrayPlatform; captureKeys?: readonly string[] | null; more?: ReactNode }) {
  const { capture } = platform;
  return (
    <ul className="tray__menu">
      <TrayMenuItem onClick={() => openMain(platform, "/today")}>Open QUV</TrayMenuItem>
      {capture && (
        <TrayMenuItem onClick={() => capture.captureThis()}>
          Capture this
          {captureKeys && <KeyChips keys={captureKeys} />}
        </TrayMenuItem>
      )}
      {more}
      <TrayMenuItem onClick={() => void platform.tray?.quit().catch(() => {})}>Quit QUV</TrayMenuItem>
    </ul>
  );
}
