import type { ScreenState } from "../ipc/composerTypes";

// The line under the message box: what the agent's screen allows right now and how many agents run
// in the workbench.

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

export function agentCountText(count: number): string {
  return `${count} ${count === 1 ? "agent" : "agents"}`;
}
