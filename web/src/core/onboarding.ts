// Where a window's account stands on the way in: signed out, asked for consent on this computer, or done.
import type { SessionState } from "../client/session.ts";
import { consentState, type ConsentState } from "./consent.ts";
import { useKeyValue, useMe, useSession } from "./context.tsx";
import { keyValueKeys } from "./persisted.ts";

export const CONSENT_ASKED_KEY = keyValueKeys.consentAsked;
export const PENDING_EMAIL_KEY = keyValueKeys.pendingEmail;

export type OnboardingStep = "loading" | "sign-in" | "consent" | "done";

/** `asked`: whether this computer asked already, or null while that is being read. */
export function onboardingStep(session: SessionState, consent: ConsentState, asked: boolean | null): OnboardingStep {
  if (session === "unknown") return "loading";
  if (session === "signed_out") return "sign-in";
  if (consent === "current") return "done";
  if (asked === null || consent === "unknown") return "loading";
  return asked ? "done" : "consent";
}

export function useOnboardingStep(): OnboardingStep {
  const session = useSession();
  const { data: me } = useMe();
  const asked = useKeyValue(CONSENT_ASKED_KEY);
  const askedFlag = asked.isSuccess ? asked.data === "yes" : asked.isError ? false : null;
  return onboardingStep(session, consentState(me), askedFlag);
}
