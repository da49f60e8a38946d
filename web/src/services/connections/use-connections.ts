// The connections screens' data and actions: the service's answers read into the model's views, and each change
// (connect, disconnect, turn off, delete what it brought) with its toasts, undo and refresh.
import { useQuery, type QueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ApiError, NetworkError } from "../../client/errors.ts";
import { assistantConnectorAddresses } from "../../client/record-utils.ts";
import type { Device } from "../../client/schemas/account.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore, useSession } from "../../core/context.tsx";
import { openOutside, tryOpen } from "../../core/open-outside.ts";
import { removeAfterUndo, undoToast, type ToastInput } from "../../core/toasts.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import {
  ASSISTANT_PLACES,
  calendarReconnect,
  connectionViews,
  devicesOf,
  entryOf,
  kindOf,
  providerOf,
  type CalendarConnection,
  type CalendarReconnect,
  type ConnectionId,
  type ConnectionView,
  type DataConnection,
  type KnownAssistant,
  type Loaded,
  type Suggestion,
} from "./model.ts";

export const CONNECTIONS_COPY = {
  calendarConnected: "Google Calendar connected. Meetings will appear on your day.",
  calendarNotConfigured: "Google Calendar isn’t set up on this server yet.",
  offlineBack: "You're offline. Try again when you're back.",
  wrong: "Something went wrong. Try again.",
  disconnected: "Disconnected",
  offlineNothing: "You’re offline. Nothing changed.",
  notSetUp: (name: string) => `${name} isn’t set up on QUV’s server yet.`,
  didntWork: "That didn’t work. Check your connection and try again.",
  finishIn: (name: string) => `Finish in ${name}’s page, then come back here.`,
  connected: (name: string) => `${name} connected.`,
  disconnecting: (name: string) => `Disconnecting ${name}. What it brought stays. Once this goes, it can’t be undone.`,
  stays: (name: string) => `${name} stays connected.`,
  disconnectedStays: (name: string) => `${name} disconnected. What it brought stays.`,
  turnedOff: (name: string) => `${name} off on every device. What it brought stays.`,
  onAgain: (name: string) => `${name} on again.`,
  notSaved: "That didn’t save. Check your connection and try again.",
  deleting: (name: string) => `Deleting what ${name} brought. Once this goes, it can’t be undone.`,
  kept: (name: string) => `Kept what ${name} brought.`,
  notDeleted: "Couldn’t delete it. Nothing was deleted; try again.",
  assistantConnected: (name: string) => `${name} connected. Ask it about your time.`,
  revoked: (name: string) => `${name} revoked`,
} as const;

/** The disconnect toast of an integration account stays longer than a notice. */
export const DISCONNECT_TOAST_MS = 8_000;

const GOOGLE_NOT_CONFIGURED = "google_not_configured";
const isNotConfigured = (error: unknown) => error instanceof ApiError && error.status === 404 && error.code === GOOGLE_NOT_CONFIGURED;
const isGone = (error: unknown) => error instanceof ApiError && error.status === 404;

function loaded<T>(query: { status: "pending" | "error" | "success"; data: T | undefined; error: unknown; fetchStatus: string }, enabled: boolean): Loaded<T> {
  if (query.status === "success") return { status: "ready", data: query.data as T };
  if (query.status === "error") return { status: "failed", offline: query.error instanceof NetworkError, notConfigured: isNotConfigured(query.error) };
  return enabled || query.fetchStatus === "fetching" ? { status: "loading" } : { status: "loading" };
}

/** Every query under ["settings"] fetched again. */
export const refreshSettings = (queryClient: QueryClient) => queryClient.invalidateQueries({ queryKey: queryKeys.settings() });

const notice = (core: AppCore, text: string, tone: ToastInput["tone"] = "info") => core.toasts.push({ text, tone, durationMs: TIMING.NOTICE_TOAST_MS });

// ---- queries ----

export function useDataConnections() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: queryKeys.connections(), queryFn: async () => (await api.connections()).connections as DataConnection[], enabled: signedIn });
}

export function useDevices() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: queryKeys.devices(), queryFn: async () => (await api.devices()).devices, enabled: signedIn, staleTime: 0, refetchOnMount: "always" });
}

export function useIntegrationAccounts() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: queryKeys.integrationAccounts(), queryFn: async () => (await api.integrationAccounts()).accounts, enabled: signedIn, retry: false });
}

