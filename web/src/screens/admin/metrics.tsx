// A service section's figures, laid out by kind: health, figures, what couldn't be read, each daily series, each
// breakdown, each table, and what is not counted yet.
import type { AdminSection, Metric, MetricOf } from "../../client/schemas/admin.ts";
import { Chip, type ChipTone } from "../../kit/chips.tsx";
import { Icon } from "../../kit/icons.tsx";
import { shortDayLabel } from "../../lib/time.ts";
import { relativeTime, unitValue } from "../../services/admin/values.ts";
import { ADMIN_TEXT as T } from "./texts.ts";

interface Context {
  now: number;
  zone: string;
}

const of = <K extends Metric["kind"]>(metrics: readonly Metric[], ...kinds: K[]) =>
  metrics.filter((metric): metric is MetricOf<K> => (kinds as string[]).includes(metric.kind));

const levelTone: Record<string, ChipTone> = { ok: "success", warning: "warning", critical: "danger", unknown: "dashed" };

function Card({ title, wide = true, children }: { title?: string; wide?: boolean; children?: React.ReactNode }) {
  return (
    <section className="card admin-card" data-wide={wide || undefined} aria-label={title}>
      {title && <h2 className="admin-card__title">{title}</h2>}
      {children}
    </section>
  );
}

function Help({ metric }: { metric: Metric }) {
  return metric.help ? <p className="xs muted">{metric.help}</p> : null;
}

/** The day label without its weekday: "3 Mar". */
const dayLabel = (day: string) => shortDayLabel(day).slice(4);

