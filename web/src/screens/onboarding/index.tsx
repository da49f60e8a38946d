// The sign-in and onboarding flow, at /sign-in and /onboarding: sign in with a mailed code or with Google, then, once
// per computer, the AI consent question. The flow follows the session and consent states and leaves for /today when
// there is nothing left to ask.
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useConsent } from "../../core/consent.ts";
import { useAppCore, useMe, writeKeyValue } from "../../core/context.tsx";
import { CONSENT_ASKED_KEY, useOnboardingStep } from "../../core/onboarding.ts";
import { Button } from "../../kit/button.tsx";
import { TextField } from "../../kit/fields.tsx";
import { BrandMark } from "../../kit/brand-mark.tsx";
import { Failed } from "../../kit/page-view.tsx";
import { ConsentNotice } from "../../kit/titles.tsx";
import { useStore } from "../../lib/store.ts";
import { codeDigits, isCompleteCode, signInErrorText, useSignIn, type SignInError } from "./sign-in.ts";

export { BrowserSignInOverlay } from "./browser-overlay.tsx";

export const signInTexts = {
  title: "Your day, kept for you",
  body: "Say what you're doing. Your laptop and phone fill in the rest.",
  deleted: "Your account and everything in it were deleted.",
  footer: "Window titles stay on your devices. Audio is deleted once it's understood.",
  hint: "Paste it or type it. You're signed in as soon as it's complete.",
  resent: "A new code is on its way.",
};

function ErrorLine({ error }: { error: SignInError | null }) {
  return error ? (
    <p className="field-error" role="alert">
      {signInErrorText[error]}
    </p>
  ) : null;
}

function EmailForm({ primary, focus, signIn }: { primary: boolean; focus: boolean; signIn: ReturnType<typeof useSignIn> }) {
  const [email, setEmail] = useState("");
  const [error, setError] = useState<SignInError | null>(null);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (focus) field.current?.focus();
  }, [focus]);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const input = field.current;
    if (!input || email.trim() === "" || !input.checkValidity()) {
      input?.focus();
      return;
    }
    setError(await signIn.requestCode(email));
  };
  return (
    <form className="step__form" onSubmit={submit} noValidate>
      <label className="label" htmlFor="sign-in-email">
        Email
      </label>
      <TextField
        id="sign-in-email"
        ref={field}
        type="email"
        inputMode="email"
        autoComplete="email"
        placeholder="you@example.com"
        value={email}
        onChange={(event) => setEmail(event.target.value)}
        aria-describedby={error ? "sign-in-email-error" : undefined}
      />
      <Button type="submit" variant={primary ? "primary" : "secondary"} busy={signIn.busy}>
        Send code
      </Button>
      <div id="sign-in-email-error">
        <ErrorLine error={error} />
      </div>
    </form>
  );
}

function CodeForm({ email, signIn }: { email: string; signIn: ReturnType<typeof useSignIn> }) {
  const [code, setCode] = useState("");
  const [error, setError] = useState<SignInError | null>(null);
  const [resent, setResent] = useState(false);
  const lastTried = useRef<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);

  const verify = async (digits: string) => {
    lastTried.current = digits;
    const failed = await signIn.verifyCode(email, digits);
    setError(failed);
    if (failed) {
      setResent(false);
      requestAnimationFrame(() => field.current?.select());
    }
  };

  return (
    <form
      className="step__form"
      onSubmit={(event) => {
        event.preventDefault();
        if (isCompleteCode(code) && !signIn.busy) void verify(code);
      }}
    >
      <p>We sent a 6-digit code to {email}.</p>
      <label className="sr-only" htmlFor="sign-in-code">
        6-digit code
      </label>
      <TextField
        id="sign-in-code"
        ref={field}
        inputClass="step__code num"
        autoComplete="one-time-code"
        inputMode="numeric"
        enterKeyHint="go"
        spellCheck={false}
        maxLength={32}
        placeholder="••••••"
        value={code}
        aria-describedby="sign-in-code-note"
        onChange={(event) => {
          const digits = codeDigits(event.target.value);
          setCode(digits);
          if (isCompleteCode(digits) && digits !== lastTried.current && !signIn.busy) void verify(digits);
        }}
      />
      <div id="sign-in-code-note">
        {error ? <ErrorLine error={error} /> : <p className="small muted">{resent ? signInTexts.resent : signInTexts.hint}</p>}
      </div>
      <div className="step__buttons">
        <Button
          variant="ghost"
          disabled={signIn.busy}
          onClick={async () => {
            const failed = await signIn.requestCode(email);
            setError(failed);
            if (!failed) {
              setResent(true);
              lastTried.current = null;
            }
          }}
        >
          Send a new code
        </Button>
        <Button variant="quiet" onClick={() => void signIn.changeEmail()}>
          Use a different email
        </Button>
      </div>
      {signIn.busy && (
        <span className="sr-only" role="status">
          Signing in…
        </span>
      )}
    </form>
  );
}

