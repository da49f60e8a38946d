// Sheets: the panels in which the interface shows and edits one thing. Modal when asked and always on narrow windows
// (with a scrim); a non-modal sheet can live in a host container of the page. The footer holds the primary action,
// quiet actions and a "More" menu whose risky items ask for confirmation first. The sheet's own panel (./sheet-dialog.tsx,
// with the dialog library under it) loads when a sheet first opens: a window that opens none never loads it.
import { createContext, useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { Button } from "./button.tsx";
import { cx } from "./class-join.ts";
import { Icon, type IconName } from "./icons.tsx";
import { onFirstOpen } from "./on-demand.tsx";

/** A container of the page that non-modal sheets render into. */
export const SheetHostContext = createContext<HTMLElement | null>(null);

/** Marks an element whose Escape key belongs to itself, not to the sheet around it. */
export const OWN_ESCAPE = { "data-own-escape": "true" } as const;

export interface SheetProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The hidden accessible name (the title's text when there is a title). */
  label: string;
  closeLabel?: string;
  title?: ReactNode;
  summary?: ReactNode;
  back?: { label: string; onPress(): void };
  footer?: ReactNode;
  /** Without a title: the head's own content and actions. */
  header?: ReactNode;
  actions?: ReactNode;
  modal?: boolean;
  className?: string;
  children?: ReactNode;
}

/** A sheet: drawn from its first opening on, once its panel's code has loaded. */
export const Sheet = onFirstOpen<SheetProps>(async () => (await import("./sheet-dialog.tsx")).SheetDialog);

export function SheetGroup({ label, hideLabel = false, children }: { label?: string; hideLabel?: boolean; children?: ReactNode }) {
  return (
    <section className="sheet-group">
      {label && <h3 className={cx("sheet-group__label xs", hideLabel && "sr-only")}>{label}</h3>}
      {children}
    </section>
  );
}

export function SheetRows({ list = false, children }: { list?: boolean; children?: ReactNode }) {
  return list ? <ul className="sheet-rows">{children}</ul> : <div className="sheet-rows">{children}</div>;
}

export interface SheetRowProps {
  label?: ReactNode;
  lead?: ReactNode;
  value?: ReactNode;
  sub?: ReactNode;
  /** A dashed value: QUV's guess. */
  pencil?: boolean;
  tint?: React.CSSProperties;
  end?: ReactNode;
  onPress?(): void;
  wrap?: boolean;
  disabled?: boolean;
}

export function SheetRow({ label, lead, value, sub, pencil = false, tint, end, onPress, wrap = false, disabled = false }: SheetRowProps) {
  const inner = (
    <>
      {lead !== undefined ? <span className="sheet-row__lead">{lead}</span> : label !== undefined && <span className="sheet-row__label small muted">{label}</span>}
      <span className={cx("sheet-row__value", pencil && "sheet-row__value--pencil", wrap && "sheet-row__value--wrap")}>
        {value}
        {sub !== undefined && <span className="sheet-row__sub xs muted">{sub}</span>}
      </span>
      {end}
      {onPress && <Icon name="chevronRight" size={16} className="sheet-row__chevron" />}
    </>
  );
  return onPress ? (
    <button type="button" className="sheet-row press" style={tint} onClick={onPress} disabled={disabled}>
      {inner}
    </button>
  ) : (
    <div className="sheet-row" style={tint} aria-disabled={disabled || undefined}>
      {inner}
    </div>
  );
}

export interface FooterAction {
  label: string;
  /** The accessible name, where the shown label says less than the action does. */
  name?: string;
  onPress?(): void;
  icon?: IconName;
  busy?: boolean;
  disabled?: boolean;
}

export interface MoreItem {
  label: string;
  /** The accessible name, where several items share a label. */
  ariaLabel?: string;
  sub?: string;
  icon?: IconName;
  danger?: boolean;
  onPress(): void | Promise<unknown>;
  confirm?: { question: string; detail?: string; confirmLabel: string; cancelLabel: string };
}

export interface SheetFooterProps {
  primary?: FooterAction & { type?: "button" | "submit"; form?: string };
  secondary?: (FooterAction & { accent?: boolean; hidden?: boolean })[];
  /** A slot above the buttons. */
  ask?: ReactNode;
  notice?: ReactNode;
  more?: MoreItem[];
  moreLabel?: string;
}

function MoreMenu({ items, onDone }: { items: MoreItem[]; onDone(): void }) {
  const [asking, setAsking] = useState<MoreItem | null>(null);
  const [running, setRunning] = useState(false);
  const itemRefs = useRef(new Map<string, HTMLButtonElement>());
  const returnTo = useRef<string | null>(null);
  const ordered = [...items.filter((item) => !item.danger), ...items.filter((item) => item.danger)];

  useEffect(() => {
    if (asking === null && returnTo.current !== null) {
      itemRefs.current.get(returnTo.current)?.focus();
      returnTo.current = null;
    }
  }, [asking]);

  const cancel = () => {
    returnTo.current = asking ? (asking.ariaLabel ?? asking.label) : null;
    setAsking(null);
  };

  if (asking?.confirm) {
    const { question, detail, confirmLabel, cancelLabel } = asking.confirm;
    return (
      <div
        className="sheet-more sheet-more--confirm"
        role="group"
        aria-label={question}
        {...OWN_ESCAPE}
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.stopPropagation();
            cancel();
          }
        }}
      >
        <p className="sheet-more__question">{question}</p>
        {detail && <p className="small muted">{detail}</p>}
        <div className="sheet-more__buttons">
          <Button
            variant={asking.danger ? "danger" : "primary"}
            busy={running}
            autoFocus
            onClick={async () => {
              setRunning(true);
              try {
                await asking.onPress();
              } finally {
                setRunning(false);
                setAsking(null);
                onDone();
              }
            }}
          >
            {confirmLabel}
          </Button>
          <Button variant="quiet" onClick={cancel}>
            {cancelLabel}
          </Button>
        </div>
      </div>
    );
  }

  return (
    <ul className="sheet-more" role="menu">
      {ordered.map((item) => (
        <li key={item.ariaLabel ?? item.label} role="none">
          <button
            type="button"
            role="menuitem"
            aria-label={item.ariaLabel}
            ref={(element) => {
              if (element) itemRefs.current.set(item.ariaLabel ?? item.label, element);
              else itemRefs.current.delete(item.ariaLabel ?? item.label);
            }}
            className={cx("sheet-more__item press", item.danger && "sheet-more__item--danger")}
            onClick={() => {
              if (item.confirm) setAsking(item);
              else {
                void item.onPress();
                onDone();
              }
            }}
          >
            {item.icon && <Icon name={item.icon} size={18} />}
            <span>
              {item.label}
              {item.sub && <span className="xs muted sheet-more__sub">{item.sub}</span>}
            </span>
          </button>
        </li>
      ))}
    </ul>
  );
}

