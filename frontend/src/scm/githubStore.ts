import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { GitHubConnection, GitHubOverview, GitHubRepo } from "../ipc/types";
import { createStore, useStore } from "../store/store";
import { notify } from "../ui/notify";

// The GitHub section's state: the connection, the device code while a sign-in runs, the overview
// of the first repository, the user's repositories, the filter and the problem text.

export interface GitHubState {
  connection: GitHubConnection | null;
  code: { userCode: string; verificationUri: string } | null;
  overview: GitHubOverview | null;
  repos: GitHubRepo[];
  filter: string;
  problem: string | null;
}

const initial: GitHubState = { connection: null, code: null, overview: null, repos: [], filter: "", problem: null };
export const githubStore = createStore<GitHubState>(initial);

export function useGitHub<S>(select: (s: GitHubState) => S): S {
  return useStore(githubStore, select);
}

/** The message of a command failure without the kind's "invalid input: " in front. */
export function githubError(error: unknown): string {
  return errorMessage(error).replace(/^invalid input: /, "");
}

/** "github.com/login/device" from "https://github.com/login/device". */
export function withoutScheme(address: string): string {
  return address.replace(/^[a-z][a-z0-9+.-]*:\/\//i, "");
}

/** Repositories whose full name holds the filter (any case), at most 30. */
export function filteredRepos(repos: readonly GitHubRepo[], filter: string): GitHubRepo[] {
  const needle = filter.trim().toLowerCase();
  return repos.filter((r) => r.fullName.toLowerCase().includes(needle)).slice(0, 30);
}

/** The lists of a connected account; the overview only when a repository is known. */
export async function loadGitHubLists(firstRepoRoot: string | null): Promise<void> {
  const connection = githubStore.get().connection;
  if (!connection?.connected || connection.problem) return;
  const problems: string[] = [];
  const [repos, overview] = await Promise.all([
    api.git.githubRepos().catch((e) => (problems.push(githubError(e)), [] as GitHubRepo[])),
    firstRepoRoot ? api.git.githubOverview({ repoRoot: firstRepoRoot }).catch((e) => (problems.push(githubError(e)), null)) : Promise.resolve(null),
  ]);
  githubStore.update({ repos, overview, problem: problems[0] ?? null });
}

export async function loadGitHub(firstRepoRoot: string | null): Promise<void> {
  try {
    githubStore.update({ connection: await api.git.githubConnection() });
  } catch (error) {
    githubStore.update({ problem: githubError(error) });
    return;
  }
  await loadGitHubLists(firstRepoRoot);
}

/** Device sign-in from the section: the code panel shows until the wait ends. */
export async function connectGitHub(firstRepoRoot: string | null): Promise<void> {
  githubStore.update({ problem: null });
  try {
    const code = await api.git.githubConnectStart();
    githubStore.update({ code: { userCode: code.userCode, verificationUri: code.verificationUri } });
  } catch (error) {
    githubStore.update({ problem: githubError(error) });
    return;
  }
  try {
    const connection = await api.git.githubConnectWait();
    githubStore.update({ connection, code: null });
    notify("success", "GitHub is connected.");
    await loadGitHubLists(firstRepoRoot);
  } catch (error) {
    const text = githubError(error);
    githubStore.update({ code: null, problem: text === "cancelled" ? null : text });
  }
}

export function cancelGitHubSignIn(): void {
  void api.git.githubConnectCancel().catch(() => undefined);
}

export async function disconnectGitHub(): Promise<boolean> {
  try {
    await api.git.githubDisconnect();
  } catch (error) {
    notify("error", `GitHub: ${githubError(error)}`);
    return false;
  }
  const connection = githubStore.get().connection;
  githubStore.update({ connection: connection ? { ...connection, connected: false, login: null, problem: null } : null, overview: null, repos: [], problem: null });
  return true;
}
