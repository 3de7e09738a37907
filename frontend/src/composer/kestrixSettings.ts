import { api } from "../ipc/api";
import type { Focus, KestrixConfig } from "../ipc/composerTypes";

// A folder's KESTRIX settings, kept with the workbench's preferences under the folder's key: the
// run's configuration and whether a verified run offers an independent review.

export interface KestrixSettings extends KestrixConfig {
  review: boolean;
}

export const DEFAULT_SETTINGS: KestrixSettings = { command: "", maxRounds: 2, timeoutSecs: 600, focus: "general", review: false };

const FOCUSES: readonly Focus[] = ["general", "security", "performance"];

export function settingsKey(folder: string | null): string {
  return `kestrix:${folder ?? "-"}`;
}

/** A stored value read field by field: a missing or malformed field keeps its default. */
export function readSettings(value: unknown): KestrixSettings {
  const v = value && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const whole = (x: unknown, min: number, max: number) => (typeof x === "number" && Number.isInteger(x) && x >= min && x <= max ? x : null);
  return {
    command: typeof v.command === "string" ? v.command : DEFAULT_SETTINGS.command,
    maxRounds: whole(v.maxRounds, 0, 5) ?? DEFAULT_SETTINGS.maxRounds,
    timeoutSecs: whole(v.timeoutSecs, 10, 3600) ?? DEFAULT_SETTINGS.timeoutSecs,
    focus: FOCUSES.includes(v.focus as Focus) ? (v.focus as Focus) : DEFAULT_SETTINGS.focus,
    review: v.review === true,
  };
}

export async function loadKestrixSettings(folder: string | null): Promise<KestrixSettings> {
  return readSettings(await api.core.prefsGet({ key: settingsKey(folder) }));
}

export function saveKestrixSettings(folder: string | null, settings: KestrixSettings): Promise<null> {
  return api.core.prefsSet({ key: settingsKey(folder), value: settings });
}

/** What `kestrix_start` receives: the configuration without the review choice. */
export function runConfig({ command, maxRounds, timeoutSecs, focus }: KestrixSettings): KestrixConfig {
  return { command, maxRounds, timeoutSecs, focus };
}
