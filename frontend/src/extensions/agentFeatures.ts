import { EFFORTS, MODES } from "../sessions/launchVocabulary";
import type { AgentInfo } from "../sessions/types";

// The checklist of an agent's details: what ZUVOFORGE does with this agent, from what detection found.

export interface AgentFeature {
  text: string;
  checked: boolean;
}

export const CHAT_AGENTS = new Set(["claude", "codex"]);

function available<K extends string>(args: Partial<Record<K, string[]>> | null, unavailable: Partial<Record<K, string | null>> | undefined, order: readonly { id: K; label: string }[]): string[] {
  return order.filter(({ id }) => args?.[id] !== undefined && !(unavailable && id in unavailable)).map(({ label }) => label);
}

export function agentFeatures(agent: AgentInfo): AgentFeature[] {
  const modes = available(agent.modeArgs, agent.flagCheck?.modesUnavailable, MODES);
  const efforts = available(agent.effortArgs, agent.flagCheck?.effortsUnavailable, EFFORTS);
  const features: AgentFeature[] = [
    { text: "Starts with a first message (tasks from the launcher, Team and Swarm)", checked: agent.acceptsPrompt },
    { text: `A teammate's brief becomes standing instructions${agent.acceptsBriefFlag ? "" : " (otherwise it goes into the first message)"}`, checked: agent.acceptsBriefFlag },
    { text: "Model choice in the composer", checked: agent.acceptsModel },
    { text: `Execution modes${modes.length ? `: ${modes.join(", ")}` : ""}`, checked: modes.length > 0 },
    { text: `Reasoning effort${efforts.length ? `: ${efforts.join(", ")}` : ""}`, checked: efforts.length > 0 },
    { text: "Resumes the exact conversation after a restart", checked: agent.resumeById },
    { text: "Continues the most recent conversation", checked: agent.resumeSupported },
    { text: "Duplicate a conversation into a copy", checked: agent.canFork },
    { text: "Chat view (conversation as cards, from the agent's structured output)", checked: CHAT_AGENTS.has(agent.id) },
  ];
  if (agent.id === "claude") features.push({ text: "Composer is the one input: the agent's own input box is covered in the terminal view", checked: true });
  return features;
}

export function signInText(agent: AgentInfo): string {
  const word = agent.auth === "found" ? "Signed in (saved credentials found)" : agent.auth === "notFound" ? "No saved sign-in found" : "Sign-in unknown";
  return agent.authDetail ? `${word} · ${agent.authDetail}` : word;
}

export function flagsCheckedText(agent: AgentInfo): string | null {
  const check = agent.flagCheck;
  if (!check) return null;
  return check.error ? `Not checked: ${check.error}` : `Against ${check.source}`;
}
