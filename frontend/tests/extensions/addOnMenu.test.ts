// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";
import { commands } from "../../src/commands/registry";
import type { AddOn } from "../../src/extensions/addOn";
import { addOnMenu } from "../../src/extensions/addOnMenu";
import { registerAgentLauncher, type AgentStart } from "../../src/services/agentLauncher";
import type { MenuItem } from "../../src/ui/contextMenu";

const agent = (installed: boolean): AddOn => ({
  id: "agent:claude", kind: "agent", name: "Claude Code", publisher: "Anthropic", description: "", version: "2.1.0", installed, builtIn: false,
  path: installed ? "/usr/bin/claude" : null, installHint: "npm install -g @anthropic-ai/claude-code", installCommand: "npm install -g @anthropic-ai/claude-code", startupMs: null, agentId: "claude",
});

const labels = (items: MenuItem[]) => items.map((i) => (i === "separator" ? "—" : `${i.label}${i.disabled ? " (off)" : ""}`));
const item = (items: MenuItem[], label: string) => items.find((i): i is Exclude<MenuItem, "separator"> => i !== "separator" && i.label === label)!;

describe("the menu of an agent", () => {
  afterEach(() => commands.unregister(["workbench.action.openSettings"]));

  it.each([
    ["installed and enabled", true, false, ["Disable", "—", "New Claude Code Agent", "Agent Settings", "—", "Copy Path"]],
    ["installed and disabled", true, true, ["Enable", "—", "New Claude Code Agent (off)", "Agent Settings", "—", "Copy Path"]],
    ["not installed", false, false, ["Install…", "Copy Install Command"]],
  ] as const)("%s", (_name, installed, disabled, expected) => {
    expect(labels(addOnMenu(agent(installed), disabled))).toEqual(expected);
  });

  it("starts a new agent of its engine and opens the settings filtered to agents", async () => {
    const started: AgentStart[] = [];
    registerAgentLauncher(async (requests) => void started.push(...requests));
    const asked: unknown[] = [];
    commands.register([{ id: "workbench.action.openSettings", title: "Open Settings", run: (_t, ...args) => void asked.push(...args) }]);
    const menu = addOnMenu(agent(true), false);
    item(menu, "New Claude Code Agent").run?.();
    item(menu, "Agent Settings").run?.();
    await Promise.resolve();
    expect(started).toMatchObject([{ agentId: "claude", name: "Claude Code" }]);
    expect(asked).toEqual(["agents."]);
  });
});
