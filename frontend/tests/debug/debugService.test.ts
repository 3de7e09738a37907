// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import { NO_HOST_TEXT, type PreTaskOutcome } from "../../src/debug/debugService";
import { debugStore, INITIAL_DEBUG_STATE } from "../../src/debug/debugStore";
import { FakeAdapter, launchingAdapter } from "./fakeAdapter";
import { harness as anyHarness, type HarnessOptions } from "./harness";

// The sessions against adapters inside the test: the order of the conversation, compounds, stops,
// breakpoints and the bad inputs of launch.json.


const harness = (options: HarnessOptions<FakeAdapter> = {}) => anyHarness<FakeAdapter>({ adapter: () => launchingAdapter(), ...options });

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("debugging sessions", () => {
  beforeEach(() => debugStore.set(INITIAL_DEBUG_STATE));

  it("sends breakpoints after the adapter is initialized and before configurationDone", async () => {
    debugStore.update({
      breakpoints: { ...INITIAL_DEBUG_STATE.breakpoints, source: [
        { id: "b1", path: "/work/proj/app.py", line: 3, enabled: true, condition: "x > 1" },
        { id: "b2", path: "/work/proj/app.py", line: 9, column: 1, enabled: true },
        { id: "b3", path: "/work/proj/app.py", line: 12, enabled: false },
      ] },
    });
    const h = harness({
      adapter: () => launchingAdapter({ setBreakpoints: () => ({ breakpoints: [{ verified: true, line: 4, id: 7 }] }) }, { supportsConfigurationDoneRequest: true }),
    });
    expect(await h.service.startDebugging({ config: "App" })).toBe(true);
    const adapter = [...h.adapters.values()][0];
    expect(adapter.commands()).toEqual(["initialize", "launch", "setBreakpoints", "configurationDone"]);
    expect(adapter.requests("initialize")[0]).toMatchObject({ clientID: "vscode", clientName: "ZUVOFORGE", adapterID: "mock", pathFormat: "path", linesStartAt1: true, locale: "en" });
    expect(adapter.requests("launch")[0]).toEqual({ name: "App", type: "mock", request: "launch", program: "/work/proj/app.py" });
    expect(adapter.requests("setBreakpoints")[0]).toEqual({
      source: { path: "/work/proj/app.py", name: "app.py" }, breakpoints: [{ line: 3, condition: "x > 1" }, { line: 9 }], lines: [3, 9],
    });
    expect(debugStore.get().status["debug-1"]).toEqual({ b1: { verified: true, line: 4, dapId: 7 }, b2: { verified: false, message: "the debug adapter did not answer for it" } });
    expect(debugStore.get().sessions[0]).toMatchObject({ id: "debug-1", name: "App", state: "running" });
  });

  it("deactivating breakpoints sends empty lists for every file, activating sends them back", async () => {
    debugStore.update({ breakpoints: { ...INITIAL_DEBUG_STATE.breakpoints, source: [{ id: "a", path: "/p/a.py", line: 1, enabled: true }, { id: "b", path: "/p/b.py", line: 2, enabled: true }] } });
    const h = harness();
    await h.service.startDebugging({ config: "App" });
    const adapter = [...h.adapters.values()][0];
    const lines = () => adapter.requests("setBreakpoints").map((a) => `${(a.source as { path: string }).path}=${JSON.stringify(a.lines)}`);
    adapter.sent.length = 0;
    debugStore.update({ allDisabled: true });
    await h.service.resendBreakpoints("all");
    expect(lines()).toEqual(["/p/a.py=[]", "/p/b.py=[]"]);
    adapter.sent.length = 0;
    debugStore.update({ allDisabled: false, breakpoints: { ...debugStore.get().breakpoints, source: [{ id: "a", path: "/p/a.py", line: 1, enabled: true }] } });
    await h.service.resendBreakpoints("all");
    expect(lines()).toEqual(["/p/a.py=[1]", "/p/b.py=[]"]);
  });

  it("sends exception filters as chosen, else by their defaults, and again when the choice changes", async () => {
    const filters = [{ filter: "raised", label: "Raised", default: false }, { filter: "uncaught", label: "Uncaught", default: true }, { filter: "user", label: "User" }];
    debugStore.update({ breakpoints: { ...INITIAL_DEBUG_STATE.breakpoints, exceptions: { mock: { raised: true } } } });
    const h = harness({ adapter: () => launchingAdapter({}, { supportsConfigurationDoneRequest: true, exceptionBreakpointFilters: filters }) });
    await h.service.startDebugging({ config: "App" });
    const adapter = h.adapters.get("debug-1")!;
    expect(adapter.commands()).toEqual(["initialize", "launch", "setExceptionBreakpoints", "configurationDone"]);
    debugStore.update({ breakpoints: { ...debugStore.get().breakpoints, exceptions: { mock: { raised: true, uncaught: false } } } });
    await h.service.resendBreakpoints("exceptions");
    expect(adapter.requests("setExceptionBreakpoints")).toEqual([{ filters: ["raised", "uncaught"] }, { filters: ["raised"] }]);
  });

  it("starts every configuration of a compound; one failing leaves the other running", async () => {
    const h = harness({ adapter: (c) => (c.name === "Broken" ? new FakeAdapter({ initialize: () => ({}), launch: () => new Error("no program given") }) : launchingAdapter()) });
    expect(await h.service.startDebugging({ config: "Both" })).toBe(true);
    await settle();
    expect(h.started.map((c) => c.name).sort()).toEqual(["App", "Broken"]);
    expect(debugStore.get().sessions.map((s) => `${s.name}:${s.state}`)).toEqual(["App:running"]);
    expect(h.env.errors).toEqual(["Debugging could not start: no program given"]);
    expect(debugStore.get().console).toEqual([{ kind: "error", text: "no program given" }]);
  });

  it("ends at once on a second stop while the first still waits for the adapter", async () => {
    vi.useFakeTimers();
    try {
      const h = harness({ adapter: () => launchingAdapter({ terminate: () => "never", disconnect: () => "never" }, { supportsConfigurationDoneRequest: true, supportsTerminateRequest: true }) });
      const started = h.service.startDebugging({ config: "App" });
      await vi.advanceTimersByTimeAsync(0);
      expect(await started).toBe(true);
      const first = h.service.stopDebugging();
      await vi.advanceTimersByTimeAsync(100);
      expect(debugStore.get().sessions).toHaveLength(1);
      await h.service.stopDebugging();
      expect(debugStore.get().sessions).toHaveLength(0);
      expect(h.adapters.get("debug-1")!.closedByClient).toBe(true);
      await vi.advanceTimersByTimeAsync(0);
      await first;
      expect(h.adapters.get("debug-1")!.commands()).toEqual(["initialize", "launch", "configurationDone", "terminate"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("stops with terminate and disconnect, each bounded, then ends the session", async () => {
    vi.useFakeTimers();
    try {
      const h = harness({ adapter: () => launchingAdapter({ terminate: () => "never", disconnect: () => "never" }, { supportsConfigurationDoneRequest: true, supportsTerminateRequest: true }) });
      const started = h.service.startDebugging({ config: "App" });
      await vi.advanceTimersByTimeAsync(0);
      await started;
      void h.service.stopDebugging();
      await vi.advanceTimersByTimeAsync(2000);
      expect(h.adapters.get("debug-1")!.requests("disconnect")).toEqual([{ restart: false, terminateDebuggee: true }]);
      await vi.advanceTimersByTimeAsync(2000);
      expect(h.adapters.get("debug-1")!.closedByClient).toBe(true);
      expect(debugStore.get().sessions).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(1500);
      expect(debugStore.get().sessions).toHaveLength(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it("on a stop loads threads and frames, selects the first frame with a source, and steps", async () => {
    const h = harness({
      adapter: () => launchingAdapter({
        threads: () => ({ threads: [{ id: 1, name: "main" }, { id: 2, name: "worker" }] }),
        stackTrace: () => ({ stackFrames: [{ id: 10, name: "<native>", line: 0, column: 0 }, { id: 11, name: "run", line: 5, column: 1, source: { path: "/work/proj/app.py", name: "app.py" } }] }),
        evaluate: (a) => (a.expression === "boom" ? new Error("name 'boom' is not defined") : { result: `=${a.expression}@${a.frameId}` }),
      }),
    });
    await h.service.startDebugging({ config: "App" });
    const adapter = h.adapters.get("debug-1")!;
    adapter.event("stopped", { reason: "breakpoint", threadId: 2 });
    await settle();
    const s = debugStore.get().sessions[0];
    expect(s).toMatchObject({ state: "stopped", threadId: 2, frameId: 11 });
    expect(s.threads.map((t) => [t.name, t.stopped, t.reason, t.frames?.length ?? null])).toEqual([["main", false, undefined, null], ["worker", true, "breakpoint", 2]]);
    expect(h.stopped).toEqual(["debug-1"]);
    await h.service.evaluateInConsole("x + 1");
    await h.service.evaluateInConsole("boom");
    expect(debugStore.get().console).toEqual([
      { kind: "input", text: "> x + 1" }, { kind: "result", text: "=x + 1@11" }, { kind: "input", text: "> boom" }, { kind: "error", text: "name 'boom' is not defined" },
    ]);
    await h.service.session("debug-1")!.step("next");
    expect(adapter.requests("next")).toEqual([{ threadId: 2 }]);
    expect(debugStore.get().sessions[0].state).toBe("running");
    expect(debugStore.get().sessions[0].threads.every((t) => t.frames === null)).toBe(true);
  });

  it("serves runInTerminal and refuses requests it does not know", async () => {
    const h = harness();
    await h.service.startDebugging({ config: "App" });
    const adapter = h.adapters.get("debug-1")!;
    adapter.request("runInTerminal", { args: ["python3", "app.py"], cwd: "/work/proj" });
    adapter.request("somethingElse", {});
    await settle();
    const answers = adapter.sent.filter((m) => m.type === "response").sort((a, b) => Number(a.request_seq) - Number(b.request_seq));
    expect(answers.map((m) => [m.command, m.success, m.body ?? m.message])).toEqual([
      ["runInTerminal", true, { processId: 4242 }],
      ["somethingElse", false, 'ZUVOFORGE does not handle the request "somethingElse"'],
    ]);
  });

  it.each([
    ["an undefined input", "Ask", "s3cret", false, ['Debugging could not start: No input "nope" is defined in the inputs of tasks.json or launch.json.']],
    ["a cancelled input", "Ask", null, false, []],
    ["an unknown configuration", "Nope", null, false, ['There is no launch configuration "Nope".']],
  ])("%s", async (_name, config, answer, result, errors) => {
    const h = harness({ answer });
    expect(await h.service.startDebugging({ config })).toBe(result);
    expect(h.env.errors).toEqual(errors);
    expect(h.started).toEqual([]);
    expect(debugStore.get().sessions).toEqual([]);
  });

  it("keeps an unknown variable as written", async () => {
    const h = harness();
    expect(await h.service.startDebugging({ config: "Unknown" })).toBe(true);
    expect(h.started[0].keep).toBe("${notAVariable} proj");
  });

  it("says the host is needed when no adapter can start", async () => {
    const h = harness({ host: false });
    expect(await h.service.startDebugging({ config: "App" })).toBe(false);
    expect(h.env.errors).toEqual([NO_HOST_TEXT]);
  });

  it.each([
    ["a missing preLaunchTask asks and stops on Cancel", {}, ["build"], 0],
    ["a failed preLaunchTask asks and stops on Cancel", { build: { kind: "failed", error: "exit 2" } }, ["build"], 0],
    ["a cancelled preLaunchTask stops quietly", { build: { kind: "cancelled" } }, ["build"], 0],
    ["a preLaunchTask that ran starts, and postDebugTask runs at the end", { build: { kind: "ok" }, clean: { kind: "ok" } }, ["build", "clean"], 1],
  ] as [string, Record<string, PreTaskOutcome>, string[], number][])("%s", async (_name, tasks, ran, starts) => {
    const h = harness({ tasks });
    await h.service.startDebugging({ config: "WithTasks" });
    if (starts) {
      h.adapters.get("debug-1")!.end();
      await settle();
    }
    expect(h.env.tasks).toEqual(ran);
    expect(h.started).toHaveLength(starts);
  });

  it("ends the session with the adapter's exit and writes why", async () => {
    const h = harness();
    await h.service.startDebugging({ config: "App" });
    h.adapters.get("debug-1")!.end("spawn python3 ENOENT");
    expect(debugStore.get().sessions).toEqual([]);
    expect(debugStore.get().console.at(-1)).toEqual({ kind: "error", text: "The debug adapter failed: spawn python3 ENOENT" });
  });
});
