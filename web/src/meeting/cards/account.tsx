// The cards about captions and the account: the alert when captions are off, the offer to turn capture on and the
// settings card with this computer's sources.
import { Button } from "../../kit/button.tsx";
import { MeetingIcon } from "../../kit/meeting-icon.tsx";
import { appNames, type ControllerView } from "../controller.ts";
import { CardHead, type Props } from "./parts.tsx";

/** What is read: with Windows Live Captions where the computer has them. */
const offerFacts = (liveCaptions: boolean) => [
  liveCaptions
    ? "The captions Teams or Zoom show you on this computer, or Windows Live Captions when theirs are off. No audio or video is recorded."
    : "The captions Teams or Zoom show you on this computer. No audio or video is recorded.",
  "Who spoke, and when.",
  "To write the brief, the captions go to OpenAI, with your consent to send logs.",
  "QUV doesn’t tell others in the call: capture only meetings you may.",
];

const watchSwitches = [
  { key: "teams", label: "Teams", hint: "Its own captions, in calls" },
  { key: "zoom", label: "Zoom", hint: "Its own captions, in calls" },
  { key: "live_captions", label: "Windows Live Captions", hint: "When the app’s captions are off (Windows 11)" },
] as const;

export type RingState = "paused" | "none" | "offline" | "live" | "trying";
function TurnOnButton({ view, controller, primary }: Props & { primary: boolean }) {
  return (
    <Button variant={primary ? "primary" : "secondary"} busy={view.busy} onClick={() => void controller.turnOnCaptions()}>
      <MeetingIcon name="cc" size={16} />
      <span>{view.busy ? "Turning on…" : "Turn on captions"}</span>
    </Button>
  );
}

export function AlertCard({ view, controller }: Props) {
  const app = view.status?.app ? appNames[view.status.app] : "The meeting app";
  const loud = view.card === "loud";
  const extra = view.liveCaptions && view.watch.live_captions && !view.status?.live_captions_open ? ", and Windows Live Captions isn’t on" : "";
  const text = loud
    ? `${app} didn’t let QUV turn its captions on${extra}. Nothing is being captured.`
    : `You turned off ${app} captions, so QUV is leaving them off. Nothing is being captured.`;
  return (
    <section className="mc-card mc-alert" data-loud={loud || undefined} role={loud ? "alert" : "status"}>
      <h2 className="mc-title">
        <MeetingIcon name={loud ? "alert" : "cc"} size={18} />
        Captions are off
      </h2>
      <p className="mc-text">{text}</p>
      <footer className="mc-foot">
        <TurnOnButton view={view} controller={controller} primary={loud} />
        <Button variant="ghost" onClick={() => controller.notThisMeeting()}>
          Not this meeting
        </Button>
      </footer>
    </section>
  );
}

function Facts({ liveCaptions }: { liveCaptions: boolean }) {
  return (
    <ul className="mc-facts">
      {offerFacts(liveCaptions).map((fact) => (
        <li key={fact}>{fact}</li>
      ))}
    </ul>
  );
}

function Problem({ view }: { view: ControllerView }) {
  return view.problem === null ? null : (
    <p className="mc-problem" role="alert">
      {view.problem}
    </p>
  );
}

function AgreeButton({ view, controller }: Props) {
  return (
    <Button variant="primary" busy={view.busy} onClick={() => void controller.agreeAndTurnOn()}>
      {view.busy ? "Turning on…" : "Agree and turn on"}
    </Button>
  );
}

export function OfferCard({ view, controller }: Props) {
  const app = view.status?.app ? appNames[view.status.app] : null;
  return (
    <section className="mc-card" aria-label="Meeting capture offer">
      <CardHead
        title={app ? `Capture this ${app} meeting?` : "Capture this meeting?"}
        sub="QUV can keep its captions as a transcript and a brief."
        onClose={() => controller.notNow()}
      />
      <Facts liveCaptions={view.liveCaptions} />
      <Problem view={view} />
      <footer className="mc-foot">
        <AgreeButton view={view} controller={controller} />
        <Button variant="ghost" onClick={() => controller.notNow()}>
          Not now
        </Button>
      </footer>
    </section>
  );
}

export function SettingsCard({ view, controller }: Props) {
  const { watch } = view;
  return (
    <section className="mc-card" aria-label="Meeting capture">
      <CardHead
        title="Meeting capture"
        sub={watch.on ? "On for your account" : "Off until you turn it on"}
        onClose={() => controller.close()}
      />
      {watch.on ? (
        <fieldset className="mc-switches">
          <legend className="mc-group-label">On this computer, read</legend>
          {watchSwitches
            .filter(({ key }) => key !== "live_captions" || view.liveCaptions)
            .map(({ key, label, hint }) => (
            <label key={key} className="mc-switch">
              <span className="mc-switch__words">
                <span>{label}</span>
                <span className="mc-muted">{hint}</span>
              </span>
              <input
                type="checkbox"
                role="switch"
                checked={watch[key]}
                onChange={(event) => controller.setWatch({ [key]: event.target.checked })}
              />
            </label>
          ))}
        </fieldset>
      ) : (
        <Facts liveCaptions={view.liveCaptions} />
      )}
      <Problem view={view} />
      <footer className="mc-foot">
        {watch.on ? (
          <Button variant="ghost" disabled={view.busy} onClick={() => void controller.turnOff()}>
            Turn off meeting capture
          </Button>
        ) : (
          <AgreeButton view={view} controller={controller} />
        )}
      </footer>
    </section>
  );
}
