// The settings screens' building blocks: a titled section, a group of rows, a row with a switch or a link, and the
// card a section shows when its data did not load.
import { Link } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { NetworkError } from "../../client/errors.ts";
import { useAppCore, useMe } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { Switch } from "../../kit/controls/switch.tsx";
import { Icon } from "../../kit/icons.tsx";
import { useMyTester } from "../../services/testers/hooks.ts";
import { SETTINGS_COPY } from "../../services/settings/patches.ts";

export function SettingsBlock({ title, sub, children }: { title: string; sub?: ReactNode; children?: ReactNode }) {
  return (
    <section className="set-section" aria-label={title}>
      <h2 className="set-section__title">{title}</h2>
      {sub && <p className="set-section__sub small muted">{sub}</p>}
      {children}
    </section>
  );
}

export function RowGroup({ label, aside, children }: { label?: string; aside?: ReactNode; children?: ReactNode }) {
  return (
    <div className="set-group" role="group" aria-label={label}>
      {label && (
        <h3 className="set-group__label xs">
          {label}
          {aside !== undefined && <span className="muted"> {aside}</span>}
        </h3>
      )}
      <div className="set-rows">{children}</div>
    </div>
  );
}

/** A row without a title sits under a group label that already names it. */
export function Row({ title, sub, end, children }: { title?: ReactNode; sub?: ReactNode; end?: ReactNode; children?: ReactNode }) {
  return (
    <div className="set-row">
      <div className="set-row__text">
        {title !== undefined && <span className="set-row__title">{title}</span>}
        {sub && <span className="set-row__sub small muted">{sub}</span>}
        {children}
      </div>
      {end}
    </div>
  );
}

export function SwitchRow({ title, sub, checked, onChange, disabled }: { title: string; sub?: ReactNode; checked: boolean; onChange(on: boolean): void; disabled?: boolean }) {
  return <Row title={title} sub={sub} end={<Switch checked={checked} onCheckedChange={onChange} disabled={disabled} aria-label={title} />} />;
}

export function LinkRow({ to, title, sub, value, search }: { to: string; title: string; sub?: ReactNode; value?: ReactNode; search?: Record<string, unknown> }) {
  return (
    <Link to={to} search={search as never} className="set-row set-row--link press">
      <span className="set-row__text">
        <span className="set-row__title">{title}</span>
        {sub && <span className="set-row__sub small muted">{sub}</span>}
      </span>
      {value !== undefined && value !== null && value !== "" && <span className="set-row__value small muted">{value}</span>}
      <Icon name="chevronRight" size={16} />
    </Link>
  );
}

/** A section that could not load: offline, or what failed (the section's own words, else the settings' own). */
export function LoadFailed({ error, retry, failed = SETTINGS_COPY.loadFailed }: { error: unknown; retry(): void; failed?: string }) {
  return (
    <div className="set-failed" role="alert">
      <p>{error instanceof NetworkError ? SETTINGS_COPY.offlineLoad : failed}</p>
      <Button size="sm" onClick={retry}>
        {SETTINGS_COPY.retry}
      </Button>
    </div>
  );
}

export function Loading({ label }: { label: string }) {
  return <div className="set-loading" role="status" aria-busy="true" aria-label={label} />;
}

/** Who sees the testers' entries: testers and administrators. */
export function useSeesTesting(): { tester: boolean; admin: boolean } {
  const admin = useMe().data?.is_admin === true;
  const tester = useMyTester().tester !== null;
  return { tester: tester || admin, admin };
}

export function BuildLine() {
  const version = useAppCore().platform.build?.version;
  return version ? <p className="set-build xs muted">QUV {version}</p> : null;
}

