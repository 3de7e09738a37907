import type { ScreenState } from "../ipc/composerTypes";

// The line under the message box: what the agent's screen allows right now, how long the agent has
// run, and how many agents run in the workbench.

/** What a message does now, read from whether the agent runs here and what its screen shows. */
export function statusText(live: boolean, screen: ScreenState | null): string {
  if (!live) return "Agent not running. Messages are queued until it runs in this pane.";
  switch (screen) {
    case "prompt":
      return "At its prompt";
    case "busy":
      return "Working: Enter queues, Alt+Shift+Enter interrupts first";
    case "dialog":
      return "Asking something in its terminal: answer it there";
    default:
      return "ZUVO cannot see this agent's prompt: sending asks first, queued messages wait";
  }
}

/** A running time at the precision a glance needs: seconds, then minutes, then hours and minutes. */
export function formatAge(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  if (total < 60) return `${total}s`;
  if (total < 3600) return `${Math.floor(total / 60)}m`;
  return `${Math.floor(total / 3600)}h ${Math.floor((total % 3600) / 60)}m`;
}

/** When `formatAge(now - startedMs)` next reads differently: the next whole second under a minute, else the next whole minute. */
export function nextAgeChange(startedMs: number, now: number): number {
  const age = Math.max(0, now - startedMs);
  const unit = age < 60_000 ? 1000 : 60_000;
  return startedMs + (Math.floor(age / unit) + 1) * unit;
}

export function agentCountText(count: number): string {
  return `${count} ${count === 1 ? "agent" : "agents"}`;
}
