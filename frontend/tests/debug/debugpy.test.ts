// @vitest-environment node
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { debugStore, INITIAL_DEBUG_STATE } from "../../src/debug/debugStore";
import { harness } from "./harness";
import { StdioTransport } from "./stdioTransport";

// The client against Debian's debugpy adapter: a breakpoint set before the start stops the
// program, frames and evaluation work, and continuing ends it with no process left behind.
// Debian's interpreter is named: the first python3 on PATH may not see Debian's modules.

const PYTHON = "/usr/bin/python3";

/** Processes whose command line mentions `text`. */
function processesWith(text: string): number[] {
  return readdirSync("/proc").filter((d) => /^\d+$/.test(d)).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, "utf8").includes(text);
    } catch {
      return false;
    }
  }).map(Number);
}

const until = async (what: () => boolean, ms: number, label: string): Promise<void> => {
  const end = Date.now() + ms;
  while (!what()) {
    if (Date.now() > end) throw new Error(`waited too long for ${label}`);
    await new Promise((r) => setTimeout(r, 20));
  }
};

describe("against debugpy", () => {
  const adapters: StdioTransport[] = [];
  afterEach(async () => {
    for (const a of adapters.splice(0)) {
      a.close();
      await a.exited;
    }
  });

  it("stops at a breakpoint, shows the frame, evaluates, and ends on continue with nothing left running", async () => {
    const dir = mkdtempSync(join(tmpdir(), "zuvo-debugpy-"));
    const program = join(dir, "app.py");
    writeFileSync(program, "print('start')\ndef total(n):\n    s = 0\n    for i in range(n):\n        s += i\n    return s\n\nprint('total', total(4))\n");
    const launch = JSON.stringify({ configurations: [{ name: "App", type: "python", request: "launch", program, python: PYTHON, console: "internalConsole", cwd: dir, justMyCode: true }] });
    debugStore.set({ ...INITIAL_DEBUG_STATE, breakpoints: { ...INITIAL_DEBUG_STATE.breakpoints, source: [{ id: "b6", path: program, line: 6, enabled: true }] } });
    const h = harness({
      launch,
      adapter: () => {
        const t = new StdioTransport(PYTHON, ["-m", "debugpy.adapter"]);
        adapters.push(t);
        return t;
      },
    });
    expect(await h.service.startDebugging({ config: "App" })).toBe(true);
    const commands = adapters[0].commands();
    expect(commands.indexOf("setBreakpoints")).toBeLessThan(commands.indexOf("configurationDone"));
    // debugpy may verify a breakpoint later, with a "breakpoint" event.
    await until(() => debugStore.get().status["debug-1"]?.b6?.verified === true, 20_000, "the breakpoint to be verified");

    await until(() => debugStore.get().sessions[0]?.state === "stopped", 20_000, "the stop at the breakpoint");
    const session = debugStore.get().sessions[0];
    const thread = session.threads.find((t) => t.id === session.threadId)!;
    expect(thread.reason).toBe("breakpoint");
    expect(thread.frames?.[0]).toMatchObject({ name: "total", path: program, line: 6 });
    await until(() => debugStore.get().console.some((l) => l.kind === "out" && l.text === "start"), 10_000, "the program's output");
    await h.service.evaluateInConsole("s * 10");
    expect(debugStore.get().console.slice(-2)).toEqual([{ kind: "input", text: "> s * 10" }, { kind: "result", text: "60" }]);

    await h.service.session("debug-1")!.step("continue");
    await until(() => debugStore.get().sessions.length === 0, 20_000, "the session to end");
    await adapters[0].exited;
    await until(() => processesWith(program).length === 0, 5_000, "no process of the program");
  }, 60_000);
});
