import { useState } from "react";
import type { Focus, KestrixConfig } from "../ipc/composerTypes";
import type { KestrixSettings } from "./kestrixSettings";

// The settings of a verification run: the command, how many correction rounds, the time-out and
// what the agent's self-review attends to, and whether a verified run offers an independent review.

export function configProblem(config: KestrixConfig): string | null {
  const command = config.command.trim();
  // eslint-disable-next-line no-control-regex
  if (!command || [...command].length > 500 || /[\u0000-\u001f\u007f-\u009f]/.test(command)) return "The command must be one line of at most 500 characters.";
  if (config.maxRounds < 0 || config.maxRounds > 5) return "At most 5 correction rounds.";
  if (!(config.timeoutSecs >= 10 && config.timeoutSecs <= 3600)) return "The timeout must be between 10 s and 1 h.";
  return null;
}

export function KestrixPopover(props: {
  initial: KestrixSettings;
  canStart: boolean;
  onStart: (settings: KestrixSettings) => void;
  onClose: () => void;
}) {
  const [config, setConfig] = useState(props.initial);
  const problem = configProblem(config);
  return (
    <div className="zv-kestrix-popover" role="dialog" aria-label="Verification run" data-zuvo-over-page>
      <label>
        Verify with
        <input
          autoFocus
          aria-label="Verification command"
          placeholder="npm test"
          value={config.command}
          onChange={(e) => setConfig({ ...config, command: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === "Escape") props.onClose();
            if (e.key === "Enter" && !problem && props.canStart) props.onStart(config);
          }}
        />
      </label>
      <div className="zv-kestrix-row">
        <label>
          Rounds
          <select aria-label="Correction rounds" value={config.maxRounds} onChange={(e) => setConfig({ ...config, maxRounds: Number(e.target.value) })}>
            {[0, 1, 2, 3, 4, 5].map((n) => (
              <option key={n} value={n}>{n}</option>
            ))}
          </select>
        </label>
        <label>
          Timeout (s)
          <input aria-label="Timeout in seconds" type="number" min={10} max={3600} value={config.timeoutSecs} onChange={(e) => setConfig({ ...config, timeoutSecs: Number(e.target.value) })} />
        </label>
        <label>
          Focus
          <select aria-label="Review focus" value={config.focus} onChange={(e) => setConfig({ ...config, focus: e.target.value as Focus })}>
            <option value="general">general</option>
            <option value="security">security</option>
            <option value="performance">performance</option>
          </select>
        </label>
      </div>
      <label className="zv-kestrix-check" title="Another agent session reviews the diff read-only. ZUVO asks every time before starting it; it uses that agent's account.">
        <input type="checkbox" checked={config.review} onChange={(e) => setConfig({ ...config, review: e.target.checked })} />
        Offer an independent review after a verified run
      </label>
      {problem && config.command && <p className="zv-composer-notice">{problem}</p>}
      {!props.canStart && <p className="zv-composer-notice">Write the task in the message box first.</p>}
      <div className="zv-kestrix-row">
        <button type="button" className="zv-btn zv-btn-primary" disabled={!!problem || !props.canStart} onClick={() => props.onStart(config)}>
          Start verified run
        </button>
        <button type="button" className="zv-btn" onClick={props.onClose}>Close</button>
      </div>
    </div>
  );
}