function Daily({ metric, context }: { metric: MetricOf<"daily">; context: Context }) {
  const value = (amount: number) => unitValue(amount, metric.unit, context.now, context.zone);
  const totals = metric.days.map((day) => Object.values(day.values).reduce((sum, amount) => sum + amount, 0));
  const largest = Math.max(0, ...totals);
  const seriesTotals = metric.series.map((series) => ({
    ...series,
    total: metric.days.reduce((sum, day) => sum + (day.values[series.key] ?? 0), 0),
  }));
  const every = Math.max(1, Math.ceil(metric.days.length / 7));
  return (
    <Card title={metric.label}>
      <Help metric={metric} />
      {largest === 0 ? (
        <p className="small muted">{T.nothingYet}</p>
      ) : (
        <>
          <div className="admin-bars" role="img" aria-label={metric.label}>
            {metric.days.map((day, index) => (
              <div key={day.day} className="admin-bars__day" title={`${dayLabel(day.day)}: ${value(totals[index]!)}`}>
                <span className="admin-bars__bar" style={{ height: `${(totals[index]! / largest) * 100}%` }} />
                <span className="admin-bars__label xs muted">{index % every === 0 ? dayLabel(day.day) : ""}</span>
              </div>
            ))}
          </div>
          <dl className="admin-window small">
            <dt className="muted">{T.inWindow}</dt>
            {seriesTotals
              .filter((series) => series.total !== 0)
              .map((series) => (
                <dd key={series.key}>
                  {series.label} {value(series.total)}
                </dd>
              ))}
            <dd>
              {T.total} {value(totals.reduce((sum, total) => sum + total, 0))}
            </dd>
          </dl>
          <details>
            <summary className="small">{T.numbersByDay}</summary>
            <table className="admin-table small">
              <thead>
                <tr>
                  <th>{T.day}</th>
                  {metric.series.map((series) => (
                    <th key={series.key}>{series.label}</th>
                  ))}
                  <th>{T.total}</th>
                </tr>
              </thead>
              <tbody>
                {metric.days.map((day, index) => (
                  <tr key={day.day}>
                    <td>{dayLabel(day.day)}</td>
                    {metric.series.map((series) => (
                      <td key={series.key} className="admin-table__number">
                        {value(day.values[series.key] ?? 0)}
                      </td>
                    ))}
                    <td className="admin-table__number">{value(totals[index]!)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </details>
        </>
      )}
    </Card>
  );
}

function Breakdown({ metric, context }: { metric: MetricOf<"breakdown">; context: Context }) {
  const largest = Math.max(0, ...metric.rows.map((row) => row.value));
  return (
    <Card title={metric.label}>
      <Help metric={metric} />
      {metric.rows.length === 0 ? (
        <p className="small muted">{T.nothingYet}</p>
      ) : (
        <ul className="admin-breakdown">
          {metric.rows.map((row) => (
            <li key={row.label} className="small">
              <span>{row.label}</span>
              <span className="admin-table__number">{unitValue(row.value, metric.unit, context.now, context.zone)}</span>
              <span className="admin-breakdown__bar" style={{ width: `${largest > 0 ? (row.value / largest) * 100 : 0}%` }} />
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}

function Table({ metric, context }: { metric: MetricOf<"table">; context: Context }) {
  return (
    <Card title={metric.label}>
      <Help metric={metric} />
      {metric.rows.length === 0 ? (
        <p className="small muted">{T.nothingWaiting}</p>
      ) : (
        <table className="admin-table small">
          <thead>
            <tr>
              {metric.columns.map((column) => (
                <th key={column.key}>{column.label}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {metric.rows.map((row, index) => (
              <tr key={index}>
                {metric.columns.map((column) => {
                  const cell = row[column.key];
                  const time = column.unit === "time";
                  return (
                    <td
                      key={column.key}
                      className={typeof cell === "number" ? "admin-table__number" : time ? "muted" : undefined}
                      title={time && typeof cell === "string" ? cell : undefined}
                    >
                      {unitValue(cell, column.unit, context.now, context.zone)}
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </Card>
  );
}

export function SectionLayout({ section, now }: { section: AdminSection; now: number }) {
  const context = { now, zone: section.time_zone };
  const { metrics } = section;
  const statuses = of(metrics, "status");
  const figures = of(metrics, "count", "timing");
  const unread = of(metrics, "failed", "unknown");
  const pending = of(metrics, "pending");
  return (
    <div className="admin-grid">
      {statuses.length > 0 && (
        <Card title={T.health}>
          <ul className="admin-rows">
            {statuses.map((metric) => (
              <li key={metric.id}>
                <span>
                  {metric.label}
                  <Help metric={metric} />
                </span>
                <Chip tone={levelTone[metric.level]}>
                  {metric.level === "ok" && <Icon name="check" size={14} />}
                  {T.level[metric.level]}
                </Chip>
                <span>{metric.value}</span>
                {metric.at && <span className="xs muted">{relativeTime(Date.parse(metric.at), now, context.zone)}</span>}
              </li>
            ))}
          </ul>
        </Card>
      )}
      {figures.length > 0 && (
        <Card title={T.figures}>
          <ul className="admin-rows">
            {figures.map((metric) => (
              <li key={metric.id}>
                <span>
                  {metric.label}
                  <Help metric={metric} />
                </span>
                {metric.kind === "count" ? (
                  <strong>{unitValue(metric.value, metric.unit, now, context.zone)}</strong>
                ) : metric.n === 0 || metric.median_ms === null ? (
                  <span className="small muted">{T.noSamples}</span>
                ) : (
                  <span>
                    <strong>{unitValue(metric.median_ms, "ms", now, context.zone)}</strong>{" "}
                    <span className="small muted">{`${T.median} · ${T.p95} ${unitValue(metric.p95_ms, "ms", now, context.zone)} · ${T.samples(metric.n)}`}</span>
                  </span>
                )}
              </li>
            ))}
          </ul>
        </Card>
      )}
      {unread.length > 0 && (
        <Card title={T.failedTitle}>
          <ul className="admin-rows">
            {unread.map((metric) => (
              <li key={metric.id}>
                <span>{metric.label}</span>
                <span className="small muted">{metric.kind === "failed" ? T.failed(metric.error) : T.newerApp}</span>
              </li>
            ))}
          </ul>
        </Card>
      )}
      {of(metrics, "daily").map((metric) => (
        <Daily key={metric.id} metric={metric} context={context} />
      ))}
      {of(metrics, "breakdown").map((metric) => (
        <Breakdown key={metric.id} metric={metric} context={context} />
      ))}
      {of(metrics, "table").map((metric) => (
        <Table key={metric.id} metric={metric} context={context} />
      ))}
      {pending.length > 0 && (
        <Card title={T.pendingTitle}>
          <ul className="admin-rows">
            {pending.map((metric) => (
              <li key={metric.id}>
                <span>{metric.label}</span>
                <span className="small muted">{metric.reason}</span>
              </li>
            ))}
          </ul>
        </Card>
      )}
    </div>
  );
}
