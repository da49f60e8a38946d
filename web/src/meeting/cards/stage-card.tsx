// The card each stage of the meeting window shows above the dot, or alone: the window loads these when it first
// shows anything, since most of its life passes hidden or as the bare dot.
import { AlertCard, OfferCard, SettingsCard } from "./account.tsx";
import { CaptureCard, TranscriptPanel } from "./capture.tsx";
import type { Props } from "./parts.tsx";

export function StageCard({ view, controller }: Props) {
  switch (view.stage) {
    case "settings":
      return <SettingsCard view={view} controller={controller} />;
    case "offer":
      return <OfferCard view={view} controller={controller} />;
    default:
      if (view.card !== null) return <AlertCard view={view} controller={controller} />;
      if (view.stage === "tray") return <CaptureCard view={view} controller={controller} />;
      if (view.stage === "panel") return <TranscriptPanel view={view} controller={controller} />;
      return null;
  }
}
