import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const CONSEQUENCE = "language servers do not start and workspace settings that start programs (terminal.shell, extensions.nodePath) are ignored";

// A fake native side that keeps one decision per folder; `refuseTrust` makes the trust write fail.
async function setup(options: { refuseTrust?: boolean } = {}) {
  vi.resetModules();
  const decided = new Map<string, boolean>();
  let open: string | null = null;
  const state = () => (open === null || !decided.has(open) ? "undecided" : decided.get(open) ? "trusted" : "restricted");
  const bridge = installFakeBridge((command, args) => {
    switch (command) {
      case "workspace_open":
        open = (args.paths as string[])[0];
        return { roots: [open], name: open.slice(1) };
      case "workspace_trust_get":
        return { roots: open ? [open] : [], state: state() };
      case "workspace_trust_set":
        if (options.refuseTrust) throw failure("Db", "database is locked");
        decided.set(open!, args.trusted as boolean);
        return { roots: [open], state: state() };
      case "fs_read_text":
        return { content: '{ "terminal.shell": "/bin/zsh" }', encoding: "utf8", eol: "lf", size: 1, mtimeMs: 1 };
      default:
        return null;
    }
  });
  const workspace = await import("../../src/workspace/workspace");
  const trust = await import("../../src/workspace/trust");
  const { settingsStore } = await import("../../src/settings/useSettings");
  const { uiStore } = await import("../../src/ui/useUi");
  const { resolveDialog } = await import("../../src/ui/dialogs");
  return { bridge, workspace, trust, settingsStore, uiStore, resolveDialog, toasts: () => uiStore.get().toasts.map((t) => t.message) };
}

// The first import of the command table and the views it names is slow on a loaded machine.
describe("workspace trust", { timeout: 30_000 }, () => {
  it("Manage Trust is a command while a folder is open; Restricted Mode writes the decision and reloads the folder settings", async () => {
    const t = await setup();
    const { builtinCommands } = await import("../../src/workbench/builtin");
    const command = builtinCommands().find((c) => c.id === "zuvo.workspace.manageTrust")!;
    expect([command.title, command.category, command.when?.()]).toEqual(["Manage Trust", "Workspace", false]);
    await t.workspace.openWorkspace(["/w"]);
    expect(command.when?.()).toBe(true);

    const running = command.run();
    await vi.waitFor(() => expect(t.uiStore.get().dialog).not.toBeNull());
    const dialog = t.uiStore.get().dialog!;
    expect(dialog.title).toBe("Workspace Trust");
    expect(dialog.kind === "confirm" && dialog.message).toBe(
      `w is in Restricted Mode. In Restricted Mode ${CONSEQUENCE}. Editing, git, terminals with your own shell and agents work in both modes; agent CLIs apply their own folder-trust rules.`,
    );
    expect(dialog.kind === "confirm" && dialog.buttons.map((b) => b.label)).toEqual(["Cancel", "Restricted Mode", "Trust this folder"]);
    const reads = t.bridge.argsOf("fs_read_text").length;
    t.resolveDialog("restricted");
    await running;
    expect(t.bridge.argsOf("workspace_trust_set")).toEqual([{ trusted: false }]);
    expect(t.trust.trustStore.get()).toEqual({ root: "/w", state: "restricted" });
    expect(t.bridge.argsOf("fs_read_text").length).toBe(reads + 1);
    expect(t.toasts()).toContain(`Restricted Mode: ${CONSEQUENCE}.`);

    expect(await t.trust.decideTrust(true)).toBe(true);
    expect(t.settingsStore.get().effective["terminal.shell"]).toBe("/bin/zsh");
    expect(t.toasts()).toContain("Folder trusted: language servers and workspace settings that start programs are enabled.");
  });

  it("the trust asked for while a decision is being written is the decided one, or the old one when the write fails", async () => {
    for (const refuse of [false, true]) {
      const t = await setup({ refuseTrust: refuse });
      await t.workspace.openWorkspace(["/w"]);
      expect(await t.trust.loadTrust("/w")).toBe("undecided");
      const deciding = t.trust.decideTrust(true);
      const asked = t.trust.loadTrust("/w");
      expect(await asked).toBe(refuse ? "undecided" : "trusted");
      expect(await deciding).toBe(!refuse);
    }
  });

  it("a failed trust change leaves the trust and the settings as they were", async () => {
    const t = await setup({ refuseTrust: true });
    await t.workspace.openWorkspace(["/w"]);
    const before = t.settingsStore.get();
    expect(await t.trust.decideTrust(true)).toBe(false);
    expect(t.toasts()).toContain("Could not change workspace trust: database is locked");
    expect(t.trust.trustStore.get()).toEqual({ root: "/w", state: "undecided" });
    expect(t.settingsStore.get()).toBe(before);
  });

  it("the banner hidden for one folder comes back once another folder was opened", async () => {
    const t = await setup();
    const { default: TrustBanner } = await import("../../src/workspace/TrustBanner");
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    act(() => root.render(<TrustBanner />));
    const banner = () => host.querySelector<HTMLElement>("[aria-label='Workspace trust']");
    const press = (label: string) => act(() => host.querySelector<HTMLButtonElement>(`button[aria-label^='${label}'], button[title^='${label}']`)!.click());

    await act(() => t.workspace.openWorkspace(["/a"]));
    await act(() => t.trust.decideTrust(false));
    expect(banner()?.textContent).toBe(`Restricted Mode: ${CONSEQUENCE} — ignored here: terminal.shell.Trust this folder`);
    press("Hide this notice");
    expect(banner()).toBeNull();

    await act(() => t.workspace.openWorkspace(["/b"]));
    expect(banner()?.textContent).toMatch(/^Restricted Mode\. Do you trust the files in this folder\? Until you do, /);
    await act(() => t.workspace.openWorkspace(["/a"]));
    expect(banner()).not.toBeNull();
    act(() => root.unmount());
    host.remove();
  });
});
