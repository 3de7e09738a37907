import { describe, expect, it, onTestFinished, vi } from "vitest";
import type { MenuItem } from "../../src/ui/contextMenu";
import type { AgentInfo } from "../../src/sessions/types";
import { installFakeBridge } from "../fixtures/fakeBridge";

const agent = (id: string, name: string, version: string | null, auth: AgentInfo["auth"]) => ({ id, name, version, auth, path: `/usr/bin/${id}` }) as AgentInfo;
const labels = (items: MenuItem[]) => items.map((i) => (i === "separator" ? "—" : `${i.label}${i.disabled ? " (off)" : ""}`));

async function setup() {
  vi.resetModules();
  installFakeBridge(() => null);
  const opened: { type: string; params: Record<string, unknown>; title: string }[] = [];
  vi.doMock("../../src/dock/dock", async (original) => ({
    ...(await original<typeof import("../../src/dock/dock")>()),
    openPane: (type: string, params: Record<string, unknown>, title: string) => {
      opened.push({ type, params, title });
      return { id: `p${opened.length}`, type, params, title };
    },
  }));
  const menus = await import("../../src/workbench/agentMenus");
  const { uiStore } = await import("../../src/ui/useUi");
  const { workspaceStore } = await import("../../src/workspace/workspaceStore");
  return { menus, uiStore, workspaceStore, opened };
}

const entry = (items: MenuItem[], label: string) => items.find((i) => i !== "separator" && i.label === label) as Exclude<MenuItem, "separator">;

describe("the title bar's New Agent menu", { timeout: 30_000 }, () => {
  it("lists the agents that can start with their bare versions, says when there are none, and ends with the launcher", async () => {
    const { menus, uiStore } = await setup();
    const claude = agent("claude", "Claude Code", "2.1.3 (Claude Code)", "found");
    expect(labels(menus.newAgentMenu(null))).toEqual(["Detecting agents… (off)", "—", "Launch preset… (Solo / Pair / Trio / Workbench)"]);
    expect(labels(menus.newAgentMenu([]))).toEqual(["No CLI agents detected (off)", "—", "Launch preset… (Solo / Pair / Trio / Workbench)"]);
    const items = menus.newAgentMenu([claude, agent("aider", "Aider", null, "unknown")]);
    expect(labels(items)).toEqual(["Claude Code  ·  2.1.3", "Aider  ·  version unknown", "—", "Launch preset… (Solo / Pair / Trio / Workbench)"]);
    entry(items, "Launch preset… (Solo / Pair / Trio / Workbench)").run!();
    expect(uiStore.get().launcher).toEqual({ preset: null, swarm: false });
  });
});

describe("the Accounts menu", { timeout: 30_000 }, () => {
  it("says which agents are signed in and opens each in its terminal in the first folder", async () => {
    // The launch refreshes the session list on a timer; a fake one is cleared before the file's
    // environment goes, so it never fires into a torn-down window.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    onTestFinished(() => {
      vi.clearAllTimers();
      vi.useRealTimers();
    });
    const { menus, workspaceStore, opened } = await setup();
    expect(labels(menus.accountsMenu([]))).toEqual(["No accounts: ZUVOFORGE needs none here (off)"]);
    workspaceStore.set({ info: { roots: ["/w"], name: "w" }, expanded: [] });
    const items = menus.accountsMenu([agent("claude", "Claude Code", "2.1.3", "found"), agent("codex", "Codex CLI", "0.5", "notFound"), agent("aider", "Aider", null, "unknown")]);
    expect(items.map((i) => i !== "separator" && [i.label, i.submenu?.map((s) => s !== "separator" && s.label)])).toEqual([
      ["Claude Code: signed in", ["Open in a Terminal"]],
      ["Codex CLI: not signed in", ["Sign In in a Terminal"]],
      ["Aider: sign-in not known", ["Sign In in a Terminal"]],
    ]);
    const signIn = entry(items, "Codex CLI: not signed in").submenu![0] as Exclude<MenuItem, "separator">;
    signIn.run!();
    await vi.waitFor(() => expect(opened).toHaveLength(1));
    expect(opened[0]).toMatchObject({ type: "session", title: "Codex CLI", params: { kind: "agent", agentId: "codex", cwd: "/w", view: "terminal" } });
  });
});

describe("activity bar badges", () => {
  it("show the count, 99+ above 99, and nothing for none", async () => {
    const { badgeText } = await import("../../src/workbench/ActivityBar");
    expect([0, 1, 99, 100, 2500].map(badgeText)).toEqual([null, "1", "99", "99+", "99+"]);
  });
});