export function SheetFooter({ primary, secondary = [], ask, notice, more, moreLabel = "More" }: SheetFooterProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const footer = useRef<HTMLDivElement>(null);
  const scrollToEnd = useCallback(() => {
    const body = footer.current?.parentElement?.querySelector(".sheet__body");
    if (body) body.scrollTop = body.scrollHeight;
  }, []);
  useEffect(() => {
    if (menuOpen) scrollToEnd();
  }, [menuOpen, scrollToEnd]);

  return (
    <div className="sheet__foot" ref={footer}>
      {menuOpen && more && <MoreMenu items={more} onDone={() => setMenuOpen(false)} />}
      {ask}
      {notice}
      {primary && (
        <Button
          variant="primary"
          className="sheet__primary"
          type={primary.type ?? "button"}
          form={primary.form}
          busy={primary.busy}
          disabled={primary.disabled}
          aria-label={primary.name}
          onClick={primary.onPress}
        >
          {primary.icon && <Icon name={primary.icon} size={18} />}
          {primary.label}
        </Button>
      )}
      {(secondary.length > 0 || more) && (
        <div className="sheet__quiet">
          {secondary.map((action) => (
            <Button
              key={action.label}
              variant={action.accent ? "ghost" : "quiet"}
              busy={action.busy}
              disabled={action.disabled}
              onClick={action.onPress}
              style={action.hidden ? { visibility: "hidden" } : undefined}
              {...(action.hidden ? { inert: true, "aria-hidden": true } : {})}
            >
              {action.icon && <Icon name={action.icon} size={18} />}
              {action.label}
            </Button>
          ))}
          {more && (
            <Button variant="quiet" aria-expanded={menuOpen} onClick={() => setMenuOpen((open) => !open)}>
              {moreLabel}
              <Icon name="chevronDown" size={16} />
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
