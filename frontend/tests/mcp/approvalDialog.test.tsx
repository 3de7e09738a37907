import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../fixtures/fakeBridge";
import { ApprovalDialog } from "../../src/mcp/ApprovalDialog";
import { mcpStore, onApproval, onApprovalClosed, resetToolServers } from "../../src/mcp/mcpStore";
import type { ApprovalRequest } from "../../src/ipc/mcpTypes";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const request = (id: number, patch: Partial<ApprovalRequest> = {}): ApprovalRequest => ({
  id, server: "e", serverName: "Everything", tool: "echo", fullName: "mcp__e__echo", title: null, description: "Echoes back the input",
  annotations: { readOnlyHint: true, openWorldHint: true }, arguments: '{\n  "message": "hi"\n}', requestedBy: "the plugin p (p.run)",
  argumentsCut: false, argumentsBytes: 21, argumentsWhole: null, ...patch,
});

describe("the tool approval dialog", () => {
  let bridge: FakeBridge;
  let host: HTMLDivElement;
  let root: ReturnType<typeof createRoot>;
  beforeEach(() => {
    resetToolServers();
    bridge = installFakeBridge(() => null);
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    vi.unstubAllGlobals();
  });

  const press = async (label: string) => {
    const button = [...host.querySelectorAll("button")].find((b) => b.textContent === label)!;
    await act(async () => button.click());
  };

  it("answers queued requests one after the other, Deny focused, the checkbox cleared for the next", async () => {
    await act(async () => root.render(<ApprovalDialog />));
    expect(host.innerHTML).toBe("");
    await act(async () => {
      onApproval(request(1, { title: "Echo Tool" }));
      onApproval(request(2, { tool: "add", fullName: "mcp__e__add", annotations: null, description: null }));
    });
    expect(host.querySelector(".zv-dialog-title")?.textContent).toBe("Run Echo Tool from Everything?");
    expect(host.textContent).toContain("Requested by the plugin p (p.run). mcp__e__echo");
    expect(host.textContent).toContain("The server says the tool is read-only, reaches outside this machine (its own claim).");
    expect(document.activeElement?.textContent).toBe("Deny");
    const box = host.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
    await act(async () => box.click());
    await press("Allow");
    expect(bridge.argsOf("tool_approval_answer")).toEqual([{ id: 1, answer: { allow: true, remember: true } }]);

    expect(host.querySelector(".zv-dialog-title")?.textContent).toBe("Run add from Everything?");
    expect(host.textContent).not.toContain("its own claim");
    expect(host.querySelector<HTMLInputElement>('input[type="checkbox"]')!.checked).toBe(false);
    // Escape denies without remembering.
    await act(async () => host.querySelector(".zv-mcp-approval")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(bridge.argsOf("tool_approval_answer")[1]).toEqual({ id: 2, answer: { allow: false, remember: false } });
    expect(mcpStore.get().approvals).toEqual([]);
    expect(host.innerHTML).toBe("");
  });

  it("closes a request the back end ended, even while another is shown", async () => {
    await act(async () => root.render(<ApprovalDialog />));
    await act(async () => {
      onApproval(request(1));
      onApproval(request(2, { tool: "add" }));
    });
    await act(async () => onApprovalClosed({ id: 2 }));
    expect(host.querySelector(".zv-dialog-title")?.textContent).toBe("Run echo from Everything?");
    await act(async () => onApprovalClosed({ id: 1 }));
    expect(host.innerHTML).toBe("");
    expect(bridge.argsOf("tool_approval_answer")).toEqual([]);
  });

  it("marks cut arguments with their full size and shows them whole on request", async () => {
    const whole = JSON.stringify({ message: "x".repeat(9000) }, null, 2);
    await act(async () => root.render(<ApprovalDialog />));
    await act(async () => onApproval(request(3, { arguments: whole.slice(0, 8000), argumentsCut: true, argumentsBytes: whole.length, argumentsWhole: whole })));
    const shown = () => host.querySelector(".zv-mcp-approval-args")!.textContent!;
    expect(shown()).toHaveLength(8000);
    expect(host.textContent).toContain("Cut (9 KB in all)");
    await press("Show all");
    expect(shown()).toBe(whole);
  });
});
