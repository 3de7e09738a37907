import { api } from "../ipc/api";
import { set, setting } from "../settings/useSettings";

// Zoom levels lie in -3..6 in half steps; the page scale is 1.2 to the power of the level.

export const ZOOM_MIN = -3;
export const ZOOM_MAX = 6;

export function clampZoom(level: unknown): number {
  const n = typeof level === "number" && Number.isFinite(level) ? level : 0;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round(n * 2) / 2));
}

export const zoomInLevel = (level: number) => clampZoom(Math.floor(clampZoom(level)) + 1);
export const zoomOutLevel = (level: number) => clampZoom(Math.ceil(clampZoom(level)) - 1);

export function zoomPercent(level: number): number {
  return Math.round(1.2 ** clampZoom(level) * 100);
}

/** Zooms the window to a level; the native side turns the level into the page scale itself. */
export function showZoom(level: unknown): void {
  void api.core.windowSetZoom({ level: clampZoom(level) }).catch(() => undefined);
}

// The level last shown while its save is still on the way, so that quick steps add up.
let pendingLevel: number | null = null;
let savesInFlight = 0;

/** The level the page shows now. */
export function currentZoom(): number {
  return pendingLevel ?? clampZoom(setting<number>("window.zoomLevel"));
}

/** Shows the level at once, then stores it (level 0 removes the setting). */
export async function setZoom(level: number): Promise<void> {
  const next = clampZoom(level);
  showZoom(next);
  pendingLevel = next;
  savesInFlight += 1;
  let saved = false;
  try {
    saved = await set("user", "window.zoomLevel", next === 0 ? undefined : next);
  } finally {
    savesInFlight -= 1;
    if (savesInFlight === 0) {
      pendingLevel = null;
      // A refused save leaves the stored level in force: the page goes back to it.
      if (!saved) showZoom(currentZoom());
    }
  }
}

export const zoomIn = () => setZoom(zoomInLevel(currentZoom()));
export const zoomOut = () => setZoom(zoomOutLevel(currentZoom()));
export const zoomReset = () => setZoom(0);
