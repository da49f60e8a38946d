// A page may play sound only after the user has touched it: the first press or key of a window that wants the log
// sound primes the player, in every window kind.
import { useEffect } from "react";
import type { AppCore } from "./app-core.ts";

export function usePrimedSounds(core: AppCore): void {
  useEffect(() => {
    const sounds = core.platform.sounds;
    if (!sounds) return;
    const prime = () => {
      if (!core.prefs.getState().logSound) return;
      try {
        sounds.prime();
      } catch {
        // a page without audio simply plays nothing
      }
    };
    const options = { capture: true, passive: true } as const;
    for (const type of ["pointerdown", "pointerup", "keydown"] as const) window.addEventListener(type, prime, options);
    return () => {
      for (const type of ["pointerdown", "pointerup", "keydown"] as const) window.removeEventListener(type, prime, options);
    };
  }, [core]);
}
