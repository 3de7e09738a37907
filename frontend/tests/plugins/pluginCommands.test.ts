import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { commands } from "../../src/commands/registry";
import type { PluginAction } from "../../src/ipc/types";
import { registerPluginCommands, runPluginCommand } from "../../src/plugins/pluginCommands";
import { OPEN_TERMINAL_COMMAND } from "../../src/services/viewActions";
import { resolveDialog } from "../../src/ui/dialogs";
import { uiStore } from "../../src/ui/useUi";
import { workspaceStore } from "../../src/workspace/workspaceStore";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";
import { manifest, plugin } from "./fixtures";

const toasts = () => uiStore.get().toasts.map((t) => [t.kind, t.message]);
const flush = () => new Promise((r) => setTimeout(r, 0));

function single(action: PluginAction, id = "p") {
  const p = plugin(manifest(id, [{ id: `${id}.run`, title: "Run it", action }]));
  return { p: p as typeof p & { manifest: NonNullable<typeof p.manifest> }, command: p.manifest!.contributes.commands[0] };
}

describe("plugin commands", () => {
  beforeEach(() => {
    uiStore.update({ toasts: [] });
    installFakeBridge(() => null);
  });
  afterEach(() => {
    registerPluginCommands([]);
    vi.unstubAllGlobals();
  });

  it("replaces the last registration, so a plugin left out loses its commands", () => {
    const a = single({ type: "notify", message: "hi", level: null }, "a").p;
    const b = single({ type: "notify", message: "hi", level: null }, "b").p;
    registerPluginCommands([a, b]);
    expect(commands.get("a.run")?.category).toBe("a plugin");
    registerPluginCommands([b]);
    expect(commands.get("a.run")).toBeUndefined();
    expect(commands.get("b.run")?.title).toBe("Run it");
  });

  it("stops a loop of commands calling each other at the sixth level", async () => {
    const m = manifest("loop", [
      { id: "loop.a", title: "A", action: { type: "command", command: "loop.b" } },
      { id: "loop.b", title: "B", action: { type: "command", command: "loop.a" } },
    ]);
    registerPluginCommands([{ ...plugin(m), manifest: m }]);
    await commands.runById("loop.a");
    // Five run (a, b, a, b, a); the sixth, b, is stopped and reports it once.
    expect(toasts()).toEqual([["warning", "loop plugin: B was stopped (commands calling commands more than 5 deep)."]]);
    // The count came back down: the next run stops at the same depth, not at once.
    uiStore.update({ toasts: [] });
    await commands.runById("loop.b");
    expect(toasts()).toEqual([["warning", "loop plugin: A was stopped (commands calling commands more than 5 deep)."]]);
  });

  it("notifies at the action's level, and warns of a command that is not there", async () => {
    await runPluginCommand(single({ type: "notify", message: "Saved", level: "warning" }).p, single({ type: "notify", message: "Saved", level: "warning" }).command);
    const missing = single({ type: "command", command: "zuvo.nothing" });
    await runPluginCommand(missing.p, missing.command);
    const pane = single({ type: "openPane", pane: "absent" });
    await runPluginCommand(pane.p, pane.command);
    expect(toasts()).toEqual([
      ["warning", "Saved"],
      ["warning", "Run it: the command zuvo.nothing is not available."],
      ["warning", "p plugin has no pane “absent”."],
    ]);
  });

  it.each([
    ["a denied call warns with its error", { outcome: "denied", error: "denied by rule mcp__e__*", result: null }, ["warning", "Run it: denied by rule mcp__e__*"]],
    ["a refused call without error text says it was not run", { outcome: "refused", error: null, result: null }, ["warning", "Run it: not run"]],
    ["a failed call is an error", { outcome: "error", error: "server stopped", result: null }, ["error", "Run it: server stopped"]],
    ["a result is a success with its summary", { outcome: "ok", error: null, result: { content: [{ type: "text", text: "Echo: hi" }] } }, ["success", "Run it: Echo: hi"]],
    ["an error result is a warning", { outcome: "ok", error: null, result: { content: [{ type: "text", text: "bad input" }], isError: true } }, ["warning", "Run it: bad input"]],
  ])("callTool: %s", async (_name, answer, toast) => {
    const calls: Record<string, unknown>[] = [];
    installFakeBridge((command, args) => {
      if (command === "mcp_call") calls.push(args);
      return answer;
    });
    const { p, command } = single({ type: "callTool", server: "e", tool: "echo", arguments: null });
    await runPluginCommand(p, command);
    expect(calls).toEqual([{ server: "e", tool: "echo", arguments: {}, actor: { kind: "plugin", id: "p", command: "p.run" } }]);
    expect(toasts()).toEqual([toast]);
  });

  it("callTool: a thrown failure is an error toast", async () => {
    installFakeBridge(() => {
      throw failure("not_found", "no server e");
    });
    const { p, command } = single({ type: "callTool", server: "e", tool: "echo", arguments: { message: "x" } });
    await runPluginCommand(p, command);
    expect(toasts()).toEqual([["error", "Run it: no server e"]]);
  });

  it.each([
    ["the plugin's folder", "plugin" as const, "/w", "/data/plugins/p", "/data/plugins/p"],
    ["the workspace's first root", "workspace" as const, "/w", "/w", "/w"],
    ["the user folder without a workspace", null, null, "your user folder", null],
  ])("runInTerminal asks first, then runs in %s", async (_name, cwd, root, shown, folder) => {
    workspaceStore.update({ info: root ? ({ roots: [root] } as never) : null });
    const opened: unknown[] = [];
    commands.register([{ id: OPEN_TERMINAL_COMMAND, title: "Open", run: (_t, request) => void opened.push(request) }]);
    const { p, command } = single({ type: "runInTerminal", command: "make test", cwd });

    const declined = runPluginCommand(p, command);
    await flush();
    const dialog = uiStore.get().dialog as { title: string; message: string } | null;
    expect(dialog?.title).toBe("Run a command from p plugin?");
    expect(dialog?.message).toBe(`The plugin p (Run it) wants to run this in a new terminal, in ${shown}:\n\nmake test`);
    resolveDialog("cancel");
    await declined;
    expect(opened).toEqual([]);

    const accepted = runPluginCommand(p, command);
    await flush();
    resolveDialog("ok");
    await accepted;
    expect(opened).toEqual([{ cwd: folder, task: "make test", title: "Run it" }]);
    commands.unregister([OPEN_TERMINAL_COMMAND]);
  });

  it.each([["a path out of the plugin's folder", "../.."], ["an absolute path", "/etc"], ["a differently cased word", "Plugin"]])(
    "runInTerminal refuses %s as its cwd, before asking and without a terminal",
    async (_name, cwd) => {
      workspaceStore.update({ info: { roots: ["/w"] } as never });
      const opened: unknown[] = [];
      commands.register([{ id: OPEN_TERMINAL_COMMAND, title: "Open", run: (_t, request) => void opened.push(request) }]);
      const { p, command } = single({ type: "runInTerminal", command: "make test", cwd: cwd as never });
      await runPluginCommand(p, command);
      expect(uiStore.get().dialog).toBeNull();
      expect(opened).toEqual([]);
      expect(toasts()).toEqual([["error", `Run it: runInTerminal cwd is "workspace" or "plugin", not "${cwd}".`]]);
      commands.unregister([OPEN_TERMINAL_COMMAND]);
    },
  );
});
