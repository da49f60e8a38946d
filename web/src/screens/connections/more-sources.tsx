// "More sources": the outside data sources, each with its state, its account or its import's progress, and its
// actions: connect, disconnect and delete what it brought (each undoable for a while), and importing a file.
import { useQuery } from "@tanstack/react-query";
import { useRef, useState } from "react";
import { ApiError } from "../../client/errors.ts";
import { DATA_SOURCES, SOURCE_COPY, SOURCE_TEXTS, importFile, importMessage, sourceCard, type SourceAction, type SourceCard } from "../../client/data-sources.ts";
import type { IntegrationProvider } from "../../client/schemas/connections.ts";
import { useAppCore, useSession } from "../../core/context.tsx";
import { openOutside } from "../../core/open-outside.ts";
import { removeAfterUndo, undoToast } from "../../core/toasts.ts";
import { Button } from "../../kit/button.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { refreshSettings } from "../../services/connections/use-connections.ts";
import { LIST_COPY, SOURCES_COPY } from "./texts.ts";

/** Toasts of this section stay longer than a notice. */
export const SOURCES_TOAST_MS = 8_000;

const MEASURE_KEYS = ["weight", "height", "calories", "spend", "savings", "payment", "steps", "burned"] as const;

export function MoreSources() {
  const core = useAppCore();
  const { api, queryClient } = core;
  const signedIn = useSession() === "signed_in";
  const connections = useQuery({ queryKey: queryKeys.sourceConnections(), queryFn: async () => (await api.connections()).connections, enabled: signedIn });
  const accounts = useQuery({ queryKey: queryKeys.sourceAccounts(), queryFn: async () => (await api.integrationAccounts()).accounts, enabled: signedIn });
  const [progress, setProgress] = useState<string | null>(null);
  const chooser = useRef<HTMLInputElement>(null);

  const toast = (text: string, tone: "info" | "danger" | "success" = "info") => core.toasts.push({ text, tone, durationMs: SOURCES_TOAST_MS });
  const refresh = () => {
    void queryClient.invalidateQueries({ queryKey: queryKeys.sources() });
    void refreshSettings(queryClient);
  };

  const cards = DATA_SOURCES.map((source) =>
    sourceCard(
      source,
      connections.data?.find((entry) => entry.kind === source),
      accounts.data ?? [],
    ),
  );

  const connect = async (card: SourceCard) => {
    const provider = card.source as IntegrationProvider;
    if (card.source === "gmail") {
      try {
        const { switches } = await api.switches();
        if (switches.measure?.spend !== true) {
          const measure = Object.fromEntries(MEASURE_KEYS.map((key) => [key, switches.measure?.[key] ?? false]));
          await api.updateSwitches({ measure: { ...measure, spend: true } });
        }
      } catch {
        // Spends can still be turned on by hand.
      }
    }
    try {
      const { url } = await api.startIntegration(provider);
      if (await openOutside(core, url)) toast(SOURCES_COPY.opening(card.title));
    } catch (error) {
      toast(error instanceof ApiError && error.status === 404 ? SOURCES_COPY.notSetUp(card.title) : SOURCES_COPY.didntWork, error instanceof ApiError && error.status === 404 ? "info" : "danger");
    }
    refresh();
  };

  const disconnect = (card: SourceCard) => {
    const account = card.account;
    if (!account) return;
    void removeAfterUndo(core, { tone: "info", text: SOURCES_COPY.disconnecting(card.title), durationMs: SOURCES_TOAST_MS }, {
      send: async () => {
        try {
          await api.disconnectIntegration(account.provider as IntegrationProvider, account.id);
          toast(SOURCES_COPY.disconnected(card.title));
          refresh();
        } catch {
          toast(SOURCES_COPY.didntWork, "danger");
        }
      },
      undo: () => toast(SOURCES_COPY.stays(card.title)),
    });
  };

  const purge = (card: SourceCard) =>
    void removeAfterUndo(core, { tone: "info", text: SOURCES_COPY.deleting(card.title), durationMs: SOURCES_TOAST_MS }, {
      send: async () => {
        try {
          await api.purgeConnection(card.source);
          toast(SOURCES_COPY.gone(card.title));
          refresh();
        } catch {
          toast(SOURCES_COPY.didntWork, "danger");
        }
      },
      undo: () => toast(SOURCES_COPY.nothingDeleted),
    });

  const bringIn = async (file: File) => {
    setProgress(SOURCE_COPY.reading);
    try {
      let parsed: unknown = null;
      try {
        parsed = JSON.parse(await file.text());
      } catch {
        parsed = null;
      }
      if (parsed === null) {
        toast(SOURCE_COPY.unknownFile, "danger");
        return;
      }
      const outcome = await importFile(api, parsed, core.now(), (sent, total) => setProgress(SOURCE_COPY.bringingIn(sent, total)));
      if (outcome.kind === "unknown" || outcome.kind === "empty" || outcome.kind === "failed") {
        toast(importMessage(outcome), "danger");
        return;
      }
      refresh();
      undoToast(core.toasts, { tone: "info", text: importMessage(outcome), durationMs: SOURCES_TOAST_MS }, () =>
        api.undoSourceImport(outcome.importId).then(
          () => {
            toast(SOURCE_COPY.undone);
            refresh();
          },
          () => toast(SOURCES_COPY.didntWork, "danger"),
        ),
      );
    } finally {
      setProgress(null);
      if (chooser.current) chooser.current.value = "";
    }
  };

  const run = (card: SourceCard, action: SourceAction) => {
    if (action === "connect" || action === "reconnect") void connect(card);
    else if (action === "disconnect") disconnect(card);
    else if (action === "delete") purge(card);
    else chooser.current?.click();
  };
  const label = (action: SourceAction) =>
    action === "connect" ? SOURCES_COPY.connect : action === "import" ? SOURCES_COPY.importFile : SOURCE_COPY.actions[action === "delete" ? "delete" : action];

  return (
    <section className="conn-section" aria-label={LIST_COPY.sections.more}>
      <h2 className="conn-section__title">{LIST_COPY.sections.more}</h2>
      <input
        ref={chooser}
        type="file"
        accept="application/json,.json"
        hidden
        onChange={(event) => {
          const file = event.target.files?.[0];
          if (file) void bringIn(file);
        }}
      />
      <ul className="conn-rows">
        {cards.map((card) => {
          const isImport = card.primary === "import";
          const sub = (isImport && progress) || card.account?.name || (card.state === "needs_setup" ? card.note : null) || SOURCE_TEXTS[card.source].adds;
          return (
            <li key={card.source} className="conn-source">
              <span className="conn-row__text">
                <span className="conn-row__name">{card.title}</span>
                <span className="conn-row__sub small muted">{sub}</span>
              </span>
              {card.primary ? (
                <Button size="sm" aria-label={`${label(card.primary)}: ${card.title}`} disabled={isImport && progress !== null} onClick={() => run(card, card.primary!)}>
                  {label(card.primary)}
                </Button>
              ) : (
                <span className="small">{card.word}</span>
              )}
              {card.secondary.map((action) => (
                <Button key={action} size="sm" variant="quiet" aria-label={`${label(action)}: ${card.title}`} onClick={() => run(card, action)}>
                  {label(action)}
                </Button>
              ))}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
