// @vitest-environment node
import { describe, expect, it } from "vitest";

describe("the layout menu", () => {
  it("lists its entries in order, presets disabled until their commands exist, Discard only after a failed restore", async () => {
    const { layoutMenu } = await import("../../src/workbench/menus");
    const { commands } = await import("../../src/commands/registry");
    const { layoutFlags } = await import("../../src/workspace/workspace");
    const { dockStore } = await import("../../src/dock/dock");
    const view = () => layoutMenu().map((i) => (i === "separator" ? "—" : `${i.label}${i.disabled ? " (off)" : ""}${i.shortcut ? ` [${i.shortcut}]` : ""}`));
    commands.register([
      { id: "zuvo.layout.tidy", title: "Tidy Layout", keybinding: "ctrl+alt+t", run: () => undefined },
      { id: "zuvo.pane.reopen", title: "Reopen Closed Pane", keybinding: "ctrl+shift+t", when: () => false, run: () => undefined },
      { id: "zuvo.agent.preset.pair", title: "Preset: Pair (2 agents)", run: () => undefined },
    ]);
    try {
      expect(view()).toEqual([
        "Tidy Layout [Ctrl+Alt+T]", "Maximize Active Pane (off)", "Reopen Closed Pane (off) [Ctrl+Shift+T]", "—",
        "Agents: Solo (1) (off)", "Agents: Pair (2)", "Agents: Trio (3) (off)", "Agents: Workbench (4) (off)", "—",
        "Open Explorer Pane (off)", "Open Source Control Pane (off)", "Open Sessions Pane (off)", "Open Problems Pane (off)",
      ]);
      layoutFlags.restoreFailure = "it contains pane types this version does not have (x)";
      dockStore.update({ maximized: true });
      expect(view().slice(0, 5)).toEqual(["Tidy Layout [Ctrl+Alt+T]", "Restore Layout (off)", "Reopen Closed Pane (off) [Ctrl+Shift+T]", "Discard Saved Layout (Could Not Be Restored) (off)", "—"]);
    } finally {
      layoutFlags.restoreFailure = null;
      dockStore.update({ maximized: false });
      commands.unregister(["zuvo.layout.tidy", "zuvo.pane.reopen", "zuvo.agent.preset.pair"]);
    }
  });
});

describe("the Agents menu", () => {
  it("offers each usable detected agent with its version, else says none was detected", async () => {
    const { agentLaunchEntries } = await import("../../src/workbench/titleMenus");
    const { agentCommands } = await import("../../src/agents/agentCommands");
    const { commands } = await import("../../src/commands/registry");
    const { sessionsStore } = await import("../../src/sessions/useSessions");
    const { extensionsStore } = await import("../../src/settings/prefs");
    const view = () => agentLaunchEntries().map((i) => (i === "separator" ? "—" : `${i.label}${i.disabled ? " (off)" : ""}`));
    const detected = (id: string, name: string, path: string | null, version: string | null) =>
      ({ id, name, path, version }) as unknown as NonNullable<ReturnType<typeof sessionsStore.get>["agents"]>[number];
    const ids = agentCommands().map((c) => c.id);
    commands.register(agentCommands());
    try {
      sessionsStore.update({ agents: null });
      expect(view()).toEqual(["No CLI agents detected (off)"]);
      sessionsStore.update({
        agents: [detected("claude", "Claude Code", "/bin/claude", "2.1.3 (Claude Code)"), detected("codex", "Codex CLI", "/bin/codex", null), detected("aider", "Aider", null, "0.1")],
      });
      expect(view()).toEqual(["New Claude Code  ·  2.1.3", "New Codex CLI"]);
      extensionsStore.update({ disabled: ["agent:claude", "agent:codex"] });
      expect(view()).toEqual(["No CLI agents detected (off)"]);
    } finally {
      sessionsStore.update({ agents: null });
      extensionsStore.update({ disabled: [] });
      commands.unregister(ids);
    }
  });
});
