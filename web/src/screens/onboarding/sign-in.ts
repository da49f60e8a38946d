// Signing in with a code mailed to the user, or through the browser with Google. The page never holds the account's
// tokens: the desktop verifies the code itself, and the session event tells the page it is signed in.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { ApiError, NetworkError } from "../../client/errors.ts";
import { AUTH_LIMITS } from "../../client/constants.ts";
import { useAppCore, useKeyValue, writeKeyValue } from "../../core/context.tsx";
import { PENDING_EMAIL_KEY } from "../../core/onboarding.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { resolvedZone } from "../../lib/time.ts";

export type SignInError = "invalid_code" | "rate_limited" | "offline" | "failed";

export const signInErrorText: Record<SignInError, string> = {
  invalid_code: "That code didn't work. Check it, or send a new one.",
  rate_limited: "Too many tries. Wait a minute, then try again.",
  offline: "You're offline. Try again when you're back.",
  failed: "Something went wrong. Try again.",
};

export function signInErrorOf(error: unknown): SignInError {
  if (error instanceof ApiError) {
    if (error.status === 401 || error.code === "invalid_link") return "invalid_code";
    if (error.status === 429) return "rate_limited";
    if (error.status >= 500) return "offline";
    return "failed";
  }
  return error instanceof NetworkError ? "offline" : "failed";
}

/** Only the digits of what was typed or pasted, at most six. */
export function codeDigits(text: string): string {
  return text.replace(/\D/g, "").slice(0, AUTH_LIMITS.MAGIC_CODE_LENGTH);
}

export const isCompleteCode = (code: string) => code.length === AUTH_LIMITS.MAGIC_CODE_LENGTH;

export function useSignIn() {
  const core = useAppCore();
  const queryClient = useQueryClient();
  const pending = useKeyValue(PENDING_EMAIL_KEY);
  const [busy, setBusy] = useState(false);

  const run = async <T,>(work: () => Promise<T>): Promise<SignInError | null> => {
    setBusy(true);
    try {
      await work();
      return null;
    } catch (error) {
      return signInErrorOf(error);
    } finally {
      setBusy(false);
    }
  };

  const signedIn = async () => {
    core.view.set({ signedOut: null });
    await writeKeyValue(core, PENDING_EMAIL_KEY, null).catch(() => {});
    await core.api.updateMe({ time_zone: resolvedZone() }).catch(() => {});
    void queryClient.invalidateQueries({ queryKey: queryKeys.me() });
  };

  const device = core.platform.device;
  const google = core.platform.signIn;
  return {
    pendingEmail: pending.data ?? null,
    /** Whether the pending address has been read. */
    loaded: !pending.isPending,
    busy,
    requestCode: (email: string) =>
      run(async () => {
        const address = email.trim();
        await core.api.requestMagicLink(address);
        await writeKeyValue(core, PENDING_EMAIL_KEY, address);
      }),
    verifyCode: (email: string, code: string) =>
      run(async () => {
        await core.api.verifyCode(email, code, {
          platform: (device?.platform ?? "windows") as "windows",
          name: device?.name ?? "Windows PC",
          app_version: device?.app_version ?? null,
        });
        await signedIn();
      }),
    google: google
      ? async () => {
          setBusy(true);
          try {
            const ok = await google.google();
            if (ok) await signedIn();
            return ok;
          } finally {
            setBusy(false);
          }
        }
      : undefined,
    changeEmail: () => writeKeyValue(core, PENDING_EMAIL_KEY, null),
  };
}
