// @vitest-environment node
import { afterEach, expect, it, vi } from "vitest";
import type { GitFileStatus, GitStatus } from "../../src/ipc/types";

// Agent tracking hears the git store's count of changed files once it runs; the store does not know it.

const backend = vi.hoisted(() => ({ gitStatus: vi.fn() }));

vi.mock("../../src/ipc/api", () => ({
  api: {
    git: { gitStatus: backend.gitStatus },
    terminals: { terminalList: async () => [] },
    chat: { agentChatList: async () => [] },
    composer: { paneStates: async () => [] },
  },
}));
vi.mock("../../src/ipc/events", () => ({ listen: async () => () => undefined, listenEffect: () => () => undefined }));

const { agentActivityStore, startAgentTracking } = await import("../../src/sessions/useAgentActivity");
const { refreshGit } = await import("../../src/git/gitStore");

const files = (n: number): GitFileStatus[] => Array.from({ length: n }, (_, i) => ({ path: `/w/${i}`, origPath: null, index: ".", worktree: "M", untracked: false, conflicted: false }));
const status = (n: number): GitStatus[] => [{ repoRoot: "/w", branch: "main", detached: false, headOid: "abc", upstream: null, ahead: 0, behind: 0, files: files(n) }];
// Newest first, as the timeline shows them.
const gitEvents = () => agentActivityStore.get().events.filter((e) => e.kind === "git").map((e) => e.text);

async function gitRun(changed: number): Promise<void> {
  backend.gitStatus.mockResolvedValueOnce(status(changed));
  await refreshGit();
}

let stop: (() => void) | null = null;
afterEach(() => stop?.());

it("a count heard before tracking starts is the baseline; a changed count is one event, the same count none", async () => {
  await gitRun(2);
  expect(gitEvents()).toEqual([]);
  stop = startAgentTracking();
  expect(gitEvents()).toEqual([]);
  await gitRun(3);
  await gitRun(3);
  await gitRun(1);
  expect(gitEvents()).toEqual(["1 changed file", "3 changed files"]);
  stop();
  stop = null;
  await gitRun(5);
  expect(gitEvents()).toEqual(["1 changed file", "3 changed files"]);
});
