import { RefreshCw } from "lucide-react";
import { useState } from "react";
import { refreshGit, useGit } from "../git/gitStore";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { notify } from "../ui/notify";
import { useWorkspace } from "../workspace/workspaceStore";
import { GitHubSection } from "./GitHubSection";
import { RepoBlock } from "./RepoBlock";
import "../git/git.css";
import "./scm.css";

// The source control view: one block per repository of the workspace, then the GitHub section.
// In the side bar the bar's own head carries the title and the refresh button; as a pane it has
// a head of its own.

export function RefreshGitButton() {
  const loading = useGit((s) => s.loading);
  return (
    <button type="button" className="zv-icon-btn" title="Refresh" aria-label="Refresh" onClick={() => void refreshGit()}>
      <RefreshCw size={14} className={loading ? "zv-spin" : undefined} />
    </button>
  );
}

export function SourceControlPane() {
  return (
    <div className="zv-scm-pane">
      <div className="zv-scm-head">
        <span className="zv-scm-title">Source Control</span>
        <RefreshGitButton />
      </div>
      <SourceControlView />
    </div>
  );
}

export function SourceControlView() {
  const { repos, loading, error } = useGit((s) => s);
  const hasFolder = useWorkspace((s) => s.info !== null);
  const [initError, setInitError] = useState<string | null>(null);
  const initialise = async () => {
    try {
      await api.git.gitInit();
      setInitError(null);
      notify("info", "Initialized an empty Git repository.");
    } catch (failure) {
      setInitError(errorMessage(failure));
    }
    await refreshGit();
  };
  return (
    <div className="zv-scm">
      {error && <div className="zv-scm-error">{error}</div>}
      {!error && !loading && hasFolder && repos.length === 0 && (
        <div className="zv-scm-empty">
          <div className="zv-scm-note">The open folder is not a Git repository.</div>
          <button type="button" className="zv-btn zv-btn-primary" onClick={() => void initialise()}>Initialize Repository</button>
          {initError && <div className="zv-scm-error">{initError}</div>}
        </div>
      )}
      {repos.map((repo) => (
        <RepoBlock key={repo.repoRoot ?? ""} repo={repo} several={repos.length > 1} />
      ))}
      {hasFolder && <GitHubSection firstRepoRoot={repos[0]?.repoRoot ?? null} />}
    </div>
  );
}
