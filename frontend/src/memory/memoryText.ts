import type { MemoryEntry, MemoryKind } from "../ipc/memoryTypes";

// The words of the memory view: kinds, sources, the redaction warning, counts.

export const TEXT_MAX = 2000;
/** Above this many characters the editor shows its counter instead of the hint. */
export const COUNTER_FROM = 1600;

export const KINDS: Record<MemoryKind, { label: string; tip: string }> = {
  verified: { label: "Verified", tip: "Confirmed by you or by ZUVOFORGE's own check. Agents may rely on it." },
  note: { label: "Note", tip: "Your note. Agents read it as your guidance." },
  guess: { label: "Unverified", tip: "What an agent reported, not checked. Agents are told to confirm it before relying on it." },
};

/** The editor's kind buttons, in this order. */
export const EDITOR_KINDS: readonly MemoryKind[] = ["note", "verified", "guess"];
const KIND_ORDER: readonly MemoryKind[] = ["verified", "note", "guess"];

/** By kind (verified, note, guess), then id. */
export function sortEntries(entries: readonly MemoryEntry[]): MemoryEntry[] {
  return [...entries].sort((a, b) => KIND_ORDER.indexOf(a.kind) - KIND_ORDER.indexOf(b.kind) || a.id - b.id);
}

export function sourceText(source: string): string {
  if (source === "user") return "you";
  if (source === "vantor") return "VANTOR";
  return source;
}

/** "{n}" or "{n}, {k} off". */
export function countText(entries: readonly MemoryEntry[]): string {
  const off = entries.filter((e) => e.disabled).length;
  return off > 0 ? `${entries.length}, ${off} off` : `${entries.length}`;
}

/** The warning after a save that removed secrets, or null when nothing was removed. */
export function redactionWarning(redacted: Record<string, number>): string | null {
  const parts = Object.entries(redacted)
    .filter(([, count]) => count > 0)
    .map(([label, count]) => {
      const shown = /^(Bearer|Private|Assigned) /.test(label) ? label.toLowerCase() : label;
      return `${count} ${shown}${count === 1 ? "" : "s"}`;
    });
  if (parts.length === 0) return null;
  return `Removed before saving: ${parts.join(", ")}. The entry keeps [REDACTED] in their place.`;
}

/** The left-out line of the preview, or null when everything fit. */
export function leftOutText(n: number): string | null {
  if (n <= 0) return null;
  return n === 1 ? "1 entry did not fit and is left out." : `${n} entries did not fit and are left out.`;
}
