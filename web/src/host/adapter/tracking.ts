import { call, listenTyped } from "../contract/call.ts";
import { commands, events } from "../contract/names.ts";
import { privacyListsSchema, trackerStatusAnswerSchema, trackerStatusSchema, type TrackerStatus } from "../contract/schemas.ts";
import type { TrackingAdapter, TrackingState } from "./types.ts";

function trackingState(status: TrackerStatus): TrackingState {
  return { paused: status.state === "paused", until_ms: status.paused_until_ms ?? null };
}

export function createTrackingAdapter(): TrackingAdapter {
  return {
    async status() {
      try {
        return trackingState((await call(commands.tracker.trackerStatus, {}, trackerStatusAnswerSchema)).tracker);
      } catch {
        return null;
      }
    },
    async pause(args) {
      await call(commands.tracker.trackingPause, { ...args }, trackerStatusSchema);
    },
    async resume() {
      await call(commands.tracker.trackingResume, {}, trackerStatusSchema);
    },
    async privacy() {
      try {
        return await call(commands.tracker.privacyGet, {}, privacyListsSchema);
      } catch {
        return null;
      }
    },
    async setPrivacy(lists) {
      const checked = privacyListsSchema.parse(lists);
      return call(commands.tracker.privacySet, { excluded: checked.excluded, private: checked.private }, privacyListsSchema);
    },
    subscribe(listener) {
      return listenTyped(events.tracker.trackerStatus, trackerStatusSchema, (status) => listener(trackingState(status)));
    },
  };
}
