// The screen title, and the consent notice and block that every logging surface shows while the account's consent is
// needed.
import { memo, type ReactNode } from "react";
import { openOutside } from "../core/open-outside.ts";
import { useAppCore } from "../core/context.tsx";
import { useConsent, useLogsAwaitingConsent, type ConsentNotice as Notice } from "../core/consent.ts";
import { useStore } from "../lib/store.ts";
import { Button } from "./button.tsx";
import { cx } from "./class-join.ts";

export const BEHIND_TEXT = "Reconnecting… What you see may be a little behind.";

/** Whether the live feed is down (never on the desktop, which has no socket feed). */
export function useBehind(): boolean {
  const { sync } = useAppCore();
  return useStore(sync, (state) => state.down);
}

export function ScreenTitle({ className, children }: { className?: string; children?: ReactNode }) {
  const behind = useBehind();
  return (
    <>
      <h1 className={cx("quv-title screen-title", className)} data-behind={behind ? "true" : undefined} title={behind ? BEHIND_TEXT : undefined}>
        {children}
      </h1>
      {behind && (
        <span className="sr-only" role="status">
          {BEHIND_TEXT}
        </span>
      )}
    </>
  );
}

export const TERMS_LABEL = "OpenAI's API terms";

export function ConsentNotice({ notice, id }: { notice: Pick<Notice, "text" | "termsUrl">; id?: string }) {
  const core = useAppCore();
  return (
    <p className="notice" id={id}>
      {notice.text}{" "}
      <a
        href={notice.termsUrl}
        onClick={(event) => {
          event.preventDefault();
          void openOutside(core, notice.termsUrl);
        }}
      >
        {TERMS_LABEL}
      </a>
    </p>
  );
}

export const waitingText = (n: number) => (n === 1 ? "1 log is waiting for your OK." : `${n} logs are waiting for your OK.`);

/** Nothing unless the account's consent is needed (and, with `onlyWhenWaiting`, logs wait for it). */
export const ConsentBlock = memo(function ConsentBlock({ id, onlyWhenWaiting = false, className }: { id?: string; onlyWhenWaiting?: boolean; className?: string }) {
  const consent = useConsent();
  const waiting = useLogsAwaitingConsent();
  if (consent.state !== "needed" || (onlyWhenWaiting && waiting === 0)) return null;
  return (
    <div className={cx("consent", className)}>
      <ConsentNotice notice={consent.notice} {...(id ? { id } : {})} />
      {waiting > 0 && (
        <>
          <p className="small">{waitingText(waiting)}</p>
          <Button variant="primary" size="sm" busy={consent.agreeing} onClick={() => void consent.agree()}>
            Agree and continue
          </Button>
        </>
      )}
    </div>
  );
});
