// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { commands } from "../../src/commands/registry";
import { OPEN_GIT_DIFF_COMMAND, OPEN_TERMINAL_COMMAND, openGitDiff, openTerminalWith } from "../../src/services/viewActions";

// One view asks another through the command registry.

afterEach(() => commands.unregister([OPEN_TERMINAL_COMMAND, OPEN_GIT_DIFF_COMMAND]));

describe("view actions", () => {
  it("run the owner's command with the request, and do nothing while no owner has registered it", async () => {
    const terminal = vi.fn();
    const diff = vi.fn();
    openTerminalWith({ cwd: "/w" });
    commands.register([
      { id: OPEN_TERMINAL_COMMAND, title: "t", hidden: true, run: terminal },
      { id: OPEN_GIT_DIFF_COMMAND, title: "d", hidden: true, run: diff },
    ]);
    openTerminalWith({ cwd: "/w/app", task: "npm i", title: "Install" });
    openGitDiff("/w/app/a.ts", true);
    await Promise.resolve();
    expect(terminal.mock.calls).toEqual([[undefined, { cwd: "/w/app", task: "npm i", title: "Install" }]]);
    expect(diff.mock.calls).toEqual([[undefined, "/w/app/a.ts", true]]);
  });
});
