import { ArrowUp, Pause, Play, X } from "lucide-react";
import { api } from "../ipc/api";
import type { ComposerState } from "../ipc/composerTypes";

// The pane's pending messages in delivery order, why delivery waits, and the queue's pause.

export function QueuePanel({ state, setPaused, onChanged }: { state: ComposerState; setPaused: (paused: boolean) => unknown; onChanged: () => void }) {
  const pending = state.pending;
  return (
    <div className="zv-composer-queue" data-testid="composer-queue">
      <div className="zv-composer-queue-head">
        <span>{pending.length} queued</span>
        {state.hold && <span className="zv-composer-hold" title={state.hold}>{state.hold}</span>}
        <span className="zv-session-spacer" />
        <button
          type="button"
          className="zv-icon-btn"
          title={state.paused ? "Resume the queue" : "Pause the queue"}
          aria-label={state.paused ? "Resume the queue" : "Pause the queue"}
          onClick={() => void setPaused(!state.paused)}
        >
          {state.paused ? <Play size={14} /> : <Pause size={14} />}
        </button>
      </div>
      <ol>
        {pending.map((m, index) => (
          <li key={m.id} data-interrupt={m.interrupt || undefined}>
            <span className="zv-composer-queued-text" title={m.text}>{m.text}</span>
            {index > 0 && (
              <button type="button" className="zv-icon-btn" title="Send this next" aria-label="Send this next" onClick={() => void api.composer.composerMove({ id: m.id, index: 0 }).finally(onChanged)}>
                <ArrowUp size={13} />
              </button>
            )}
            <button type="button" className="zv-icon-btn" title="Remove from the queue" aria-label="Remove from the queue" onClick={() => void api.composer.composerCancel({ id: m.id }).finally(onChanged)}>
              <X size={13} />
            </button>
          </li>
        ))}
      </ol>
    </div>
  );
}
