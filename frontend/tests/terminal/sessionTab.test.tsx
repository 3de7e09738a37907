import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  const group = new Proxy({}, { get: () => pending });
  return { api: new Proxy({}, { get: () => group }), call: pending };
});
import { sessionsStore } from "../../src/sessions/useSessions";
import type { SessionView } from "../../src/sessions/types";
import { sessionTab } from "../../src/terminal/sessionTab";

// The running dot on a session pane's tab, for this run's session 1 (started at 5,000).

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  sessionsStore.set({ ...sessionsStore.get(), sessions: [] });
});

function dotTitle(params: Record<string, unknown>): string | null {
  const session = { id: 1, title: "Codex", kind: "agent", agentId: "codex", startedMs: 5_000, running: true } as SessionView;
  sessionsStore.set({ ...sessionsStore.get(), sessions: [session] });
  const Mark = sessionTab.Mark!;
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  act(() => root!.render(<Mark params={params} />));
  return host.querySelector(".zv-tab-dot")?.getAttribute("title") ?? null;
}

describe("a session tab's running dot", () => {
  it.each([
    ["the pane of this run's session", { sessionId: 1, sessionStartedMs: 5_000 }, "Process running"],
    ["a pane restored from an earlier run's session 1", { sessionId: 1, sessionStartedMs: 1_000 }, "Process not running"],
    ["a pane saved without a start time", { sessionId: 1 }, "Process running"],
    ["a pane with no session", { sessionId: null }, "Process not running"],
  ])("%s", (_case, params, title) => {
    expect(dotTitle(params)).toBe(title);
  });
});
