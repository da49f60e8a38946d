// The root of the quick-log, tray and capture windows: one screen, thrown away and mounted fresh each time the
// window is opened again, and a native window fitted to its content.
import { useEffect, useRef, useState } from "react";
import { z } from "zod";
import { listenTyped } from "../contract/call.ts";
import { events } from "../contract/names.ts";
import { navigatePayloadSchema } from "../contract/schemas.ts";
import {
  fitSmallWindow,
  isWindowVisible,
  onWindowBlur,
  smallWindowHeight,
  type SmallWindowKind,
} from "../adapter/windows.ts";
import type { AppCore } from "../../core/app-core.ts";
import { QuvApp } from "../../shell/app.tsx";
import { cancelActiveRecording } from "../../services/logs/recording.ts";
import type { PlatformAdapter } from "../adapter/types.ts";
import { startPaths } from "./placeholders.tsx";

export function SmallWindowRoot({ kind, core, container }: { kind: SmallWindowKind; core: AppCore<PlatformAdapter>; container: HTMLElement }) {
  const counter = useRef(kind === "capture" ? 1 : 0);
  const [mountKey, setMountKey] = useState<number | null>(kind === "capture" ? 1 : null);

  useEffect(() => {
    const remount = () => setMountKey(++counter.current);
    const stops = [listenTyped(events.host.navigate, navigatePayloadSchema, remount)];
    if (kind === "quick_log") stops.push(listenTyped(events.tracker.quickLogOpen, z.unknown(), remount));
    if (kind !== "capture") {
      let cancelled = false;
      isWindowVisible().then(
        (visible) => {
          if (visible && !cancelled) setMountKey((key) => key ?? ++counter.current);
        },
        () => {},
      );
      stops.push(() => {
        cancelled = true;
      });
      stops.push(
        onWindowBlur(() => {
          setMountKey(null);
          cancelActiveRecording(core as AppCore);
        }),
      );
    }
    return () => stops.forEach((stop) => stop());
  }, [kind, core]);

  const mounted = mountKey !== null;
  useEffect(() => {
    if (!mounted) return;
    let lastHeight: number | null = null;
    const fit = () => {
      const height = smallWindowHeight(container.getBoundingClientRect().height);
      if (height === lastHeight) return;
      lastHeight = height;
      void fitSmallWindow(kind, height, core.platform.desktop.info.os).catch(() => {});
    };
    const observer = new ResizeObserver(fit);
    observer.observe(container);
    fit();
    return () => observer.disconnect();
  }, [mounted, kind, core, container]);

  if (mountKey === null) return null;
  return <QuvApp key={mountKey} core={core as AppCore} initialPath={startPaths[kind]} />;
}
