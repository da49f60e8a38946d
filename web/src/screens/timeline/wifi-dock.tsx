// The Wi-Fi place card: on today, when no other card waits, it asks whether the network the computer is on is a
// place, and its sheet names the network as one of the known places or as a new one.
import { useState } from "react";
import type { Place } from "../../client/schemas/catalogue.ts";
import { useAppCore } from "../../core/context.tsx";
import { Button } from "../../kit/button.tsx";
import { TextField } from "../../kit/fields.tsx";
import { Sheet, SheetFooter } from "../../kit/sheet.tsx";
import { usePlacesAnswer } from "../../services/settings/hooks.ts";
import {
  PLACE_NAME_MAX,
  WIFI_PLACE_TEXT,
  answerNotAPlace,
  nameTakenText,
  placeNamed,
  saveWifiPlace,
  useWifiAccess,
  wifiQuestion,
  wifiQuestionText,
  type WifiChoice,
} from "../../services/places/wifi-places.ts";

const NEW = "new";

/** The network the card asks about, or null when there is nothing to ask. */
export function useWifiQuestion(): string | null {
  const access = useWifiAccess();
  const answer = usePlacesAnswer();
  return wifiQuestion(access, answer.data);
}

export function WifiPlaceDock({ network }: { network: string }) {
  const core = useAppCore();
  const [open, setOpen] = useState(false);
  const [failed, setFailed] = useState(false);
  const [busy, setBusy] = useState(false);
  const notAPlace = async () => {
    setBusy(true);
    const answered = await answerNotAPlace(core, network);
    setBusy(false);
    setFailed(!answered);
  };
  return (
    <section className="dock" aria-label="Wi-Fi place">
      <article className="dock__card dock__card--rises">
        <button type="button" className="dock__words press" onClick={() => setOpen(true)}>
          <span className="dock__title">{wifiQuestionText(network)}</span>
          <span className="dock__context small muted">{WIFI_PLACE_TEXT.context}</span>
        </button>
        {failed && (
          <p className="small" role="alert">
            {WIFI_PLACE_TEXT.failed}
          </p>
        )}
        <div className="dock__answers">
          <Button size="sm" variant="primary" disabled={busy} onClick={() => setOpen(true)}>
            {WIFI_PLACE_TEXT.nameIt}
          </Button>
          <Button size="sm" variant="ghost" busy={busy} onClick={() => void notAPlace()}>
            {WIFI_PLACE_TEXT.notAPlace}
          </Button>
        </div>
      </article>
      {open && <WifiPlaceSheet network={network} onClose={() => setOpen(false)} />}
    </section>
  );
}

export function WifiPlaceSheet({ network, onClose }: { network: string; onClose(): void }) {
  const core = useAppCore();
  const answer = usePlacesAnswer();
  const places: Place[] = (answer.data?.places ?? []).filter((place) => !place.archived).sort((a, b) => a.name.localeCompare(b.name));
  const [picked, setPicked] = useState<string | null>(null);
  const [name, setName] = useState("");
  const [takenByService, setTakenByService] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const [busy, setBusy] = useState(false);

  const typed = name.trim().replace(/\s+/g, " ");
  const existing = picked === NEW ? placeNamed(places, typed) : undefined;
  const taken = existing?.name ?? (takenByService !== null && takenByService.toLowerCase() === typed.toLowerCase() ? typed : null);
  const choice: WifiChoice | null = picked === null ? null : picked === NEW ? (typed && !taken ? { name: typed } : null) : { placeId: picked };

  const finish = async (act: () => Promise<boolean | "saved" | "taken" | "failed">) => {
    setBusy(true);
    setFailed(false);
    const result = await act();
    setBusy(false);
    if (result === true || result === "saved") onClose();
    else if (result === "taken") setTakenByService(typed);
    else setFailed(true);
  };

  return (
    <Sheet
      open
      onOpenChange={(value) => !value && onClose()}
      label={network}
      title={network}
      summary={WIFI_PLACE_TEXT.summary}
      className="wifi-pick"
      footer={
        <SheetFooter
          primary={{ label: WIFI_PLACE_TEXT.save, disabled: choice === null, busy, onPress: () => choice && void finish(() => saveWifiPlace(core, network, choice)) }}
          secondary={[{ label: WIFI_PLACE_TEXT.notAPlace, disabled: busy, onPress: () => void finish(() => answerNotAPlace(core, network)) }]}
          notice={<p className="xs muted">{WIFI_PLACE_TEXT.note}</p>}
        />
      }
    >
      <fieldset className="wifi-pick__choices">
        <legend className="sr-only">{WIFI_PLACE_TEXT.summary}</legend>
        {places.map((place) => (
          <label key={place.id} className="wifi-pick__choice">
            <input type="radio" name="wifi-place" checked={picked === place.id} onChange={() => setPicked(place.id)} />
            <span>{place.name}</span>
          </label>
        ))}
        <label className="wifi-pick__choice">
          <input type="radio" name="wifi-place" checked={picked === NEW} onChange={() => setPicked(NEW)} />
          <span>{WIFI_PLACE_TEXT.newPlace}</span>
        </label>
      </fieldset>
      {picked === NEW && (
        <>
          <TextField
            aria-label={WIFI_PLACE_TEXT.newName}
            placeholder={WIFI_PLACE_TEXT.placeholder}
            maxLength={PLACE_NAME_MAX}
            value={name}
            autoFocus
            onChange={(event) => setName(event.target.value)}
          />
          {taken && (
            <p className="small" role="alert">
              {nameTakenText(taken)}
            </p>
          )}
        </>
      )}
      {failed && (
        <p className="small" role="alert">
          {WIFI_PLACE_TEXT.failed}
        </p>
      )}
    </Sheet>
  );
}
