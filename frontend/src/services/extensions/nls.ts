import { parseJsonc } from "../../base/jsonc";
import type { InstalledExtension } from "../../ipc/types";

// Labels of a package.json written as "%key%" are looked up in the extension's package.nls.json:
// a text, or an object whose `message` is used. A key the bundle lacks stays as written.

export type NlsBundle = Record<string, unknown>;

const KEY = /^%([^%\s]+)%$/;

export function localize(text: string, bundle: NlsBundle): string {
  const key = KEY.exec(text)?.[1];
  if (key === undefined || !Object.hasOwn(bundle, key)) return text;
  const entry = bundle[key];
  if (typeof entry === "string") return entry;
  const message = typeof entry === "object" && entry !== null ? (entry as { message?: unknown }).message : undefined;
  return typeof message === "string" ? message : text;
}

/** Whether any text of the manifest is a "%key%" label, so its bundle is worth reading. */
export function hasNlsLabels(value: unknown): boolean {
  if (typeof value === "string") return KEY.test(value);
  if (Array.isArray(value)) return value.some(hasNlsLabels);
  if (typeof value === "object" && value !== null) return Object.values(value).some(hasNlsLabels);
  return false;
}

/** Every "%key%" text of the manifest, at any depth, replaced by its label. */
export function localizeManifest(value: unknown, bundle: NlsBundle): unknown {
  if (typeof value === "string") return localize(value, bundle);
  if (Array.isArray(value)) return value.map((v) => localizeManifest(v, bundle));
  if (typeof value === "object" && value !== null) {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, localizeManifest(v, bundle)]));
  }
  return value;
}

/** The bundle of a package.nls.json text; anything but a JSON object gives none. */
export function parseNlsBundle(text: string): NlsBundle | null {
  try {
    const json = parseJsonc(text);
    return typeof json === "object" && json !== null && !Array.isArray(json) ? (json as NlsBundle) : null;
  } catch {
    return null;
  }
}

/** The record with its manifest, display name and description in the bundle's words. */
export function localizeExtension(extension: InstalledExtension, bundle: NlsBundle): InstalledExtension {
  const manifest = localizeManifest(extension.manifest, bundle) as { displayName?: unknown } | null;
  const displayName = typeof manifest?.displayName === "string" && manifest.displayName && !KEY.test(manifest.displayName) ? manifest.displayName : extension.displayName;
  return { ...extension, manifest, displayName, description: localize(extension.description, bundle) };
}