function useCalendarConnections() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({
    queryKey: queryKeys.integrations(),
    queryFn: async () => (await api.integrations()).connections as CalendarConnection[],
    enabled: signedIn,
    staleTime: 0,
    refetchOnMount: "always",
    retry: (count, error) => count < 1 && !isNotConfigured(error),
  });
}

function useSuggestions() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({
    queryKey: queryKeys.connectionSuggestions(),
    queryFn: async () => (await api.connectionSuggestions()).suggestions as Suggestion[],
    enabled: signedIn,
    retry: false,
  });
}

// ---- the model ----

export interface CalendarModel {
  status: Loaded<readonly CalendarConnection[]>;
  connections: readonly CalendarConnection[];
  opened: boolean;
  connecting: boolean;
  error: string | null;
  connect(): Promise<void>;
  disconnect(connection: CalendarConnection): Promise<boolean>;
  /** "I’ve connected it": forget the opened page and look again. */
  refresh(): void;
}

export interface ConnectionsModel {
  views: ConnectionView[];
  checked: boolean;
  suggestions: readonly Suggestion[];
  calendar: CalendarModel;
  reconnect: CalendarReconnect;
  assistants: Device[];
  /** The link an assistant is given. */
  address: string;
  disconnectAssistant(device: Device): Promise<boolean>;
  /** Opens the assistant's connector page; answers null once it opened, else why it did not. */
  openAssistant(assistant: KnownAssistant): Promise<string | null>;
  /** Starts waiting for a new device of this assistant; answers a stop. */
  awaitAssistant(assistant: KnownAssistant, onArrived: () => void): () => void;
  refresh(): void;
  actions: { turnOff(id: ConnectionId): Promise<void>; purge(id: ConnectionId): void };
}

const signature = (connection: CalendarConnection) => [connection.id.toLowerCase(), connection.status, connection.plans].join(":");

