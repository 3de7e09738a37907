import { useState } from "react";
import type { Focus, KestrixConfig } from "../ipc/composerTypes";
import type { KestrixSettings } from "./kestrixSettings";

// A folder's KESTRIX settings: the verification command, how many correction rounds, the time-out,
// what the agent's self-review attends to, and whether a verified run offers an independent review.

export function configProblem(config: KestrixConfig): string | null {
  const command = config.command.trim();
  // eslint-disable-next-line no-control-regex
  if (!command || [...command].length > 500 || /[\u0000-\u001f\u007f-\u009f]/.test(command)) return "The command must be one line of at most 500 characters.";
  if (config.maxRounds < 0 || config.maxRounds > 5) return "At most 5 correction rounds.";
  if (!(config.timeoutSecs >= 10 && config.timeoutSecs <= 3600)) return "The timeout must be between 10 s and 1 h.";
  return null;
}

const TIMEOUTS: readonly [number, string][] = [
  [60, "1 min"],
  [300, "5 min"],
  [600, "10 min"],
  [1200, "20 min"],
  [3600, "1 h"],
];

const FOCUSES: readonly [Focus, string][] = [
  ["general", "General"],
  ["security", "Security"],
  ["performance", "Performance"],
];

export function KestrixPopover(props: {
  initial: KestrixSettings;
  /** What to do about reasoning effort for this pane's agent. */
  effortHint: string;
  onUse: (settings: KestrixSettings) => void;
  onClose: () => void;
}) {
  const [config, setConfig] = useState(props.initial);
  const problem = configProblem(config);
  // A stored time-out that is not one of the steps stays choosable.
  const timeouts = TIMEOUTS.some(([secs]) => secs === config.timeoutSecs) ? TIMEOUTS : [...TIMEOUTS, [config.timeoutSecs, `${config.timeoutSecs} s`] as [number, string]];
  return (
    <div
      className="zv-composer-popover zv-kestrix-popover"
      role="dialog"
      aria-label="KESTRIX settings"
      data-zuvo-over-page
      onKeyDown={(e) => {
        if (e.key !== "Escape") return;
        e.stopPropagation();
        props.onClose();
      }}
    >
      <strong>KESTRIX settings</strong>
      <p>
        KESTRIX sends your task with a fixed procedure (analyse, plan, implement, test, review, report). When the agent finishes, ZUVO runs the verification command in
        the workspace and sends failures back as corrections, up to the number of rounds below.
      </p>
      <label>
        Verification command (runs in the workspace root)
        <input
          autoFocus
          placeholder="npm test"
          value={config.command}
          onChange={(e) => setConfig({ ...config, command: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !problem) props.onUse(config);
          }}
        />
      </label>
      <div className="zv-kestrix-row">
        <label>
          Correction rounds
          <select value={config.maxRounds} onChange={(e) => setConfig({ ...config, maxRounds: Number(e.target.value) })}>
            {[0, 1, 2, 3, 4, 5].map((n) => (
              <option key={n} value={n}>{n}</option>
            ))}
          </select>
        </label>
        <label>
          Timeout per run
          <select value={config.timeoutSecs} onChange={(e) => setConfig({ ...config, timeoutSecs: Number(e.target.value) })}>
            {timeouts.map(([secs, label]) => (
              <option key={secs} value={secs}>{label}</option>
            ))}
          </select>
        </label>
        <label>
          Verification focus
          <select value={config.focus} onChange={(e) => setConfig({ ...config, focus: e.target.value as Focus })}>
            {FOCUSES.map(([focus, label]) => (
              <option key={focus} value={focus}>{label}</option>
            ))}
          </select>
        </label>
      </div>
      <label className="zv-kestrix-check">
        <input type="checkbox" checked={config.review} onChange={(e) => setConfig({ ...config, review: e.target.checked })} />
        Offer an independent review after a verified run
      </label>
      <p className="zv-kestrix-note">Another agent session reviews the diff read-only. ZUVO asks every time before starting it; it uses that agent's account.</p>
      <p className="zv-kestrix-note">
        Deep reasoning: {props.effortHint} For parallel attempts, launch several agents with one git worktree each (Launch Agents); this command then runs inside each
        agent's worktree, and the Review pane compares and integrates the results.
      </p>
      <p className="zv-kestrix-note">Time is shown per round. API cost cannot be estimated for CLI sessions; each round is more work for the agent on its own account.</p>
      {problem && config.command && <p className="zv-composer-notice">{problem}</p>}
      <div className="zv-kestrix-row zv-kestrix-buttons">
        <button type="button" className="zv-btn" onClick={props.onClose}>Cancel</button>
        <button type="button" className="zv-btn zv-btn-primary" disabled={!!problem} onClick={() => props.onUse(config)}>
          Use KESTRIX
        </button>
      </div>
    </div>
  );
}
