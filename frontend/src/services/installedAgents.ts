import { agentExtensionId, extensionsStore, useExtensions } from "../settings/prefs";
import { useSessions } from "../sessions/useSessions";
import type { AgentInfo } from "../sessions/types";

// The agents a user can start: detected with a program, and not disabled in Extensions.

export function installedAgents(agents: readonly AgentInfo[] | null, disabled: readonly string[]): AgentInfo[] {
  return (agents ?? []).filter((a) => a.path !== null && !disabled.includes(agentExtensionId(a.id)));
}

/** The installed agents now, without subscribing. */
export function currentInstalledAgents(): AgentInfo[] {
  return installedAgents(useSessions.get().agents, extensionsStore.get().disabled);
}

/** The detected list (null before the first detection) and the installed agents, for a view. */
export function useInstalledAgents(): { detected: AgentInfo[] | null; installed: AgentInfo[] } {
  const detected = useSessions((s) => s.agents);
  const disabled = useExtensions((s) => s.disabled);
  return { detected, installed: installedAgents(detected, disabled) };
}

/** "2.1.3 (Claude Code)" reads "2.1.3"; no version reads "version unknown". */
export function versionText(version: string | null): string {
  const bare = version?.replace(/\s*\([^)]*\)\s*$/, "").trim();
  return bare ? bare : "version unknown";
}

export function signInText(auth: AgentInfo["auth"]): string {
  return auth === "found" ? "signed in" : auth === "notFound" ? "no saved sign-in" : "sign-in unknown";
}
