import { pathKey } from "../base/pathKeys";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { GitStatus } from "../ipc/types";
import { createStore, useStore } from "../store/store";
import { fileState, type FileState } from "./fileState";

// The git status of every repository of the workspace: the source control view draws it, the
// explorer colours its rows from it, and whoever listens (agent tracking) hears how many files changed.

export interface GitState {
  repos: GitStatus[];
  loading: boolean;
  error: string | null;
  /** Path key to the state of a changed file. */
  decorations: ReadonlyMap<string, FileState>;
}

export const gitStore = createStore<GitState>({ repos: [], loading: false, error: null, decorations: new Map() });

export function useGit<S>(select: (s: GitState) => S): S {
  return useStore(gitStore, select);
}

function decorationsOf(repos: GitStatus[]): Map<string, FileState> {
  const out = new Map<string, FileState>();
  for (const repo of repos) for (const file of repo.files) out.set(pathKey(file.path), fileState(file));
  return out;
}

type ChangeCountListener = (count: number) => void;

const changeCountListeners = new Set<ChangeCountListener>();
let lastChangeCount: number | null = null;

/** Hears the total of changed files after every status run, starting with the last one known. */
export function onGitChangeCount(listener: ChangeCountListener): () => void {
  changeCountListeners.add(listener);
  if (lastChangeCount !== null) listener(lastChangeCount);
  return () => {
    changeCountListeners.delete(listener);
  };
}

function publishChangeCount(count: number): void {
  lastChangeCount = count;
  for (const listener of [...changeCountListeners]) listener(count);
}

let running: Promise<void> | null = null;
let again = false;
// A workspace change while a refresh runs makes its answer stale.
let generation = 0;

async function runOnce(): Promise<void> {
  const asked = generation;
  gitStore.update({ loading: true });
  try {
    const repos = await api.git.gitStatus();
    if (asked !== generation) return;
    gitStore.update({ repos, decorations: decorationsOf(repos), error: null });
    publishChangeCount(repos.reduce((n, r) => n + r.files.length, 0));
  } catch (error) {
    if (asked === generation) gitStore.update({ error: errorMessage(error) });
  }
}

/**
 * Runs git_status and rebuilds the lists. While one runs, further calls get the running one and
 * any number of them cause exactly one more run after it.
 */
export function refreshGit(): Promise<void> {
  if (running) {
    again = true;
    return running;
  }
  running = (async () => {
    try {
      do {
        again = false;
        await runOnce();
      } while (again);
    } finally {
      running = null;
      gitStore.update({ loading: false });
    }
  })();
  return running;
}

/** On a workspace change: nothing of the old workspace stays. */
export function clearGit(): void {
  generation += 1;
  gitStore.update({ repos: [], decorations: new Map(), error: null });
}
