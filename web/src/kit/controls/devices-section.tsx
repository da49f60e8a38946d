// A block's "On your devices" section: per device lane, the apps seen during the block with how each fitted the
// activity. Marking an app changes every layer behind it through the block edits the block sheet passes in.
import { useState } from "react";
import type { Block, Layer, LayerRelation } from "../../client/schemas/timeline.ts";
import { shortDuration } from "../../lib/time.ts";
import { deviceLanes, relations, relationWords, type DeviceLane } from "../../lib/vocabulary.ts";
import { cx } from "../class-join.ts";
import { Icon } from "../icons.tsx";
import { Segmented } from "../segmented.tsx";
import { relationTint } from "../tints.ts";

export interface DeviceApp {
  app: string;
  ms: number;
  relation: LayerRelation;
  reason?: string | null;
  layers: readonly Layer[];
}

export interface DeviceLaneUse {
  lane: DeviceLane;
  apps: readonly DeviceApp[];
}

/** Why an app got its relation, for the reasons the user can read. */
export const RELATION_REASONS: Readonly<Record<string, string>> = {
  rule: "Your rule",
  call: "A call in a meeting",
  project: "Matches the project's name",
  people: "Names someone in it",
  meeting_title: "Shares a word with the meeting",
  voice_note: "From what you said",
  category: "A social, video or games app",
  short_check: "A quick check",
  mismatch: "Not what you said you were doing",
};

/** The text of a reason, or none for a reason this interface does not know. */
export function relationReason(reason: string | null | undefined): string | null {
  return reason && Object.hasOwn(RELATION_REASONS, reason) ? RELATION_REASONS[reason]! : null;
}

export const DEVICES_COPY = {
  heading: "On your devices",
  hint: "Mark how each app fit. QUV remembers it for next time.",
  fit: (app: string) => `How ${app} fit`,
} as const;

/** "{app} {time}" of the lane's first app, and how many more there are. */
export function laneSummary(apps: readonly Pick<DeviceApp, "app" | "ms">[]): string {
  const [first, ...rest] = apps;
  if (!first) return "";
  const lead = `${first.app} ${shortDuration(first.ms)}`;
  return rest.length > 0 ? `${lead} and ${rest.length} more` : lead;
}

export type SetRelation = (layers: readonly Layer[], block: Block, relation: LayerRelation) => void;

export interface DevicesSectionProps {
  uses: readonly DeviceLaneUse[];
  block: Block | null | undefined;
  /** The block edits' relation change. */
  setRelation: SetRelation;
}

const relationOptions = relations.map((relation) => ({ value: relation, label: relationWords[relation].short }));

export function DevicesSection({ uses, block, setRelation }: DevicesSectionProps) {
  const [open, setOpen] = useState<ReadonlySet<DeviceLane>>(() => new Set());
  if (uses.length === 0) return null;

  const toggle = (lane: DeviceLane) =>
    setOpen((current) => {
      const next = new Set(current);
      if (!next.delete(lane)) next.add(lane);
      return next;
    });

  return (
    <section className="detail-group devices" aria-label={DEVICES_COPY.heading}>
      <h3>{DEVICES_COPY.heading}</h3>
      {open.size > 0 && <p className="devices__hint">{DEVICES_COPY.hint}</p>}
      {uses.map((use) => {
        const expanded = open.has(use.lane);
        const name = deviceLanes[use.lane];
        return (
          <div key={use.lane} className="devices__lane">
            <button type="button" className="devices__toggle press" aria-expanded={expanded} onClick={() => toggle(use.lane)}>
              <span className="devices__lane-name">{name}</span> <span className="devices__summary">{laneSummary(use.apps)}</span>
              <span className={cx("devices__chevron", expanded && "devices__chevron--open")}>
                <Icon name="chevronDown" size={14} />
              </span>
            </button>
            {expanded && (
              <ul className="devices__apps" aria-label={name}>
                {use.apps.map((app) => {
                  const reason = relationReason(app.reason);
                  return (
                    <li key={app.app} className="devices__app">
                      <span className={`devices__mark devices__mark--${app.relation}`} style={relationTint(app.relation)} aria-hidden="true" />
                      <span className="devices__app-name">{app.app}</span>
                      <span className="devices__time">{shortDuration(app.ms)}</span>
                      {reason && <span className="devices__reason">{reason}</span>}
                      <Segmented
                        quiet
                        fill
                        label={DEVICES_COPY.fit(app.app)}
                        value={app.relation}
                        options={relationOptions}
                        disabled={!block}
                        onChange={(relation) => {
                          if (block) setRelation(app.layers, block, relation);
                        }}
                      />
                    </li>
                  );
                })}
              </ul>
            )}
          </div>
        );
      })}
    </section>
  );
}
