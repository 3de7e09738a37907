// @vitest-environment node
import { describe, expect, it } from "vitest";
import { commandAction, statusText } from "../../src/chatView/commandAction";
import { controlAnswer, sandboxText, sessionModels, statusRows } from "../../src/chatView/chatControls";
import { newSessionParams } from "../../src/sessions/paneParams";

const claude = { engine: "claude", models: ["default", "claude-fable-5"] };
const codex = { engine: "codex", models: ["default", "gpt-x"] };

describe("slash commands in the chat", () => {
  it.each([
    // Not a command at all: an ordinary message.
    [claude, "fix /tmp/x", null],
    [claude, "/ model", null],
    [claude, "/9lives", null],
    // Mode words, aliases and refusals.
    [claude, "/permissions accept-edits", { kind: "set", key: "mode", value: "editAuto", send: null }],
    [claude, "/mode Edit_Auto", { kind: "set", key: "mode", value: "editAuto", send: null }],
    [codex, "/approvals ask", { kind: "set", key: "mode", value: "manual", send: null }],
    [claude, "/permissions default", { kind: "set", key: "mode", value: null, send: null }],
    [claude, "/permissions yolo", { kind: "refuse", command: "permissions", text: "Not an execution mode: yolo. Use manual, edit, plan or auto.", terminal: false }],
    [claude, "/PERMISSIONS", { kind: "menu", menu: "mode" }],
    // Models: Codex sets any name locally; Claude Code sets known ones and tells the agent too.
    [codex, "/model gpt-x", { kind: "set", key: "model", value: "gpt-x", send: null }],
    [claude, "/model opus", { kind: "set", key: "model", value: "opus", send: "/model opus" }],
    [claude, "/model sonnet[1m]", { kind: "set", key: "model", value: "sonnet[1m]", send: "/model sonnet[1m]" }],
    [claude, "/model claude-new-9", { kind: "set", key: "model", value: "claude-new-9", send: "/model claude-new-9" }],
    [claude, "/model claude-fable-5", { kind: "set", key: "model", value: "claude-fable-5", send: "/model claude-fable-5" }],
    [claude, "/model my-private-model", { kind: "send", text: "/model my-private-model" }],
    [claude, "/model default", { kind: "set", key: "model", value: null, send: null }],
    [codex, "/model", { kind: "menu", menu: "model" }],
    // Efforts.
    [codex, "/effort HIGH", { kind: "set", key: "effort", value: "high", send: null }],
    [claude, "/effort xhigh", { kind: "set", key: "effort", value: "xhigh", send: "/effort xhigh" }],
    [claude, "/effort auto", { kind: "set", key: "effort", value: null, send: null }],
    [codex, "/effort extreme", { kind: "refuse", command: "effort", text: "Not a reasoning effort: extreme. Use low, medium, high, xhigh, max or auto.", terminal: false }],
    [claude, "/effort extreme", { kind: "send", text: "/effort extreme" }],
    // Clearing: Codex locally, Claude Code by its own command (an alias sent by its real name).
    [codex, "/new", { kind: "clear" }],
    [claude, "/reset", { kind: "send", text: "/clear" }],
    // The pane's own.
    [claude, "/quit", { kind: "exit" }],
    [codex, "/terminal", { kind: "terminal" }],
    [claude, "/status", { kind: "status" }],
    [claude, "/help", { kind: "menu", menu: "commands" }],
    // Codex's terminal-only commands; everything else goes to the agent as typed.
    [codex, "/compact", { kind: "refuse", command: "compact", text: "/compact is only available in the terminal view.", terminal: true }],
    [claude, "/compact keep the tests", { kind: "send", text: "/compact keep the tests" }],
    [claude, "/deploy:prod  eu ", { kind: "send", text: "/deploy:prod  eu" }],
  ])("%o: %j", (context, text, expected) => {
    expect(commandAction(text, context)).toEqual(expected);
  });
});

describe("the pane's answers", () => {
  it.each([
    ["claude", "model", "opus", "Model: opus."],
    ["codex", "model", null, "Model: the agent's default, from the next message."],
    ["claude", "effort", "xhigh", "Reasoning effort: Extra high, from the next message."],
    ["codex", "effort", null, "Reasoning effort: Auto, from the next message."],
    ["claude", "mode", "plan", "Execution mode: Plan."],
    ["codex", "mode", "auto", "Execution mode: Auto, from the next message (workspace-write (it changes files and runs commands in this folder, nothing outside it))."],
    ["codex", "mode", null, "Execution mode: Agent's own default, from the next message (full access (no sandbox))."],
  ] as const)("%s %s %s", (engine, key, value, text) => {
    expect(controlAnswer(key, value, engine, { sandbox: "danger-full-access" })).toBe(text);
  });

  it("describes a sandbox it does not know as Codex's choice", () => {
    expect(sandboxText(null, { sandbox: "something-new" })).toBe("the one Codex picks for this folder");
    expect(sandboxText("plan", null)).toMatch(/^read-only/);
  });

  it("reads the models an agent reports, skipping entries without a value", () => {
    const info = { models: [{ value: "default", displayName: "Default" }, { displayName: "no value" }, { value: "gpt-x", supportedEffortLevels: ["low", 3] }] };
    expect(sessionModels(info)).toEqual([
      { value: "default", displayName: "Default", description: "", efforts: null },
      { value: "gpt-x", displayName: "gpt-x", description: "", efforts: ["low"] },
    ]);
  });

  it("lays the status out in a padded column, leaving out what is not known", () => {
    const params = newSessionParams({ kind: "agent", agentId: "codex", cwd: "/w/app", mode: "manual" });
    const text = statusText(statusRows({ agentName: "Codex", engine: "codex", params, info: { sandbox: null }, state: "Ready", conversationId: null }));
    expect(text.split("\n")).toEqual([
      "Agent        Codex",
      "Model        the agent's default",
      "Effort       Auto",
      "Mode         Manual · read-only (it reads and runs read-only commands; it cannot change files)",
      "State        Ready",
      "Folder       /w/app",
      "Conversation new (no message yet)",
    ]);
  });
});
