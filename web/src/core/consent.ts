// AI consent as the page sees it: whether the account has agreed to the current notice, the notice itself, and
// agreeing, which lets the logs that waited for it go.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { ApiError } from "../client/errors.ts";
import { AI_CONSENT } from "../client/constants.ts";
import type { Me } from "../client/schemas/account.ts";
import { queryKeys } from "../lib/query-keys.ts";
import { TIMING } from "../lib/timing.ts";
import { useAppCore, useMe, useSession, updateMe } from "./context.tsx";

export type ConsentState = "current" | "needed" | "unknown";

export interface ConsentNotice {
  text: string;
  termsUrl: string;
  version: number;
}

export function consentState(me: Me | undefined): ConsentState {
  if (!me) return "unknown";
  return me.ai_consent.current ? "current" : "needed";
}

export function consentNotice(me: Me | undefined): ConsentNotice {
  const consent = me?.ai_consent;
  return {
    text: consent?.notice || AI_CONSENT.NOTICE,
    termsUrl: consent?.terms_url || AI_CONSENT.OPENAI_TERMS_URL,
    version: consent?.required_version ?? AI_CONSENT.VERSION,
  };
}

export const sentWaitingText = (released: number) => (released === 1 ? "Sent 1 waiting log." : `Sent ${released} waiting logs.`);

export function useConsent() {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const { data: me } = useMe();
  const notice = consentNotice(me);
  // Agreeing is one call with its own busy flag: a mutation observer for it alone weighed more than the rest of the
  // consent code in every logging window.
  const [agreeing, setAgreeing] = useState(false);
  const agree = async (): Promise<boolean> => {
    setAgreeing(true);
    try {
      const { ai_consent, released } = await core.api.giveAiConsent(notice.version);
      updateMe(queryClient, (current) => ({ ...current, ai_consent }));
      void queryClient.invalidateQueries({ queryKey: queryKeys.pendingLogs() });
      if (released > 0) core.toasts.push({ tone: "success", text: sentWaitingText(released), durationMs: TIMING.NOTICE_TOAST_MS });
      return true;
    } catch (error) {
      if (error instanceof ApiError && error.code === "consent_version") void queryClient.invalidateQueries({ queryKey: queryKeys.me() });
      core.toasts.push({ tone: "danger", text: "Something went wrong. Try again.", durationMs: TIMING.NOTICE_TOAST_MS });
      return false;
    } finally {
      setAgreeing(false);
    }
  };
  return { state: consentState(me), notice, agree, agreeing };
}

/** The logs the service keeps waiting (for consent, an answer or a retry), while signed in. */
export function usePendingLogs() {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  return useQuery({
    queryKey: queryKeys.pendingLogs(),
    queryFn: async () => (await core.api.pendingVoiceLogs()).voice_logs,
    enabled: signedIn,
  });
}

/** How many logs wait for consent. */
export function useLogsAwaitingConsent(): number {
  const { data } = usePendingLogs();
  return data?.filter((log) => log.status === "needs_consent").length ?? 0;
}
