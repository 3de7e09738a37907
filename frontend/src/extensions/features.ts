import { CONTRIBUTION_TABLE, type FeatureStatus } from "../base/contributionSupport";

// What an extension's manifest contributes, counted per kind, and whether ZUVOFORGE applies each.

export type { FeatureStatus };

export interface FeatureRow {
  key: string;
  label: string;
  count: number;
  status: FeatureStatus;
}

export type Support = "full" | "partial" | "none" | "pack";

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

function objectCount(value: Record<string, unknown>): number {
  if (isObject(value.properties)) return Object.keys(value.properties).length;
  let sum = 0;
  for (const member of Object.values(value)) {
    if (Array.isArray(member)) sum += member.length;
    else if (isObject(member) && isObject(member.properties)) sum += Object.keys(member.properties).length;
    else sum += 1;
  }
  return sum;
}

export function contributionCount(key: string, value: unknown): number {
  if (key === "configuration" && Array.isArray(value)) return value.reduce<number>((sum, member) => sum + contributionCount("", member), 0);
  if (Array.isArray(value)) return value.length;
  if (isObject(value)) return objectCount(value);
  return value ? 1 : 0;
}

/** "problemMatchers" reads "Problem matchers". */
function labelOfKey(key: string): string {
  const words = key.replace(/([a-z0-9])([A-Z])/g, "$1 $2").toLowerCase();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export function featureRows(manifest: unknown): FeatureRow[] {
  const m = isObject(manifest) ? manifest : {};
  const rows: FeatureRow[] = [];
  const contributes = isObject(m.contributes) ? m.contributes : {};
  for (const [key, value] of Object.entries(contributes)) {
    const count = contributionCount(key, value);
    if (count <= 0) continue;
    const [label, status] = CONTRIBUTION_TABLE[key] ?? [labelOfKey(key), "missing"];
    rows.push({ key, label, count, status });
  }
  if (typeof m.main === "string" && m.main) rows.push({ key: "main", label: "Extension code", count: 1, status: "works" });
  else if (typeof m.browser === "string" && m.browser) rows.push({ key: "browser", label: "Extension code (web only)", count: 1, status: "missing" });
  return rows.sort((a, b) => (a.status === b.status ? a.label.localeCompare(b.label) : a.status === "works" ? -1 : 1));
}

export function supportOf(manifest: unknown): Support {
  const rows = featureRows(manifest);
  if (rows.length === 0) {
    const pack = isObject(manifest) ? manifest.extensionPack : undefined;
    return Array.isArray(pack) && pack.length > 0 ? "pack" : "none";
  }
  const working = rows.filter((r) => r.status === "works").length;
  return working === rows.length ? "full" : working === 0 ? "none" : "partial";
}

export const SUPPORT_TEXT: Record<Support, string> = {
  full: "Works in ZUVOFORGE",
  partial: "Works in ZUVOFORGE, except what Features lists as not in ZUVOFORGE yet",
  none: "Installed; what it contributes is not in ZUVOFORGE yet",
  pack: "Extension pack: installs its members",
};
