// @vitest-environment node
import { describe, expect, it } from "vitest";
import { describeChanges, effortOptions, modeOptions, permissionPolicy } from "../../src/sessions/launchVocabulary";
import { dropQueryAnswers, isTypedInput } from "../../src/terminal/replayFilter";
import type { AgentInfo } from "../../src/sessions/types";
import { runningSummary } from "../../src/workbench/quitFlow";

const ESC = "\x1b";

describe("answers to replayed queries", () => {
  it.each([
    ["cursor position report", `${ESC}[12;40R`, ""],
    ["device status report", `${ESC}[0n`, ""],
    ["primary and secondary device attributes", `${ESC}[?1;2c${ESC}[>0;276;0c`, ""],
    ["mode report", `${ESC}[?2004;1$y`, ""],
    ["colour query answer ended by BEL", `${ESC}]11;rgb:1212/1313/1414\x07`, ""],
    ["colour query answer ended by ST", `${ESC}]10;rgb:d7d7/d7d7/d7d7${ESC}\\`, ""],
    ["device control string", `${ESC}P1$r0m${ESC}\\`, ""],
    ["typed text around an answer survives", `ls${ESC}[5;1R -l\r`, "ls -l\r"],
    ["arrow keys and ctrl+arrow are not answers", `${ESC}[A${ESC}[1;5C`, `${ESC}[A${ESC}[1;5C`],
  ])("%s", (_name, input, kept) => {
    expect(dropQueryAnswers(input)).toBe(kept);
  });

  it.each([
    ["focus in", `${ESC}[I`, false],
    ["focus out", `${ESC}[O`, false],
    ["SGR mouse press", `${ESC}[<0;12;5M`, false],
    ["legacy mouse report", `${ESC}[M !!`, false],
    ["a query answer", `${ESC}[3;1R`, false],
    ["a letter", "a", true],
    ["enter", "\r", true],
    ["a letter after a focus report", `${ESC}[Ix`, true],
  ])("%s counts as typed: %s", (_name, input, typed) => {
    expect(isTypedInput(input)).toBe(typed);
  });
});

const agent = (patch: Partial<AgentInfo>): AgentInfo =>
  ({
    id: "claude", name: "Claude Code", modeArgs: { manual: ["--permission-mode", "default"], plan: ["--permission-mode", "plan"] },
    effortArgs: { high: ["--effort", "high"], xhigh: ["--effort", "max"], max: ["--effort", "max"] }, planNote: null, flagCheck: null, ...patch,
  }) as AgentInfo;

describe("launch vocabulary", () => {
  it("explains modes per agent, with engine notes, flags and what is unavailable", () => {
    expect(permissionPolicy(agent({}), null)).toBe("Claude Code uses its own configured default. ZUVO passes no permission flags. Claude Code starts in Auto unless its own settings say otherwise.");
    expect(permissionPolicy(agent({ modeArgs: null }), "plan")).toBe("Claude Code has no permission modes ZUVO can set; it follows its own configuration.");
    const plan = permissionPolicy(
      agent({ id: "codex", name: "Codex CLI", planNote: "Plan only.", flagCheck: { modesUnavailable: { plan: "needs 0.40" } } as AgentInfo["flagCheck"] }),
      "plan",
    );
    expect(plan).toBe(
      'Plan: Investigates and proposes a plan; does not change files. Codex has no plan mode: the read-only sandbox keeps its commands from writing, and each message asks for a plan, but an escalation it requests can still be approved. Started with --permission-mode plan; Codex CLI applies it, and the mode can change inside the session. Messages are prefixed with: "Plan only." Not available in the installed version: needs 0.40.',
    );
  });

  it("shows flags as details and disables what the agent cannot do", () => {
    const efforts = effortOptions(agent({}));
    expect(efforts.find((e) => e.id === "max")?.detail).toBe("--effort max (the highest level Claude Code has)");
    expect(efforts.find((e) => e.id === "low")?.detail).toBe("");
    expect(effortOptions(agent({ effortArgs: null })).every((e) => e.disabled === "Claude Code has no reasoning-effort setting ZUVO can pass")).toBe(true);
    const modes = modeOptions(agent({ flagCheck: { modesUnavailable: { plan: "too old" } } as AgentInfo["flagCheck"] }));
    expect(modes.map((m) => m.disabled)).toEqual([null, null, "too old", null]);
  });

  it.each([
    [{ mode: "plan" }, "mode plan"],
    [{ effort: "high", model: null }, "effort high, model default"],
    [{ mode: "auto", effort: "low", model: "opus" }, "mode auto, effort low, model opus"],
  ])("describes %j as %s", (changes, text) => {
    expect(describeChanges(changes)).toBe(text);
  });
});

describe("running sessions in the quit question", () => {
  const s = (kind: "agent" | "shell", title: string) => ({ kind, title });
  it.each([
    [[s("agent", "A")], "1 agent", "A"],
    [[s("shell", "bash"), s("shell", "zsh")], "2 terminals", "bash, zsh"],
    [[s("agent", "A"), s("agent", "B"), s("shell", "bash")], "2 agents and 1 terminal", "A, B, bash"],
    [[s("agent", "1"), s("agent", "2"), s("agent", "3"), s("agent", "4"), s("shell", "5"), s("shell", "6")], "4 agents and 2 terminals", "1, 2, 3, 4 and 2 more"],
  ])("%j", (running, count, titles) => {
    expect(runningSummary(running)).toEqual({ count, titles });
  });
});
