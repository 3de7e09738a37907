// The colour that marks a session's program wherever the session is shown.

export function engineColour(kind: string, agentId: string | null): string {
  if (kind !== "agent") return "var(--zv-engine-shell)";
  return agentId === "claude" || agentId === "codex" || agentId === "gemini" ? `var(--zv-engine-${agentId})` : "var(--zv-engine-other)";
}
