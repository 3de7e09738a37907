// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import type { AgentInfo } from "../../src/sessions/types";

// The composer's model, effort and mode choices come from the same lists as the palette's pickers,
// with the agent's own default first, and a setting the agent has no flag for is switched off.

vi.mock("../../src/ipc/api", () => ({ api: {} }));
const { composerLaunch } = await import("../../src/terminal/composerLaunch");

const agent = (patch: Partial<AgentInfo>): AgentInfo =>
  ({
    id: "claude", name: "Claude Code", acceptsModel: true, modeArgs: { plan: ["--permission-mode", "plan"] },
    effortArgs: { high: ["--effort", "high"] }, planNote: null, flagCheck: null, ...patch,
  }) as AgentInfo;

const pane = (params: Record<string, unknown>) => ({ paneId: "pane-1", params: () => ({ kind: "agent", agentId: "claude", ...params }) }) as never;

describe("composer launch settings", () => {
  it("lists the defaults first, then the aliases, efforts and modes with their flags", () => {
    const launch = composerLaunch(pane({ effort: "high", mode: "plan" }), agent({}));
    expect(launch.models.map((m) => [m.id, m.label, m.detail])).toEqual([
      ["", "Default", "the agent's configured model"],
      ["fable", "fable", "alias from Claude Code --help"],
      ["opus", "opus", "alias from Claude Code --help"],
      ["sonnet", "sonnet", "alias from Claude Code --help"],
      ["haiku", "haiku", "alias from Claude Code --help"],
    ]);
    expect(launch.efforts.map((e) => e.label)).toEqual(["Auto", "Low", "Medium", "High", "Extra high", "Maximum"]);
    expect(launch.efforts[0].detail).toBe("the model's default");
    expect(launch.modes.map((m) => [m.label, m.detail])).toEqual([
      ["Agent's own default", "no permission flags"],
      ["Manual", ""],
      ["Edit automatically", ""],
      ["Plan", "--permission-mode plan"],
      ["Auto", ""],
    ]);
    expect([launch.model, launch.effort, launch.mode]).toEqual([null, "high", "plan"]);
    expect(launch.off).toEqual({ model: null, effort: null, mode: null });
    expect(launch.policy).toContain("Started with --permission-mode plan");
  });

  it.each([
    ["an agent without flags", agent({ name: "Shelly", id: "shelly", acceptsModel: false, effortArgs: null, modeArgs: null }), {
      model: "Shelly has no model flag", effort: "Shelly has no reasoning-effort setting", mode: "Shelly has no permission modes ZUVO can set",
    }],
    ["an agent not detected yet", undefined, { model: "The agent is not detected", effort: "The agent is not detected", mode: "The agent is not detected" }],
  ])("switches everything off for %s", (_name, who, off) => {
    expect(composerLaunch(pane({}), who).off).toEqual(off);
  });
});
