// Stand-ins for the parts of the interface that later work builds: the meeting companion and its controller. Each is
// clearly marked in the page (data-placeholder) so that nothing mistakes it for the real screen.
import type { WindowKind } from "../contract/schemas.ts";

/** Placeholder of the meeting companion's controller. */
export async function startMeetingCapture(baseUrl: string): Promise<{ baseUrl: string }> {
  return { baseUrl };
}

/** Placeholder of the meeting companion. */
export function MeetingHost({ controller }: { controller: { baseUrl: string } }) {
  return (
    <section data-placeholder="meeting" data-base-url={controller.baseUrl} className="card">
      Meeting companion
    </section>
  );
}

export const startPaths: Record<WindowKind, string> = {
  main: "/today",
  quick_log: "/quick-log",
  tray: "/tray",
  meeting: "/meeting",
  capture: "/capture",
};
