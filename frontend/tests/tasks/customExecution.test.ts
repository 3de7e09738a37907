import { describe, expect, it, vi } from "vitest";

// A custom execution's pseudoterminal output is scanned by the task's problem matchers.

const host = vi.hoisted(() => ({ sent: [] as unknown[][] }));
vi.mock("../../src/dock/dock", () => ({ openPane: () => null, revealPane: () => {}, dockApi: () => null }));
vi.mock("../../src/tasks/variableContext", () => ({ liveVariableContext: () => ({ root: "/ws", file: null, line: null, selectedText: null }) }));
vi.mock("../../src/tasks/extensionTasks", () => ({
  taskHost: () => ({ notify: (...a: unknown[]) => host.sent.push(a), call: async () => "pty-5" }),
  notifyTaskHost: () => {},
}));

import { ownerProblems } from "../../src/documents/problems";
import { ptyExit, ptyWrite } from "../../src/tasks/ptyStore";
import { PUBLISH_DELAY_MS } from "../../src/tasks/runProblems";
import { findRun } from "../../src/tasks/runsStore";
import { DEFAULT_PRESENTATION, type Task } from "../../src/services/tasks/task";
import { createTerminalStarter } from "../../src/tasks/terminalStarter";

const task = (problemMatchers: unknown[]): Task => ({
  key: "ext:greeter:build", label: "build", source: "greeter", type: "greeter", definition: { type: "greeter" }, execution: { kind: "custom", ref: "r1" },
  options: { env: {} }, group: null, dependsOn: [], dependsOrder: "parallel", problemMatchers, isBackground: false, presentation: { ...DEFAULT_PRESENTATION, reveal: "never" }, hide: false,
});

describe("a custom execution's problems", () => {
  it("scans what the pseudoterminal writes, across chunks, and publishes at the end", async () => {
    const started = await createTerminalStarter(() => []).start(task(["$gcc"]), new Map());
    ptyWrite("pty-5", "compiling\r\nsrc/a.c:3:10: err");
    ptyWrite("pty-5", "or: ‘y’ undeclared\r\nsrc/a.c:2:11: warning: unused\r\n");
    ptyExit("pty-5", 1);
    expect(await started.ended).toBe(1);
    await new Promise((r) => setTimeout(r, PUBLISH_DELAY_MS + 20));
    const found = [...ownerProblems("task:ext:greeter:build").entries()].map(([path, list]) => [path, list.map((p) => [p.line, p.severity, p.message])]);
    expect(found).toEqual([["/ws/src/a.c", [[3, "error", "‘y’ undeclared"], [2, "warning", "unused"]]]]);
    expect(findRun(started.runId)?.problems).toBe(2);
    // The host hears the run start and end.
    expect(host.sent.map((m) => m[0])).toEqual(["tasks.started", "tasks.ended"]);
  });
});
