// The Wi-Fi places: which network the computer is on that is not yet a place, naming it as a place (a known one or
// a new one), answering that it is not a place, and keeping the desktop's tracker told which Wi-Fi names make which
// place. The places and the networks that are not places are the account's; the network's name is the computer's.
import { createElement, useEffect, useState, type ReactElement } from "react";
import { ApiError } from "../../client/errors.ts";
import type { Place } from "../../client/schemas/catalogue.ts";
import type { AppCore } from "../../core/app-core.ts";
import { useAppCore } from "../../core/context.tsx";
import { usePlacesAnswer, useSwitches } from "../settings/hooks.ts";
import type { PlatformAdapter } from "../../host/adapter/types.ts";
import type { WifiAccess } from "../../host/contract/schemas.ts";
import { queryKeys } from "../../lib/query-keys.ts";

/** The service keeps at most this many Wi-Fi names per place, each at most this long. */
const WIFI_NAMES_MAX = 10;
const WIFI_NAME_MAX = 32;
export const PLACE_NAME_MAX = 40;

export const WIFI_PLACE_TEXT = {
  context: "Name it once, and stretches here say so on every device.",
  nameIt: "Name it",
  notAPlace: "Not a place",
  failed: "That didn’t save. Check your connection and try again.",
  summary: "Which place is this Wi-Fi?",
  newPlace: "A new place",
  newName: "The new place’s name",
  placeholder: "Like Home",
  save: "Save",
  note: "From now on, stretches on this Wi-Fi say this place. The computer reads only the network’s name.",
} as const;

export const wifiQuestionText = (network: string) => `You’re on ${network}. Is this a place?`;
export const nameTakenText = (name: string) => `You already have ${name}. Pick it above, or use another name.`;

export interface PlacesAnswer {
  places: Place[];
  not_places: string[];
}

const same = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

/** The network to ask about: the one the computer is on, when it can be read, is no place's and was not answered. */
export function wifiQuestion(access: WifiAccess | null, answer: PlacesAnswer | undefined): string | null {
  const network = access?.access === "granted" ? access.name?.trim() : undefined;
  if (!network || network.length > WIFI_NAME_MAX || !answer) return null;
  if (answer.places.some((place) => !place.archived && place.wifi_names.some((name) => same(name, network)))) return null;
  if (answer.not_places.some((name) => same(name, network))) return null;
  return network;
}

/** The place that already has a typed name (compared without case), which a new place may not take. */
export function placeNamed(places: readonly Place[], typed: string): Place | undefined {
  const name = typed.trim().replace(/\s+/g, " ");
  return name ? places.find((place) => !place.archived && same(place.name, name)) : undefined;
}

export type WifiChoice = { placeId: string } | { name: string };
export type WifiSaved = "saved" | "taken" | "failed";

function remember(core: AppCore, change: (answer: PlacesAnswer) => PlacesAnswer): PlacesAnswer | undefined {
  const key = queryKeys.places();
  const before = core.queryClient.getQueryData<PlacesAnswer>(key);
  if (before) core.queryClient.setQueryData<PlacesAnswer>(key, change(before));
  void core.queryClient.invalidateQueries({ queryKey: key });
  return core.queryClient.getQueryData<PlacesAnswer>(key);
}

/** Adds the network to a known place, or makes a new place of it. */
export async function saveWifiPlace(core: AppCore, network: string, choice: WifiChoice): Promise<WifiSaved> {
  try {
    let saved: Place;
    if ("placeId" in choice) {
      const known = core.queryClient.getQueryData<PlacesAnswer>(queryKeys.places())?.places.find((place) => same(place.id, choice.placeId));
      // A place keeps its latest Wi-Fi names when it would hold more than the service takes.
      const names = [...(known?.wifi_names ?? []).filter((name) => !same(name, network)), network].slice(-WIFI_NAMES_MAX);
      saved = (await core.api.updatePlace(choice.placeId, { wifi_names: names })).place;
    } else {
      saved = (await core.api.createPlace({ name: choice.name.trim().replace(/\s+/g, " "), wifi_names: [network] })).place;
    }
    const after = remember(core, (answer) => ({ ...answer, places: [...answer.places.filter((place) => !same(place.id, saved.id)), saved] }));
    if (after) void tellDesktop(core, after.places);
    return "saved";
  } catch (error) {
    if (error instanceof ApiError && error.code === "name_taken") return "taken";
    return "failed";
  }
}

/** Answers that the network is not a place, so that it is not asked about again. */
export async function answerNotAPlace(core: AppCore, network: string): Promise<boolean> {
  try {
    const { not_places } = await core.api.updateNotPlaces({ add: [network] });
    remember(core, (answer) => ({ ...answer, not_places }));
    return true;
  } catch {
    return false;
  }
}

type WifiAdapter = PlatformAdapter["wifi"];
const wifiOf = (core: AppCore): WifiAdapter | undefined => (core.platform as Partial<PlatformAdapter>).wifi;

async function tellDesktop(core: AppCore, places: readonly Place[], on?: boolean): Promise<void> {
  const wifi = wifiOf(core);
  if (!wifi) return;
  const placesOn = on ?? core.queryClient.getQueryData<{ places?: boolean }>(queryKeys.switches())?.places === true;
  const shown = places.filter((place) => !place.archived).map((place) => ({ id: place.id, wifi_names: place.wifi_names }));
  await wifi.setPlaces(shown, placesOn).catch(() => {});
}

/** The computer's Wi-Fi network and whether it may be read; null where there is no desktop or it cannot say. */
export function useWifiAccess(): WifiAccess | null {
  const core = useAppCore();
  const [access, setAccess] = useState<WifiAccess | null>(null);
  useEffect(() => {
    const wifi = wifiOf(core);
    if (!wifi) return;
    let live = true;
    wifi.read().then(
      (read) => live && setAccess(read),
      () => {},
    );
    const stop = wifi.subscribe((changed) => live && setAccess(changed));
    return () => {
      live = false;
      stop();
    };
  }, [core]);
  return access;
}

function TellDesktopPlaces(): null {
  const core = useAppCore();
  const places = usePlacesAnswer().data?.places;
  const placesOn = useSwitches().switches?.places;
  useEffect(() => {
    if (places && placesOn !== undefined) void tellDesktop(core, places, placesOn);
  }, [core, places, placesOn]);
  return null;
}

/**
 * Keeps the desktop's tracker told the account's places and whether places are on, each time either changes, on
 * whichever page is open: the switch is turned from the settings and the places come from every device. Mount it
 * once in the signed-in window; outside the desktop it asks nothing.
 */
export function DesktopPlaces(): ReactElement | null {
  return wifiOf(useAppCore()) ? createElement(TellDesktopPlaces) : null;
}