export function useConnectionsModel(): ConnectionsModel {
  const core = useAppCore();
  const { api, queryClient } = core;
  const data = useDataConnections();
  const calendarQuery = useCalendarConnections();
  const devicesQuery = useDevices();
  const suggestionsQuery = useSuggestions();
  const [purging, setPurging] = useState<ReadonlySet<string>>(() => new Set());
  const [opened, setOpened] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const remembered = useRef<Set<string> | null>(null);
  const awaited = useRef<{ assistant: KnownAssistant; ids: Set<string>; onArrived: () => void } | null>(null);

  const platform = core.platform;
  const desktop = platform.kind === "desktop";
  const inputs = useMemo(
    () => ({
      desktop,
      tracking: platform.capabilities?.tracking === true,
      data: loaded(data, true),
      calendar: loaded(calendarQuery, true),
      devices: loaded(devicesQuery, true),
      purging,
    }),
    [desktop, platform.capabilities?.tracking, data, calendarQuery, devicesQuery, purging],
  );
  const views = useMemo(() => connectionViews(inputs), [inputs]);
  const connections = calendarQuery.data ?? [];
  const devices = devicesQuery.data;

  // A deletion mark goes once the service reports no data of that kind.
  useEffect(() => {
    if (!data.data || purging.size === 0) return;
    const left = [...purging].filter((kind) => data.data!.some((entry) => entry.kind === kind && entry.has_data));
    if (left.length !== purging.size) setPurging(new Set(left));
  }, [data.data, purging]);

  // A new active Google connection, not there when the connect began, is told once.
  useEffect(() => {
    const before = remembered.current;
    if (!before || !calendarQuery.data) return;
    if (calendarQuery.data.some((connection) => connection.status === "active" && !before.has(signature(connection)))) {
      remembered.current = null;
      core.toasts.push({ text: CONNECTIONS_COPY.calendarConnected, tone: "success", durationMs: TIMING.NOTICE_TOAST_MS });
    }
  }, [calendarQuery.data, core]);

  // A new device of the awaited assistant is told once.
  useEffect(() => {
    const waiting = awaited.current;
    if (!waiting || !devices) return;
    if (devicesOf(waiting.assistant, devices).some((device) => !waiting.ids.has(device.id.toLowerCase()))) {
      awaited.current = null;
      core.toasts.push({ text: CONNECTIONS_COPY.assistantConnected(entryOf(waiting.assistant).name), tone: "success", durationMs: TIMING.NOTICE_TOAST_MS });
      waiting.onArrived();
    }
  }, [devices, core]);

  const refresh = useCallback(() => {
    void queryClient.invalidateQueries({ queryKey: queryKeys.integrations() });
    void queryClient.invalidateQueries({ queryKey: queryKeys.devices() });
    void queryClient.invalidateQueries({ queryKey: queryKeys.connections() });
  }, [queryClient]);

  const calendar: CalendarModel = {
    status: inputs.calendar,
    connections,
    opened,
    connecting,
    error,
    async connect() {
      remembered.current = new Set(connections.map(signature));
      setConnecting(true);
      setError(null);
      try {
        const { url } = await api.startGoogleCalendar();
        // "Finish in the Google window" only once that window is there; a refused page is said in its place.
        const problem = await tryOpen(platform, url);
        if (problem === null) setOpened(true);
        else setError(problem);
      } catch (failure) {
        setError(isNotConfigured(failure) ? CONNECTIONS_COPY.calendarNotConfigured : failure instanceof NetworkError ? CONNECTIONS_COPY.offlineBack : CONNECTIONS_COPY.wrong);
      } finally {
        setConnecting(false);
      }
    },
    async disconnect(connection) {
      const key = queryKeys.integrations();
      const before = queryClient.getQueryData<CalendarConnection[]>(key);
      queryClient.setQueryData<CalendarConnection[]>(key, (list) => list?.filter((entry) => entry.id !== connection.id));
      try {
        await api.disconnectGoogleCalendar(connection.id);
        notice(core, CONNECTIONS_COPY.disconnected, "success");
        return true;
      } catch (failure) {
        if (isGone(failure)) return true;
        if (before) queryClient.setQueryData(key, before);
        notice(core, failure instanceof NetworkError ? CONNECTIONS_COPY.offlineNothing : CONNECTIONS_COPY.wrong, "danger");
        return false;
      } finally {
        void refreshSettings(queryClient);
      }
    },
    refresh() {
      setOpened(false);
      void queryClient.invalidateQueries({ queryKey: queryKeys.integrations() });
    },
  };

  return {
    views,
    checked: views.every((view) => view.state !== "checking"),
    suggestions: suggestionsQuery.data ?? [],
    calendar,
    reconnect: calendarReconnect(connections),
    assistants: devices ? devicesOf("claude", devices).concat(devicesOf("chatgpt", devices), devicesOf("assistants", devices)) : [],
    address: assistantConnectorAddresses(platform.baseUrl).resource,
    async disconnectAssistant(device) {
      const key = queryKeys.devices();
      const before = queryClient.getQueryData<Device[]>(key);
      queryClient.setQueryData<Device[]>(key, (list) => list?.filter((entry) => entry.id !== device.id));
      try {
        await api.revokeDevice(device.id);
      } catch (failure) {
        if (!isGone(failure)) {
          if (before) queryClient.setQueryData(key, before);
          notice(core, failure instanceof NetworkError ? CONNECTIONS_COPY.offlineNothing : CONNECTIONS_COPY.wrong, "danger");
          return false;
        }
      }
      notice(core, CONNECTIONS_COPY.revoked(device.name), "success");
      return true;
    },
    openAssistant(assistant) {
      return tryOpen(platform, ASSISTANT_PLACES[assistant].connectorPage);
    },
    awaitAssistant(assistant, onArrived) {
      const waiting = { assistant, ids: new Set(devicesOf(assistant, devices ?? []).map((device) => device.id.toLowerCase())), onArrived };
      awaited.current = waiting;
      return () => {
        if (awaited.current === waiting) awaited.current = null;
      };
    },
    refresh,
    actions: {
      async turnOff(id) {
        const name = entryOf(id).name;
        const change = async (on: boolean) => {
          try {
            await api.updateSwitches({ [id]: on });
            return true;
          } catch {
            notice(core, CONNECTIONS_COPY.notSaved, "danger");
            return false;
          } finally {
            void refreshSettings(queryClient);
          }
        };
        if (!(await change(false))) return;
        undoToast(core.toasts, { tone: "info", text: CONNECTIONS_COPY.turnedOff(name) }, () =>
          change(true).then((done) => done && notice(core, CONNECTIONS_COPY.onAgain(name))),
        );
      },
      purge(id) {
        const kind = kindOf(id);
        if (!kind) return;
        const name = entryOf(id).name;
        const unmark = () =>
          setPurging((current) => {
            const next = new Set(current);
            next.delete(kind);
            return next;
          });
        setPurging((current) => new Set(current).add(kind));
        void removeAfterUndo(core, { tone: "info", text: CONNECTIONS_COPY.deleting(name) }, {
          send: async () => {
            try {
              await api.purgeConnection(kind);
            } catch {
              unmark();
              notice(core, CONNECTIONS_COPY.notDeleted, "danger");
            } finally {
              void refreshSettings(queryClient);
            }
          },
          undo: () => {
            unmark();
            notice(core, CONNECTIONS_COPY.kept(name));
          },
        });
      },
    },
  };
}

