// The settings screens' reads: the account's settings (fetched again whenever a section mounts), its switches, and
// what the list page counts.
import { useQuery } from "@tanstack/react-query";
import type { Settings, Switches } from "../../client/schemas/account.ts";
import { useAppCore, useSession } from "../../core/context.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import { RHYTHM_KEY } from "../today/rhythm.ts";

export function useAccountSettings() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  const query = useQuery({ queryKey: queryKeys.settings(), queryFn: () => api.settings(), enabled: signedIn, refetchOnMount: "always" });
  return { settings: (query.data?.settings ?? null) as Settings | null, error: query.error, retry: () => void query.refetch() };
}

export function useSwitches() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  const query = useQuery({ queryKey: queryKeys.switches(), queryFn: async () => (await api.switches()).switches, enabled: signedIn });
  return { switches: (query.data ?? null) as Switches | null, error: query.error, retry: () => void query.refetch() };
}

/** The account's places with the Wi-Fi networks answered as not places. */
export function usePlacesAnswer() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: queryKeys.places(), queryFn: () => api.places(), enabled: signedIn });
}

export function usePlaces() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: queryKeys.places(), queryFn: () => api.places(), enabled: signedIn, select: (answer) => answer.places });
}

export function useRulesCount() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: queryKeys.rules(), queryFn: async () => (await api.rules()).rules, enabled: signedIn, select: (rules) => rules.length });
}

/** The account's rhythm as the settings show it: the same cache as Today's, fresh for a minute. */
export function useSettingsRhythm() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  const query = useQuery({ queryKey: RHYTHM_KEY, queryFn: async () => (await api.rhythm()).rhythm, enabled: signedIn, staleTime: 60_000 });
  return { rhythm: query.data ?? null, error: query.error, retry: () => void query.refetch() };
}

/** The labelling rules, fetched again whenever the rules section mounts. */
export function useRules() {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: queryKeys.rules(), queryFn: async () => (await api.rules()).rules, enabled: signedIn, refetchOnMount: "always" });
}

/** The quick-log shortcut as the desktop holds it: the accelerator and whether it is registered. */
export interface QuickLogShortcut {
  accelerator: string;
  registered: boolean;
}

interface ShortcutPlatform {
  quickLogShortcut?: { get(): Promise<QuickLogShortcut> };
  desktop?: { shortcut: QuickLogShortcut | null };
}

/**
 * The quick-log shortcut where the platform has one, else null. It shares its cache with the shortcut settings, so
 * a shortcut just changed there reads the same everywhere; until the desktop answers, the one read at boot stands.
 */
export function useQuickLogShortcut(): QuickLogShortcut | null {
  const platform = useAppCore().platform as ShortcutPlatform;
  const place = platform.quickLogShortcut;
  const query = useQuery({
    queryKey: ["shortcut", "quick-log"],
    queryFn: () => place!.get(),
    enabled: place !== undefined,
    staleTime: Infinity,
    placeholderData: platform.desktop?.shortcut ?? undefined,
  });
  return place ? (query.data ?? null) : null;
}
