import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";
import { resetToolServers } from "../../src/mcp/mcpStore";
import type { McpTool } from "../../src/ipc/mcpTypes";
import { RunForm } from "../../src/mcp/RunForm";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const tool: McpTool = {
  server: "e", name: "echo", fullName: "mcp__e__echo", title: null, description: null, annotations: null,
  inputSchema: { type: "object", properties: { message: { type: "string" }, times: { type: "integer" } }, required: ["message"] },
  verdict: { decision: "ask", rule: null },
};

describe("the run form as shown", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("runs as the user, shows the outcome, and shows a thrown call as failed rather than approved", async () => {
    resetToolServers();
    let fail = false;
    const bridge = installFakeBridge((command) => {
      if (command !== "mcp_call") return command === "mcp_servers" || command === "tool_rules" ? [] : null;
      if (fail) throw failure("not_found", "There is no running MCP server e.");
      return { fullName: "mcp__e__echo", verdict: { decision: "allow", rule: "mcp__e__*" }, outcome: "approved",
        result: { content: [{ type: "text", text: "Echo: hi" }], isError: false }, error: null, durationMs: 4 };
    });
    const host = document.createElement("div");
    const root = createRoot(host);
    await act(async () => root.render(<RunForm tool={tool} />));
    const run = () => [...host.querySelectorAll("button")].find((b) => b.textContent === "Run Tool")!;
    const type = async (name: string, value: string) => {
      const input = host.querySelector<HTMLInputElement>(`#zv-mcp-field-${name}`)!;
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      await act(async () => {
        setter.call(input, value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
    };

    await act(async () => run().click());
    expect(host.textContent).toContain("message is required.");
    expect(bridge.argsOf("mcp_call")).toEqual([]);

    await type("message", "hi");
    await type("times", "2.5");
    await act(async () => run().click());
    expect(host.textContent).toContain("times must be a whole number.");
    await type("times", "");
    await act(async () => run().click());
    expect(bridge.argsOf("mcp_call")).toEqual([{ server: "e", tool: "echo", arguments: { message: "hi" }, actor: { kind: "user" } }]);
    expect(host.querySelector(".zv-mcp-outcome")?.textContent).toBe("Approved by yourule mcp__e__*4 msEcho: hi");

    fail = true;
    await act(async () => run().click());
    const outcome = host.querySelector(".zv-mcp-outcome")!;
    expect(outcome.getAttribute("data-outcome")).toBe("failed");
    expect(outcome.textContent).toBe("FailedThere is no running MCP server e.");
    act(() => root.unmount());
  });
});
