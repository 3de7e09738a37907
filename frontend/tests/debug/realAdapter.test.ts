// @vitest-environment node
import { fileURLToPath } from "node:url";
import { dirname, join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { debugStore, INITIAL_DEBUG_STATE } from "../../src/debug/debugStore";
import { harness } from "./harness";
import { StdioTransport } from "./stdioTransport";

// The client and sessions against a real adapter process built on @vscode/debugadapter, over its
// standard input and output.

const here = dirname(fileURLToPath(import.meta.url));
const PEERS = join(here, "../../../tests/peers/node_modules");
const ADAPTER = join(here, "mockAdapter.cjs");

const LAUNCH = `{
  "configurations": [
    { "name": "Entry", "type": "mock", "request": "launch", "program": "\${workspaceFolder}/app.py", "stopOnEntry": true },
    { "name": "Fails", "type": "mock", "request": "launch", "program": "/nowhere.py", "fail": true },
    { "name": "Hangs", "type": "mock", "request": "launch", "program": "/work/proj/app.py", "hangOnTerminate": true }
  ],
  "compounds": [{ "name": "Both", "configurations": ["Entry", "Fails"] }]
}`;

const until = async (what: () => boolean, ms = 5000): Promise<void> => {
  const end = Date.now() + ms;
  while (!what()) {
    if (Date.now() > end) throw new Error("waited too long");
    await new Promise((r) => setTimeout(r, 10));
  }
};

describe("against a real adapter over stdio", () => {
  const children: StdioTransport[] = [];
  const adapter = (args: string[] = []) => () => {
    const t = new StdioTransport(process.execPath, [ADAPTER, ...args], { NODE_PATH: PEERS });
    children.push(t);
    return t;
  };

  beforeEach(() =>
    debugStore.set({ ...INITIAL_DEBUG_STATE, breakpoints: { ...INITIAL_DEBUG_STATE.breakpoints, source: [{ id: "b1", path: "/work/proj/app.py", line: 3, enabled: true }] } }),
  );
  afterEach(async () => {
    for (const c of children.splice(0)) {
      c.close();
      await c.exited;
    }
  });

  it("configures after \"initialized\", stops on entry, shows the frame, evaluates, and ends on continue", async () => {
    const h = harness({ launch: LAUNCH, adapter: adapter() });
    expect(await h.service.startDebugging({ config: "Entry" })).toBe(true);
    const t = children[0];
    const initializedAt = t.received.findIndex((m) => m.type === "event" && m.event === "initialized");
    const firstBreakpoints = t.sent.findIndex((m) => m.command === "setBreakpoints");
    expect(initializedAt).toBeGreaterThanOrEqual(0);
    expect(t.commands().slice(0, 4)).toEqual(["initialize", "launch", "setBreakpoints", "configurationDone"]);
    expect(t.sent[firstBreakpoints].arguments).toMatchObject({ breakpoints: [{ line: 3 }] });
    expect(debugStore.get().status["debug-1"]).toEqual({ b1: { verified: true, line: 3, dapId: 1 } });

    await until(() => debugStore.get().sessions[0]?.state === "stopped");
    const session = debugStore.get().sessions[0];
    expect(session.threads).toEqual([{ id: 1, name: "main", stopped: true, reason: "entry", frames: [
      { id: 7, name: "main", path: "/work/proj/app.py", sourceName: "app.py", line: 3, column: 1, subtle: false },
    ] }]);
    expect(h.stopped).toEqual(["debug-1"]);
    await h.service.evaluateInConsole("x + 1");
    expect(debugStore.get().console.slice(-2)).toEqual([{ kind: "input", text: "> x + 1" }, { kind: "result", text: "x + 1 in frame 7" }]);
    expect(debugStore.get().console[0]).toEqual({ kind: "out", text: "launched /work/proj/app.py" });

    await h.service.session("debug-1")!.step("continue");
    await until(() => debugStore.get().sessions.length === 0);
    await t.exited;
    expect(t.received.filter((m) => m.type === "response" && m.command === "disconnect").map((m) => m.success)).toEqual([true]);
    expect(debugStore.get().console).toContainEqual({ kind: "console", text: "Process exited with code 0" });
    expect(t.commands().slice(-2)).toEqual(["terminate", "disconnect"]);
  });

  it("starts both configurations of a compound; the refused one gives the adapter's formatted error", async () => {
    const h = harness({ launch: LAUNCH, adapter: adapter() });
    expect(await h.service.startDebugging({ config: "Both" })).toBe(true);
    expect(debugStore.get().sessions.map((s) => s.name)).toEqual(["Entry"]);
    expect(h.env.errors).toEqual(["Debugging could not start: cannot launch /nowhere.py"]);
    await until(() => debugStore.get().sessions[0]?.state === "stopped");
  });

  it("ends at once when stopped twice while the adapter does not answer terminate", async () => {
    const h = harness({ launch: LAUNCH, adapter: adapter() });
    expect(await h.service.startDebugging({ config: "Hangs" })).toBe(true);
    const first = h.service.stopDebugging();
    await until(() => children[0].commands().includes("terminate"));
    await h.service.stopDebugging();
    expect(debugStore.get().sessions).toEqual([]);
    expect(await children[0].exited).toBeNull();
    await first;
  });

  it("an adapter that exits at start ends the session with its reason", async () => {
    const h = harness({ launch: LAUNCH, adapter: adapter(["--exit-at-start"]) });
    expect(await h.service.startDebugging({ config: "Entry" })).toBe(false);
    expect(debugStore.get().sessions).toEqual([]);
    expect(debugStore.get().console).toContainEqual({ kind: "error", text: "The debug adapter failed: the adapter exited with code 3" });
  });
});
