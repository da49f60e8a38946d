// The general settings: sounds, starting at login, the language and the user's phone number.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { checkPhoneNumber, PHONE_COPY, phoneErrorText } from "../../client/data-sources.ts";
import { ApiError } from "../../client/errors.ts";
import { useAppCore, useSession } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { Chip } from "../../kit/chips.tsx";
import { TextField } from "../../kit/fields.tsx";
import { useStore } from "../../lib/store.ts";
import { queryKeys } from "../../lib/query-keys.ts";
import { TIMING } from "../../lib/timing.ts";
import { SETTINGS_COPY } from "../../services/settings/patches.ts";
import { Row, RowGroup, SettingsBlock, SwitchRow } from "./rows.tsx";

const LAUNCH_FAILED = "That didn't change. Try again in a moment.";

/** Starting with the computer, where the platform can: its state, whether the last change failed, and the change. */
function useLaunchAtLogin() {
  const core = useAppCore();
  const launch = core.platform.launchAtLogin;
  const state = useQuery({ queryKey: ["launch-at-login"], queryFn: () => launch!.isEnabled(), enabled: launch !== undefined });
  const [failed, setFailed] = useState(false);
  if (!launch) return null;
  return {
    on: state.data,
    failed,
    async set(on: boolean) {
      const done = await launch.set(on).catch(() => false);
      setFailed(!done);
      if (done) core.queryClient.setQueryData(["launch-at-login"], on);
    },
  };
}

/** The switch's one name in the list and in General: it fits every system QUV runs on, this one too. */
export const LAUNCH_AT_LOGIN_TITLE = "Start at login";

export function LaunchAtLoginRow({ sub }: { sub: string }) {
  const launch = useLaunchAtLogin();
  if (!launch) return null;
  return (
    <SwitchRow title={LAUNCH_AT_LOGIN_TITLE} sub={launch.failed ? LAUNCH_FAILED : sub} checked={launch.on === true} disabled={launch.on === undefined} onChange={(on) => void launch.set(on)} />
  );
}

const PHONE_EXAMPLE = "+91 98765 43210";

/** The number kept for chats and calls: shown with whether it is proved and forgettable, or a field to give one. */
const OWN_REFUSALS = new Set(["invalid_phone", "phone_not_configured"]);

function PhoneRow() {
  const core = useAppCore();
  const signedIn = useSession() === "signed_in";
  const phone = useQuery({ queryKey: queryKeys.connectPhone(), queryFn: async () => (await core.api.phoneState()).phone, enabled: signedIn });
  const [typed, setTyped] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const failed = () => core.toasts.push({ tone: "danger", text: SETTINGS_COPY.notSaved, durationMs: TIMING.NOTICE_TOAST_MS });
  if (!phone.data) return null;
  const { number, proved, state } = phone.data;
  if (number) {
    const forget = async () => {
      setBusy(true);
      try {
        await core.api.forgetPhone();
        core.queryClient.setQueryData(queryKeys.connectPhone(), { ...phone.data, number: null, proved: false, findable: false });
        core.toasts.push({ tone: "info", text: PHONE_COPY.forgotten, durationMs: TIMING.NOTICE_TOAST_MS });
      } catch {
        failed();
      } finally {
        setBusy(false);
      }
    };
    return (
      <Row
        title="Your phone number"
        sub={`${number} · ${proved === true || state === "verified" ? PHONE_COPY.proved : PHONE_COPY.notProved}`}
        end={
          <Button size="sm" busy={busy} onClick={() => void forget()}>
            {PHONE_COPY.forget}
          </Button>
        }
      />
    );
  }
  const save = async () => {
    const checked = checkPhoneNumber(typed);
    if ("refusal" in checked) return setProblem(checked.refusal);
    setBusy(true);
    setProblem(null);
    try {
      const answer = await core.api.addPhone({ phone: checked.number });
      core.queryClient.setQueryData(queryKeys.connectPhone(), answer.phone);
      setTyped("");
    } catch (error) {
      // A refusal of the number itself or of the service's set-up reads as ours; any other keeps the service's reason.
      if (error instanceof ApiError) setProblem(OWN_REFUSALS.has(error.code) ? phoneErrorText(error.code) : error.message || PHONE_COPY.notSaved);
      else setProblem(PHONE_COPY.notSaved);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Row title="Your phone number" sub={problem ?? "For WhatsApp chats and calls on your day. Nobody can find you by it."}>
      <form
        className="set-inline"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <TextField type="tel" aria-label="Your phone number" autoComplete="tel" placeholder={PHONE_EXAMPLE} value={typed} onChange={(event) => setTyped(event.currentTarget.value)} />
        <Button size="sm" type="submit" busy={busy} disabled={typed.trim() === ""}>
          {PHONE_COPY.save}
        </Button>
      </form>
    </Row>
  );
}

export function GeneralSection() {
  const core = useAppCore();
  const prefs = useStore(core.prefs, (state) => state);
  return (
    <SettingsBlock title="General">
      <RowGroup>
        <SwitchRow
          title="Sounds"
          sub="A soft tick when a log is saved"
          checked={prefs.logSound}
          onChange={(on) => {
            if (on) core.platform.sounds?.prime();
            void core.prefs.setLogSound(on);
          }}
        />
        <LaunchAtLoginRow sub="QUV sits in the tray and starts with your computer" />
        <Row title="Language" sub="English and Hinglish, in Latin letters" end={<Chip>English</Chip>} />
        <PhoneRow />
      </RowGroup>
    </SettingsBlock>
  );
}