function LoadingStatus() {
  return (
    <span className="sr-only" role="status">
      Loading…
    </span>
  );
}

function SignInStep() {
  const core = useAppCore();
  const signIn = useSignIn();
  const reason = useStore(core.view, (state) => state.signedOut);
  const [useEmail, setUseEmail] = useState(false);
  const [googleFailed, setGoogleFailed] = useState(false);
  const pending = signIn.pendingEmail;
  const google = signIn.google;

  let content;
  if (pending) content = <CodeForm email={pending} signIn={signIn} />;
  else if (!google || useEmail)
    content = (
      <>
        <EmailForm primary={!google} focus={useEmail} signIn={signIn} />
        {/* Chose e-mail after all? Google stays one press away. */}
        {google && (
          <Button variant="quiet" onClick={() => setUseEmail(false)}>
            Continue with Google instead
          </Button>
        )}
      </>
    );
  else
    content = (
      <div className="step__buttons step__buttons--column">
        <Button
          variant="primary"
          busy={signIn.busy}
          onClick={async () => {
            setGoogleFailed(false);
            try {
              await google();
            } catch {
              setGoogleFailed(true);
            }
          }}
        >
          Continue with Google
        </Button>
        <Button variant="quiet" onClick={() => setUseEmail(true)}>
          Use an email code instead
        </Button>
        {googleFailed && (
          <p className="field-error" role="alert">
            {signInErrorText.failed}
          </p>
        )}
      </div>
    );

  // The step shows whole once the pending address is read: its title first and its buttons a moment later would move
  // the title as they come, and a key pressed in between would reach no button.
  if (!signIn.loaded) return <LoadingStatus />;
  return (
    <section className="step" aria-labelledby="sign-in-title">
      <BrandMark height={32} label="QUV" />
      <h1 className="quv-title" id="sign-in-title">
        {signInTexts.title}
      </h1>
      {!pending &&
        (reason === "account_deleted" ? (
          <p role="status">{signInTexts.deleted}</p>
        ) : (
          <p className="muted">{signInTexts.body}</p>
        ))}
      {content}
      <p className="xs muted step__footer">{signInTexts.footer}</p>
    </section>
  );
}

function ConsentStep() {
  const core = useAppCore();
  const consent = useConsent();
  // The shell's notifications are not on this step, so a refused or failed answer is said here.
  const [failed, setFailed] = useState(false);
  const ask = () => writeKeyValue(core, CONSENT_ASKED_KEY, "yes").catch(() => {});
  return (
    <section className="step" aria-labelledby="consent-title">
      <BrandMark height={32} label="QUV" />
      <h1 className="quv-title" id="consent-title">
        QUV understands what you say with AI
      </h1>
      <p className="muted">Only your logs go. Your laptop and phone activity, window titles and calendar never do.</p>
      <ConsentNotice notice={consent.notice} />
      <div className="step__buttons step__buttons--column">
        <Button
          variant="primary"
          busy={consent.agreeing}
          onClick={async () => {
            setFailed(false);
            if (await consent.agree()) await ask();
            else setFailed(true);
          }}
        >
          Agree and continue
        </Button>
        <Button
          variant="quiet"
          onClick={() => {
            core.view.set({ consentDeferred: true });
            void ask();
          }}
        >
          Not now
        </Button>
      </div>
      {failed && (
        <p className="field-error" role="alert">
          {signInErrorText.failed}
        </p>
      )}
    </section>
  );
}

export function OnboardingFlow() {
  const step = useOnboardingStep();
  const me = useMe();
  const navigate = useNavigate();
  useEffect(() => {
    if (step === "done") void navigate({ to: "/today", replace: true });
  }, [step, navigate]);
  return (
    <main className="onboard" id="main" tabIndex={-1}>
      {step === "sign-in" ? (
        <SignInStep />
      ) : step === "consent" ? (
        <ConsentStep />
      ) : step === "loading" && me.isError ? (
        // The account did not load, so whether to ask for consent is not known: say so rather than wait blank.
        <section className="step">
          <BrandMark height={32} label="QUV" />
          <Failed text={signInErrorText.failed} retry={() => void me.refetch()} />
        </section>
      ) : (
        <LoadingStatus />
      )}
    </main>
  );
}
