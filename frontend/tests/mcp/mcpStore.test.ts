import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge, type FakeBridge } from "../fixtures/fakeBridge";
import {
  answerApproval, hideLog, mcpStore, onApproval, onApprovalClosed, onServerChanged, refresh, resetToolServers, showLog,
} from "../../src/mcp/mcpStore";
import type { ApprovalRequest, McpServer } from "../../src/ipc/mcpTypes";
import { uiStore } from "../../src/ui/useUi";

const server = (id: string, status: McpServer["status"]): McpServer => ({
  id, name: id, transport: "stdio", command: "node", args: [], cwd: null, url: null, envNames: [], headerNames: [],
  timeoutMs: 60_000, enabled: true, status, error: null, info: null, toolCount: 0,
});

const request = (id: number, tool = "echo"): ApprovalRequest => ({
  id, server: "e", serverName: "Everything", tool, fullName: `mcp__e__${tool}`, title: null, description: null, annotations: null,
  arguments: "{}", requestedBy: "the plugin p", argumentsCut: false, argumentsBytes: 2, argumentsWhole: null,
});

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("the tool servers store", () => {
  let servers: McpServer[];
  let bridge: FakeBridge;
  let failServers: boolean;
  beforeEach(() => {
    resetToolServers();
    servers = [server("a", "running"), server("b", "stopped"), server("c", "running")];
    failServers = false;
    bridge = installFakeBridge((command, args) => {
      if (command === "mcp_servers") {
        if (failServers) throw failure("io", "database is locked");
        return servers;
      }
      if (command === "tool_rules") return [{ pattern: "mcp__a__*", decision: "deny" }];
      if (command === "mcp_tools") {
        if (args.id === "c") throw failure("not_found", "gone");
        return [{ server: args.id, name: "echo" }];
      }
      if (command === "mcp_server_log") return [`log of ${String(args.id)}`];
      if (command === "tool_approval_answer") throw failure("conflict", "This request was already answered or has expired.");
      return null;
    });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("refreshes servers, rules and the tools of running servers; a failure keeps the last good state", async () => {
    await refresh();
    const state = mcpStore.get();
    expect(state.loaded).toBe(true);
    expect(state.servers.map((s) => s.id)).toEqual(["a", "b", "c"]);
    expect(state.rules).toEqual([{ pattern: "mcp__a__*", decision: "deny" }]);
    expect(state.tools).toEqual({ a: [{ server: "a", name: "echo" }], c: [] });
    expect(bridge.argsOf("mcp_tools").map((a) => a.id)).toEqual(["a", "c"]);

    failServers = true;
    await refresh();
    expect(mcpStore.get().error).toBe("database is locked");
    expect(mcpStore.get().servers.map((s) => s.id)).toEqual(["a", "b", "c"]);
  });

  it("refreshes each shown log once for a burst of log events, and only shown logs", async () => {
    vi.useFakeTimers();
    showLog("a");
    await vi.advanceTimersByTimeAsync(0);
    expect(mcpStore.get().logs).toEqual({ a: ["log of a"] });
    bridge.calls.length = 0;
    for (let i = 0; i < 50; i++) {
      onServerChanged({ server: i % 2 ? "a" : "b", log: true });
      await vi.advanceTimersByTimeAsync(2);
    }
    await vi.advanceTimersByTimeAsync(200);
    expect(bridge.argsOf("mcp_server_log")).toEqual([{ id: "a" }]);
    hideLog("a");
    expect(mcpStore.get().logs).toEqual({});
  });

  it("coalesces change events into one refresh, then refreshes the shown logs they named", async () => {
    vi.useFakeTimers();
    showLog("b");
    await vi.advanceTimersByTimeAsync(0);
    bridge.calls.length = 0;
    onServerChanged({ server: "a" });
    await vi.advanceTimersByTimeAsync(60);
    onServerChanged({ server: "b" });
    await vi.advanceTimersByTimeAsync(60);
    expect(bridge.argsOf("mcp_servers")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(60);
    expect(bridge.argsOf("mcp_servers")).toHaveLength(1);
    expect(bridge.argsOf("mcp_server_log")).toEqual([{ id: "b" }]);
  });

  it("queues approvals oldest first, replaces a repeated id, and drops a closed one even behind the shown one", async () => {
    onApproval(request(1));
    onApproval(request(2));
    onApproval(request(1, "other"));
    expect(mcpStore.get().approvals.map((a) => [a.id, a.tool])).toEqual([[2, "echo"], [1, "other"]]);
    onApprovalClosed({ id: 1 });
    expect(mcpStore.get().approvals.map((a) => a.id)).toEqual([2]);

    // An answer takes the request off at once; a refused answer is a warning.
    await answerApproval(2, true, false);
    expect(mcpStore.get().approvals).toEqual([]);
    expect(bridge.argsOf("tool_approval_answer")).toEqual([{ id: 2, answer: { allow: true, remember: false } }]);
    await flush();
    expect(uiStore.get().toasts.at(-1)).toMatchObject({ kind: "warning", message: "This request was already answered or has expired." });
  });
});
