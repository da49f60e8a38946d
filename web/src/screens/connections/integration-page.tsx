// A work tool's own page: its state, what it adds, its accounts, what it reads and never reads, and connecting or
// disconnecting it.
import { useTick, useTimeZone } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { Icon } from "../../kit/icons.tsx";
import { MeetingIcon } from "../../kit/meeting-icon.tsx";
import { Page } from "../../kit/page.tsx";
import { entryOf, providerOf, type IntegrationId } from "../../services/connections/model.ts";
import { useIntegrationAccounts } from "../../services/connections/use-connections.ts";
import { useConnectionsScreen } from "./context.tsx";
import { ConnectionFailed, ConnectionTile, StatusMark, syncedOn } from "./parts.tsx";
import { LIST_COPY, PAGE_COPY, SHEET_COPY } from "./texts.ts";

export function IntegrationPage({ id }: { id: IntegrationId }) {
  const { model, integrations } = useConnectionsScreen();
  const zone = useTimeZone();
  const now = useTick(60_000);
  const accountsQuery = useIntegrationAccounts();
  const entry = entryOf(id);
  const view = model.views.find((candidate) => candidate.id === id);
  const provider = providerOf(id);
  const accounts = (accountsQuery.data ?? []).filter((account) => account.provider === provider && !integrations.leaving.has(account.id));
  const needsSetup = view?.word === "Needs setup";
  const state = view?.state ?? "checking";
  const actionLabel =
    needsSetup || state === "soon" || state === "checking" || state === "on"
      ? null
      : state === "attention"
        ? PAGE_COPY.connectAgain
        : state === "off" || state === "unknown"
          ? id === "outlook"
            ? PAGE_COPY.agree
            : PAGE_COPY.connect
          : null;
  const connecting = integrations.connecting === id;

  return (
    <Page title={entry.name} back={{ to: "/connections", label: LIST_COPY.title, crumb: LIST_COPY.title }} id="connection">
      <div className="conn-page__head">
        <ConnectionTile id={id} large />
        {view && <StatusMark state={view.state} word={view.word} />}
      </div>
      {state === "unknown" && <ConnectionFailed retry={model.refresh} />}
      <p>{entry.adds}</p>
      {needsSetup && (
        <p className="conn-note">
          <MeetingIcon name="alert" size={16} /> <strong>{PAGE_COPY.needsSetup}.</strong> {PAGE_COPY.noKeys}
        </p>
      )}
      {accounts.length > 0 && (
        <section className="conn-facts" aria-label={PAGE_COPY.accounts}>
          <h2 className="conn-facts__label xs">{PAGE_COPY.accounts}</h2>
          <ul>
            {accounts.map((account) => (
              <li key={account.id} className="conn-account">
                <ConnectionTile id={id} />
                <span>{account.name}</span>
                <span className="small muted">
                  {account.status === "needs_reconnect"
                    ? PAGE_COPY.stopped
                    : account.last_synced_at
                      ? SHEET_COPY.synced(syncedOn(Date.parse(account.last_synced_at), now, zone))
                      : SHEET_COPY.notSynced}
                </span>
              </li>
            ))}
          </ul>
        </section>
      )}
      <section className="conn-facts" aria-label={entry.reads.label}>
        <h2 className="conn-facts__label xs">{entry.reads.label}</h2>
        <ul>
          {entry.reads.items.map((item) => (
            <li key={item}>
              <Icon name="check" size={14} />
              {item}
            </li>
          ))}
        </ul>
      </section>
      <section className="conn-facts" aria-label={entry.never.label}>
        <h2 className="conn-facts__label xs">{entry.never.label}</h2>
        <ul>
          {entry.never.items.map((item) => (
            <li key={item}>
              <Icon name="close" size={14} />
              {item}
            </li>
          ))}
        </ul>
      </section>
      <section className="conn-facts" aria-label={SHEET_COPY.needs}>
        <h2 className="conn-facts__label xs">{SHEET_COPY.needs}</h2>
        <ul>
          {entry.needs.map(([where, what]) => (
            <li key={where}>
              <MeetingIcon name="alert" size={14} />
              {`${where}: ${what}`}
            </li>
          ))}
        </ul>
      </section>
      {actionLabel && (
        <div className="conn-page__action">
          {id === "outlook" && (
            <div className="conn-notice">
              <h2 className="xs">{PAGE_COPY.before}</h2>
              <p className="small muted">{PAGE_COPY.outlookNotice}</p>
            </div>
          )}
          <Button variant="primary" busy={connecting} onClick={() => void integrations.connect(id)}>
            {actionLabel}
          </Button>
        </div>
      )}
      {(accounts.length > 0 || view?.canDelete) && (
        <div className="conn-page__leave">
          {accounts.map((account) => (
            <Button key={account.id} variant="quiet" size="sm" onClick={() => integrations.disconnect(id, account)}>
              {accounts.length > 1 ? SHEET_COPY.disconnectWho(account.name) : SHEET_COPY.disconnect}
            </Button>
          ))}
          {view?.canDelete && (
            <div>
              <Button variant="danger" size="sm" onClick={() => model.actions.purge(id)}>
                <Icon name="trash" size={16} />
                {SHEET_COPY.deleteWhat(entry.name)}
              </Button>
              {entry.deletes && <p className="small muted">{entry.deletes}</p>}
            </div>
          )}
        </div>
      )}
    </Page>
  );
}
