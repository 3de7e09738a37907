import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { McpServersSection } from "../../src/mcp/McpServersSection";
import { mcpStore, resetToolServers } from "../../src/mcp/mcpStore";
import type { McpServer } from "../../src/ipc/mcpTypes";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const server = (patch: Partial<McpServer>): McpServer => ({
  id: "x", name: "X", transport: "stdio", command: "node", args: [], cwd: null, url: null, envNames: [], headerNames: [],
  timeoutMs: 60_000, enabled: true, status: "stopped", error: null, info: null, toolCount: 0, ...patch,
});

describe("the MCP Servers section", () => {
  it("filters by name, id and summary line, hides itself when a search finds nothing, and offers Start only when it can", async () => {
    resetToolServers();
    const host = document.createElement("div");
    const root = createRoot(host);
    await act(async () => root.render(<McpServersSection search="" />));
    expect(host.textContent).toContain("No MCP servers yet. Add one to use its tools from ZUVOFORGE and its plugins.");

    mcpStore.update({
      servers: [
        server({ id: "files", name: "Files", command: "npx", args: ["-y", "server-filesystem"], status: "running", toolCount: 1, info: { version: "1.2.0" } }),
        server({ id: "remote", name: "Remote", transport: "http", url: "https://tools.example.com/mcp", status: "failed", error: "HTTP 401" }),
        server({ id: "off", name: "Off", enabled: false }),
      ],
    });
    const rows = () => [...host.querySelectorAll(".zv-mcp-section-row")].map((r) => r.textContent);
    const cases: [string, string[]][] = [
      ["", [
        "Files 1.2.0npx -y server-filesystem Running · 1 toolManage",
        "RemoteHTTP 401 FailedStartManage",
        "OffnodeDisabled · StoppedManage",
      ]],
      ["FILESYSTEM", ["Files 1.2.0npx -y server-filesystem Running · 1 toolManage"]],
      ["example.com", ["RemoteHTTP 401 FailedStartManage"]],
      ["off", ["OffnodeDisabled · StoppedManage"]],
    ];
    for (const [search, expected] of cases) {
      await act(async () => root.render(<McpServersSection search={search} />));
      expect(rows(), search).toEqual(expected);
    }
    await act(async () => root.render(<McpServersSection search="nothing like it" />));
    expect(host.innerHTML).toBe("");
    act(() => root.unmount());
  });
});
