import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

// The back end's file list: each call answers what the folder holds at that moment.
const disk = vi.hoisted(() => ({ files: [] as string[], calls: 0, fail: false }));
vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  const search = {
    fsListFiles: async () => {
      disk.calls += 1;
      if (disk.fail) throw { kind: "io", message: "permission denied" };
      return { files: [...disk.files], truncated: false };
    },
  };
  return { api: new Proxy({}, { get: (_, group) => (group === "search" ? search : new Proxy({}, { get: () => pending })) }), call: pending };
});
import { workspaceTree } from "../../src/workspace/treeStore";
import { useFileList } from "../../src/palette/fileList";
import { uiStore } from "../../src/ui/useUi";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Probe({ active }: { active: boolean }) {
  const list = useFileList(active);
  return <span>{list === null ? "none" : list.files.join(",")}</span>;
}

describe("quick open's file list", () => {
  it("is loaded on first use, once, and again after files changed", async () => {
    const host = document.createElement("div");
    const root = createRoot(host);
    disk.files = ["/w/a.ts"];
    workspaceTree.setInfo({ roots: ["/w"], name: "w" } as Parameters<typeof workspaceTree.setInfo>[0]);
    await act(async () => root.render(<Probe active={false} />));
    expect(disk.calls).toBe(0);
    await act(async () => root.render(<Probe active />));
    expect(host.textContent).toBe("/w/a.ts");
    await act(async () => root.render(<Probe active />));
    expect(disk.calls).toBe(1);

    disk.files = ["/w/a.ts", "/w/new.ts"];
    await act(async () => void workspaceTree.refresh(["/w/new.ts"]));
    expect(host.textContent).toBe("/w/a.ts,/w/new.ts");
    expect(disk.calls).toBe(2);
    act(() => root.unmount());
  });

  it("says why the list could not be had", async () => {
    const host = document.createElement("div");
    const root = createRoot(host);
    disk.fail = true;
    workspaceTree.setInfo({ roots: ["/v"], name: "v" } as Parameters<typeof workspaceTree.setInfo>[0]);
    await act(async () => root.render(<Probe active />));
    expect(host.textContent).toBe("none");
    expect(uiStore.get().notifications[0]?.message).toBe("Could not list the workspace's files: permission denied");
    act(() => root.unmount());
    disk.fail = false;
  });
});
