// The You pages' reads, each only while signed in. The service's answers carry their record under its own name; a bare
// record is taken as it is.
import { useQuery } from "@tanstack/react-query";
import { useAppCore, useSession } from "../../core/context.tsx";
import { queryKeys } from "../../lib/query-keys.ts";
import type { Goal, Knows, UsualDay } from "./texts.ts";

export interface Profile {
  name?: string | null;
  line?: string | null;
  photo?: { version: string } | null;
}
export interface Year {
  year: number;
  from: string;
  to: string;
  sentences: { text: string; figure?: string | null }[];
  numbers: { label: string; value: string | number }[];
}

/** The record under its name in the answer, or the answer itself. */
export function recordOf<T>(answer: Record<string, unknown>, name: string): T {
  const inner = answer[name];
  return (inner !== undefined && inner !== null && typeof inner === "object" ? inner : answer) as T;
}

function useYouQuery<T>(key: readonly unknown[], read: () => Promise<T>, enabled = true) {
  const signedIn = useSession() === "signed_in";
  return useQuery({ queryKey: key, queryFn: read, enabled: signedIn && enabled });
}

export function useProfile() {
  const { api } = useAppCore();
  return useYouQuery(queryKeys.youProfile(), async () => recordOf<Profile>(await api.profile(), "profile"));
}

export function usePhoto(version: string | null) {
  const { api } = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({
    queryKey: queryKeys.youPhoto(version ?? ""),
    queryFn: async () => {
      const answer = recordOf<{ data_url?: string; url?: string }>(await api.myPhoto(), "photo");
      return answer.data_url ?? answer.url ?? null;
    },
    enabled: signedIn && version !== null,
    staleTime: Infinity,
  });
}

export function useAbout() {
  const { api } = useAppCore();
  return useYouQuery(queryKeys.about(), async () => (await api.about()).about);
}

export function useUsualDay() {
  const { api } = useAppCore();
  return useYouQuery(queryKeys.youRhythm(), async () => recordOf<UsualDay>(await api.usualDay(), "rhythm"));
}

export function useGoals() {
  const { api } = useAppCore();
  return useYouQuery(queryKeys.youGoals(), async () => ((await api.goals()).goals ?? []) as Goal[]);
}

export function useYear() {
  const { api } = useAppCore();
  return useYouQuery(queryKeys.youYear(), async () => recordOf<Year>(await api.year(), "year"));
}

export function useKnows() {
  const { api } = useAppCore();
  return useYouQuery(queryKeys.youKnows(), async () => recordOf<Knows>(await api.knows(), "knows"));
}