// ---- integrations ----

export interface IntegrationActions {
  connect(id: ConnectionId): Promise<void>;
  disconnect(id: ConnectionId, account: { id: string; name: string }): void;
  /** Accounts whose disconnection waits on its undo. */
  leaving: ReadonlySet<string>;
  /** The id whose connect is under way. */
  connecting: ConnectionId | null;
}

export function useIntegrationActions(): IntegrationActions {
  const core = useAppCore();
  const { api, queryClient } = core;
  const [leaving, setLeaving] = useState<ReadonlySet<string>>(() => new Set());
  const [connecting, setConnecting] = useState<ConnectionId | null>(null);
  const stopWatch = useRef<(() => void) | null>(null);
  useEffect(() => () => stopWatch.current?.(), []);

  const setLeavingOf = (id: string, on: boolean) =>
    setLeaving((current) => {
      const next = new Set(current);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  return {
    leaving,
    connecting,
    async connect(id) {
      const provider = providerOf(id);
      if (!provider) return;
      const name = entryOf(id).name;
      const known = new Set((queryClient.getQueryData<{ id: string }[]>(queryKeys.integrationAccounts()) ?? []).map((account) => account.id.toLowerCase()));
      setConnecting(id);
      let url: string;
      try {
        url = (await api.startIntegration(provider as never)).url;
      } catch (failure) {
        notice(core, isGone(failure) ? CONNECTIONS_COPY.notSetUp(name) : CONNECTIONS_COPY.didntWork, "danger");
        void refreshSettings(queryClient);
        return;
      } finally {
        setConnecting(null);
      }
      // The provider's page must be open before the user is asked to finish there.
      if (!(await openOutside(core, url))) return;
      notice(core, CONNECTIONS_COPY.finishIn(name));
      // Each time the window comes back, look for the new account; the watch lasts until it shows up.
      stopWatch.current?.();
      const look = async () => {
        try {
          const { accounts } = await api.integrationAccounts();
          queryClient.setQueryData(queryKeys.integrationAccounts(), accounts);
          if (!accounts.some((account) => account.provider === provider && !known.has(account.id.toLowerCase()))) return;
          stopWatch.current?.();
          core.toasts.push({ text: CONNECTIONS_COPY.connected(name), tone: "success", durationMs: TIMING.NOTICE_TOAST_MS });
          void refreshSettings(queryClient);
        } catch {
          // the next focus looks again
        }
      };
      const onFocus = () => void look();
      window.addEventListener("focus", onFocus);
      stopWatch.current = () => {
        window.removeEventListener("focus", onFocus);
        stopWatch.current = null;
      };
    },
    disconnect(id, account) {
      const provider = providerOf(id);
      if (!provider) return;
      const name = account.name || entryOf(id).name;
      setLeavingOf(account.id, true);
      void removeAfterUndo(core, { tone: "info", text: CONNECTIONS_COPY.disconnecting(name), durationMs: DISCONNECT_TOAST_MS }, {
        send: async () => {
          try {
            await api.disconnectIntegration(provider as never, account.id);
            await refreshSettings(queryClient);
            notice(core, CONNECTIONS_COPY.disconnectedStays(name));
          } catch {
            notice(core, CONNECTIONS_COPY.didntWork, "danger");
          } finally {
            setLeavingOf(account.id, false);
          }
        },
        undo: () => {
          setLeavingOf(account.id, false);
          notice(core, CONNECTIONS_COPY.stays(name));
        },
      });
    },
  };
}
