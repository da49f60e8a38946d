// "Let people find me": one switch for the settings' People section and the You profile, shown at once and put back
// with the reason when the service does not take it.
import type { ConnectMe } from "../../client/schemas/people.ts";
import { useAppCore } from "../../core/context.tsx";
import { Switch } from "../controls/switch.tsx";
import { TIMING } from "../../lib/timing.ts";
import { connectionActions } from "../../services/people/connections.ts";

export const FIND_ME_TITLE = "Let people find me";

export const findMeText = (on: boolean) => (on ? "People can find you by your exact email." : "Off: nobody can find you by your email.");

export function FindMeSwitch({ me }: { me: ConnectMe }) {
  const core = useAppCore();
  const change = async (on: boolean) => {
    const outcome = await connectionActions(core).update({ find_me: on });
    if (!outcome.ok) core.toasts.push({ tone: "danger", text: outcome.message, durationMs: TIMING.NOTICE_TOAST_MS });
  };
  return <Switch aria-label={FIND_ME_TITLE} checked={me.find_me === true} onCheckedChange={(on) => void change(on)} />;
}
