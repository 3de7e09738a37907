// The launch presets: how many agents the launcher starts with for each.

export const LAUNCH_PRESETS = [
  { id: "solo", label: "Solo", count: 1 },
  { id: "pair", label: "Pair", count: 2 },
  { id: "trio", label: "Trio", count: 3 },
  { id: "workbench", label: "Workbench", count: 4 },
] as const;

export const presetCommandId = (preset: string) => `zuvo.agent.preset.${preset}`;
