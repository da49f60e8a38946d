// The account's rhythm as the interface reads it: its query, which Today, the timeline and settings share.
import { useQuery } from "@tanstack/react-query";
import { useAppCore, useSession } from "../../core/context.tsx";

export const RHYTHM_KEY = ["settings", "rhythm"] as const;

/** The account's rhythm (check-ins, the closed day, offers), while signed in. */
export function useRhythm() {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: RHYTHM_KEY, queryFn: async () => (await core.api.rhythm()).rhythm, enabled: signedIn });
}
