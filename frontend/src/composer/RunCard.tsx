import { runSummary } from "./composerText";
import type { KestrixRun } from "../ipc/composerTypes";

// A pane's verification run: its phase, its summary line and the latest verification's output.

export function RunCard(props: { run: KestrixRun; onCancel: () => void; onDismiss: () => void }) {
  const { run } = props;
  const last = run.verifications[run.verifications.length - 1];
  const active = run.phase === "working" || run.phase === "verifying";
  return (
    <div className="zv-run-card" data-phase={run.phase} data-testid="run-card">
      <div className="zv-run-card-head">
        <strong>KESTRIX</strong>
        <span className="zv-run-card-summary" title={runSummary(run)}>{runSummary(run)}</span>
        <span className="zv-session-spacer" />
        {active ? (
          <button type="button" className="zv-btn" onClick={props.onCancel}>Cancel run</button>
        ) : (
          <button type="button" className="zv-btn" onClick={props.onDismiss}>Dismiss</button>
        )}
      </div>
      {last && !last.passed && (
        <details>
          <summary>
            Last check: {last.timedOut ? "timed out" : last.exitCode === null ? "could not run" : `exit code ${last.exitCode}`} after {(last.durationMs / 1000).toFixed(1)} s
          </summary>
          <pre className="zv-run-card-output">{last.output}</pre>
        </details>
      )}
    </div>
  );
}
