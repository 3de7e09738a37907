// @vitest-environment node
import { describe, expect, it } from "vitest";
import { agentFeatures, flagsCheckedText, signInText } from "../../src/extensions/agentFeatures";
import type { AgentInfo } from "../../src/sessions/types";

// The checklist of an agent's details follows what detection found, modes and efforts included.

const base: AgentInfo = {
  id: "claude", name: "Claude Code", vendor: "Anthropic", path: "/usr/bin/claude", version: "2.1.0", versionError: null, auth: "found", authDetail: null,
  resumeSupported: true, noninteractive: true, installHint: null, acceptsPrompt: true, acceptsBriefFlag: true, acceptsModel: true,
  modeArgs: { manual: [], plan: ["--permission-mode", "plan"], auto: ["--auto"] }, planNote: null, effortArgs: { high: ["--effort", "high"], low: ["--effort", "low"] },
  resumeById: true, namesConversations: true, canFork: true, flagCheck: null,
};
const checklist = (agent: AgentInfo) => agentFeatures(agent).map((f) => `${f.checked ? "✓" : "·"} ${f.text}`);

describe("an agent's features", () => {
  it("lists modes and efforts in their own order, without those the flag check found missing", () => {
    const agent = { ...base, flagCheck: { source: "claude --help", error: null, modesUnavailable: { auto: "no --auto" }, effortsUnavailable: {}, effortsUnchecked: false, missing: null } };
    expect(checklist(agent)).toEqual([
      "✓ Starts with a first message (tasks from the launcher, Team and Swarm)",
      "✓ A teammate's brief becomes standing instructions",
      "✓ Model choice in the composer",
      "✓ Execution modes: Manual, Plan",
      "✓ Reasoning effort: Low, High",
      "✓ Resumes the exact conversation after a restart",
      "✓ Continues the most recent conversation",
      "✓ Duplicate a conversation into a copy",
      "✓ Chat view (conversation as cards, from the agent's structured output)",
      "✓ Composer is the one input: the agent's own input box is covered in the terminal view",
    ]);
    expect(flagsCheckedText(agent)).toBe("Against claude --help");
  });

  it("leaves unchecked what an agent lacks", () => {
    const agent = { ...base, id: "aider", acceptsBriefFlag: false, acceptsModel: false, modeArgs: null, effortArgs: {}, resumeById: false, canFork: false, auth: "unknown" as const, authDetail: "no key file" };
    expect(checklist(agent)).toEqual([
      "✓ Starts with a first message (tasks from the launcher, Team and Swarm)",
      "· A teammate's brief becomes standing instructions (otherwise it goes into the first message)",
      "· Model choice in the composer",
      "· Execution modes",
      "· Reasoning effort",
      "· Resumes the exact conversation after a restart",
      "✓ Continues the most recent conversation",
      "· Duplicate a conversation into a copy",
      "· Chat view (conversation as cards, from the agent's structured output)",
    ]);
    expect(signInText(agent)).toBe("Sign-in unknown · no key file");
    expect(flagsCheckedText({ ...agent, flagCheck: { ...base, source: "x", error: "timed out", modesUnavailable: {}, effortsUnavailable: {}, effortsUnchecked: true, missing: null } as never })).toBe("Not checked: timed out");
  });
});
