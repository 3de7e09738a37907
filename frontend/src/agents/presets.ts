// The launcher's presets and how its slots are filled: which engine and role each new slot gets.

export interface SessionPreset {
  key: "solo" | "pair" | "trio" | "workbench";
  label: string;
  count: number;
  description: string;
}

export const SESSION_PRESETS: readonly SessionPreset[] = [
  { key: "solo", label: "Solo", count: 1, description: "One agent, focused workspace" },
  { key: "pair", label: "Pair", count: 2, description: "Two agents side by side" },
  { key: "trio", label: "Trio", count: 3, description: "Three agents in parallel" },
  { key: "workbench", label: "Workbench", count: 4, description: "Four agents in a 2×2 grid" },
];

export const DEFAULT_ROLES: readonly string[] = ["Architect", "Implementation", "Research", "Review", "Tests", "Docs"];

export const MAX_SLOTS = 8;
export const SWARM_COUNT = 3;

/** One agent of the launcher: an engine, or a teammate (whose engine comes from the team). */
export interface LaunchSlot {
  agentId: string | null;
  profileId: number | null;
  role: string;
  resume: boolean;
}

export function presetCountLabel(preset: SessionPreset): string {
  return `${preset.count} ${preset.count === 1 ? "agent" : "agents"}`;
}

export function presetCommandTitle(preset: SessionPreset): string {
  return `Preset: ${preset.label} (${presetCountLabel(preset)})`;
}

/**
 * The engine and role of the slot at `index` when the list holds `total` slots. Engines start at the
 * last one used (else the first installed) and cycle through the installed ones in order.
 */
function slotAt(index: number, total: number, installed: readonly string[], lastEngine: string | null): LaunchSlot {
  let agentId: string | null = null;
  if (installed.length > 0) {
    const start = lastEngine !== null ? Math.max(0, installed.indexOf(lastEngine)) : 0;
    agentId = installed[(start + index) % installed.length];
  }
  return { agentId, profileId: null, role: total > 1 ? (DEFAULT_ROLES[index] ?? "") : "", resume: false };
}

const clampCount = (count: number | null) => Math.min(MAX_SLOTS, Math.max(1, Math.round(count ?? 1)));

export function initialSlots(count: number | null, installed: readonly string[], lastEngine: string | null): LaunchSlot[] {
  const total = clampCount(count);
  return Array.from({ length: total }, (_, i) => slotAt(i, total, installed, lastEngine));
}

/**
 * A lone engine slot without a role that becomes one of a team takes the first default role, as it
 * would have in a team opened that size.
 */
function withLeadRole(slots: readonly LaunchSlot[]): LaunchSlot[] {
  const [first] = slots;
  if (slots.length !== 1 || first.profileId !== null || first.role.trim() !== "") return [...slots];
  return [{ ...first, role: DEFAULT_ROLES[0] }];
}

/** A preset chosen in the dialog keeps the slots there are and fills new ones like an opening does. */
export function resizeSlots(slots: readonly LaunchSlot[], count: number, installed: readonly string[], lastEngine: string | null): LaunchSlot[] {
  const total = clampCount(count);
  const kept = total > 1 ? withLeadRole(slots).slice(0, total) : slots.slice(0, total);
  for (let i = kept.length; i < total; i++) kept.push(slotAt(i, total, installed, lastEngine));
  return kept;
}

/** "Add agent": the new slot runs the last slot's engine (a teammate's engine, for a teammate slot). */
export function addSlot(slots: readonly LaunchSlot[], lastSlotEngine: string | null): LaunchSlot[] {
  if (slots.length >= MAX_SLOTS) return [...slots];
  return [...withLeadRole(slots), { agentId: lastSlotEngine, profileId: null, role: DEFAULT_ROLES[slots.length] ?? "", resume: false }];
}

export function removeSlot(slots: readonly LaunchSlot[], index: number): LaunchSlot[] {
  if (slots.length <= 1) return [...slots];
  return slots.filter((_, i) => i !== index);
}
