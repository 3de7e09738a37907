import type { Focus, KestrixConfig } from "../ipc/composerTypes";
import { api } from "../ipc/api";
import { DEFAULT_CONFIG } from "./KestrixPopover";

// The folder's KESTRIX settings: kept as a preference under the folder's key, read by the composer
// and by the new-mission form.

export interface KestrixSettings extends KestrixConfig {
  /** Offer an independent review after a verified run. */
  review: boolean;
}

export const DEFAULT_KESTRIX: KestrixSettings = { ...DEFAULT_CONFIG, review: false };

const FOCUSES: Focus[] = ["general", "security", "performance"];

export function kestrixKey(root: string | null): string {
  return `kestrix:${root ?? "-"}`;
}

const whole = (v: unknown, low: number, high: number): v is number =>
  typeof v === "number" && Number.isInteger(v) && v >= low && v <= high;

/** A stored value as settings: a field of the wrong type or out of range keeps its default. */
export function kestrixFromStored(value: unknown): KestrixSettings {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return { ...DEFAULT_KESTRIX };
  const v = value as Record<string, unknown>;
  return {
    command: typeof v.command === "string" ? v.command : DEFAULT_KESTRIX.command,
    maxRounds: whole(v.maxRounds, 0, 5) ? v.maxRounds : DEFAULT_KESTRIX.maxRounds,
    timeoutSecs: whole(v.timeoutSecs, 10, 3600) ? v.timeoutSecs : DEFAULT_KESTRIX.timeoutSecs,
    focus: FOCUSES.includes(v.focus as Focus) ? (v.focus as Focus) : DEFAULT_KESTRIX.focus,
    review: typeof v.review === "boolean" ? v.review : DEFAULT_KESTRIX.review,
  };
}

export async function loadKestrix(root: string | null): Promise<KestrixSettings> {
  try {
    return kestrixFromStored(await api.core.prefsGet({ key: kestrixKey(root) }));
  } catch {
    return { ...DEFAULT_KESTRIX };
  }
}

export async function saveKestrix(root: string | null, settings: KestrixSettings): Promise<null> {
  return api.core.prefsSet({ key: kestrixKey(root), value: settings });
}
