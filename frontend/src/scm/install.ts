import { once } from "../base/once";
import { commands, type WorkbenchCommand } from "../commands/registry";
import { lazyPane } from "../dock/lazyPane";
import { openToolPane } from "../dock/openToolPane";
import { registerPaneContent } from "../dock/paneTypes";
import { setMergeEditorHost } from "../documents/conflictLens";
import { clearGit, gitStore, refreshGit } from "../git/gitStore";
import { listen } from "../ipc/events";
import { registerSideView } from "../ui/sideViews";
import { onWorkspaceChanged } from "../workspace/workspace";
import { workspaceStore } from "../workspace/workspaceStore";
import { pushOrPull } from "./gitActions";
import { loadGitHubConnection } from "./githubAccount";
import { githubStore } from "./githubStore";
import { OPEN_GIT_DIFF_COMMAND } from "../services/viewActions";
import { mergePaneOpen, openDiff, openMergeEditor } from "./openGitPanes";
import { RefreshGitButton, SourceControlPane, SourceControlView } from "./SourceControlView";

// Wires source control into the workbench: its side view and panes, the git diff and merge panes,
// the commands, and the refreshes that keep the git store current.

const FS_SETTLE_MS = 300;

function onFirstRepo(which: "push" | "pull"): void {
  const root = gitStore.get().repos[0]?.repoRoot;
  if (root) void pushOrPull(root, which);
}

function gitCommands(): WorkbenchCommand[] {
  const hasRepo = () => gitStore.get().repos.length > 0;
  return [
    { id: "git.refresh", title: "Refresh", category: "Git", run: () => void refreshGit() },
    { id: "git.push", title: "Push", category: "Git", when: hasRepo, run: () => onFirstRepo("push") },
    { id: "git.pull", title: "Pull", category: "Git", when: hasRepo, run: () => onFirstRepo("pull") },
    { id: "zuvo.pane.git", title: "Open Source Control Pane", category: "View", when: () => workspaceStore.get().info !== null, run: () => openToolPane("git", "Source Control") },
    // The GitHub section (connect, pull requests, repositories) lives in the source control view.
    { id: "github.show", title: "Show GitHub (Connect, Pull Requests, Repositories)", category: "Git", run: () => void commands.runById("workbench.view.scm") },
    { id: OPEN_GIT_DIFF_COMMAND, title: "Open Changes", category: "Git", hidden: true,
      run: (_target, path, staged) => typeof path === "string" && openDiff(path, staged === true) },
  ];
}

export const installSourceControl = once((): void => {
  registerSideView("scm", SourceControlView, RefreshGitButton);
  registerPaneContent("git", SourceControlPane);
  registerPaneContent("diff", lazyPane(() => import("./GitDiffPane")));
  registerPaneContent("merge", lazyPane(() => import("./MergePane")));
  setMergeEditorHost({ open: openMergeEditor, isOpen: mergePaneOpen });
  commands.register(gitCommands());

  const hasFolder = () => workspaceStore.get().info !== null;
  onWorkspaceChanged((info) => {
    clearGit();
    githubStore.update({ overview: null });
    if (info) void refreshGit();
  });
  let timer: ReturnType<typeof setTimeout> | null = null;
  void listen("fs-changed", () => {
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      if (hasFolder()) void refreshGit();
    }, FS_SETTLE_MS);
  });
  window.addEventListener("focus", () => {
    if (hasFolder()) void refreshGit();
  });
  if (hasFolder()) void refreshGit();
  void loadGitHubConnection();
});
