import { CircleCheck, CircleDot, CircleSlash, CircleX, Clock, Copy, GitPullRequest, Lock } from "lucide-react";
import { useEffect, type ReactNode } from "react";
import { openAddress } from "./githubAccount";
import { cancelGitHubSignIn, connectGitHub, disconnectGitHub, filteredRepos, githubStore, loadGitHub, useGitHub, withoutScheme } from "./githubStore";

// The GitHub part of the source control view: device sign-in, the connection, the first
// repository's pull requests, issues and checks, and the user's repositories.


const CHECK_ICONS: Record<string, typeof CircleCheck> = { success: CircleCheck, failure: CircleX, cancelled: CircleSlash, in_progress: Clock, queued: Clock };

function LinkRow({ text, right, url, icon }: { text: string; right?: string; url: string; icon?: ReactNode }) {
  return (
    <div className="zv-gh-row" title={`${text}\n${url}`} onClick={() => openAddress(url, text)}>
      {icon}
      <span className="zv-gh-row-text">{text}</span>
      {right && <span className="zv-gh-row-right">{right}</span>}
    </div>
  );
}

export function GitHubSection({ firstRepoRoot }: { firstRepoRoot: string | null }) {
  const state = useGitHub((s) => s);
  useEffect(() => {
    void loadGitHub(firstRepoRoot);
  }, [firstRepoRoot]);
  const connection = state.connection;
  if (!connection || (!connection.configured && !connection.connected)) return null;
  const overview = state.overview;
  return (
    <div className="zv-gh" data-github={connection.connected ? "connected" : "disconnected"}>
      <div className="zv-gh-head">GitHub</div>
      {state.code ? (
        <div className="zv-gh-code">
          <div>Enter this code at {withoutScheme(state.code.verificationUri)}, in the page just opened:</div>
          <div className="zv-gh-user-code">{state.code.userCode}</div>
          <div className="zv-gh-buttons">
            <button type="button" className="zv-btn" onClick={() => void navigator.clipboard?.writeText(state.code?.userCode ?? "").catch(() => undefined)}>
              <Copy size={13} /> Copy Code
            </button>
            <button type="button" className="zv-btn" onClick={cancelGitHubSignIn}>Cancel</button>
          </div>
        </div>
      ) : !connection.connected ? (
        <div className="zv-gh-offer">
          <div className="zv-scm-note">Optional. See your repositories, pull requests, issues and checks here, and push without setting up a password. It stays on this computer.</div>
          <button type="button" className="zv-btn zv-btn-primary" onClick={() => void connectGitHub(firstRepoRoot)}>Connect GitHub</button>
        </div>
      ) : (
        <div className="zv-gh-connected">
          <span className="zv-gh-login">{connection.problem ?? `Connected as ${connection.login ?? "?"}`}</span>
          <button type="button" className="zv-btn" onClick={() => void disconnectGitHub()}>Disconnect</button>
        </div>
      )}
      {state.problem && <div className="zv-scm-error">{state.problem}</div>}
      {connection.connected && !connection.problem && (
        <>
          {overview && (
            <>
              <div className="zv-gh-list-head">Pull Requests · {overview.owner}/{overview.repo}</div>
              {overview.pulls.length === 0 && <div className="zv-scm-note">None open.</div>}
              {overview.pulls.map((p) => (
                <LinkRow key={p.number} text={`#${p.number} ${p.title}`} right={p.draft ? "draft" : p.author} url={p.url} icon={<GitPullRequest size={13} />} />
              ))}
              <div className="zv-gh-list-head">Issues</div>
              {overview.issues.length === 0 && <div className="zv-scm-note">None open.</div>}
              {overview.issues.map((i) => (
                <LinkRow key={i.number} text={`#${i.number} ${i.title}`} right={i.author} url={i.url} icon={<CircleDot size={13} />} />
              ))}
              {overview.checks.length > 0 && <div className="zv-gh-list-head">Checks</div>}
              {overview.checks.map((c, n) => {
                const Icon = CHECK_ICONS[c.state] ?? CircleDot;
                return <LinkRow key={`${c.url}-${n}`} text={c.name} right={`${c.branch} · ${c.state.replace(/_/g, " ")}`} url={c.url} icon={<Icon size={13} className={`zv-gh-check-${c.state}`} />} />;
              })}
            </>
          )}
          <div className="zv-gh-list-head">Your Repositories</div>
          <input className="zv-input zv-gh-filter" placeholder="Filter" value={state.filter} onChange={(e) => githubStore.update({ filter: e.target.value })} />
          {filteredRepos(state.repos, state.filter).map((r) => (
            <LinkRow key={r.fullName} text={r.fullName} url={r.url} icon={r.private ? <Lock size={13} /> : undefined} />
          ))}
        </>
      )}
    </div>
  );
}
