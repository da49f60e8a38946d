// The meetings screens' module, loaded on first use: the list of captured meetings, one meeting's page (on a wide
// window both are the desk: the list beside the chosen meeting) and the account's meeting capture page.
import { useParams } from "@tanstack/react-router";
import { Suspense } from "react";
import { useMedia } from "../../kit/hooks.ts";
import { screen } from "../../shell/routes.tsx";
import { WIDE_QUERY } from "../../shell/shell.tsx";
import { MeetingCaptureSettings } from "./capture-settings.tsx";
import { MeetingsDesk } from "./desk.tsx";
import { MeetingsList } from "./list.tsx";
import { MeetingRoute } from "./meeting/index.tsx";
import "./meetings.css";

export function MeetingsScreen() {
  return useMedia(WIDE_QUERY) ? <MeetingsDesk /> : <MeetingsList />;
}

export function MeetingPage() {
  const wide = useMedia(WIDE_QUERY);
  const { meetingId } = useParams({ strict: false }) as { meetingId: string };
  return wide ? <MeetingsDesk meetingId={meetingId} /> : <MeetingRoute />;
}

// Meeting capture is one of the connections: its page stands beside their list, as theirs do.
const ConnectionsFrame = screen("connections", "ConnectionsFrame");

export function MeetingCaptureScreen() {
  return (
    <Suspense fallback={null}>
      <ConnectionsFrame openId="meeting-capture">
        <MeetingCaptureSettings />
      </ConnectionsFrame>
    </Suspense>
  );
}
