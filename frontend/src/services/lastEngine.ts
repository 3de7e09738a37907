// The engine the user launched last: the launcher and the merge helper start from it.

const LAST_ENGINE_KEY = "zuvo.launcher.lastEngine";

export function lastEngine(): string | null {
  try {
    return localStorage.getItem(LAST_ENGINE_KEY);
  } catch {
    return null;
  }
}

export function rememberEngine(agentId: string): void {
  try {
    localStorage.setItem(LAST_ENGINE_KEY, agentId);
  } catch {
    // Storage may be unavailable; the launcher then starts from the first installed engine.
  }
}
