import { beforeEach, describe, expect, it, vi } from "vitest";

vi.setConfig({ testTimeout: 30_000 });

// A session pane's terminal against a scripted back end and an emulator stand-in that, like the real
// one, answers the queries it finds in what it draws and completes writes later.

const agents = vi.hoisted(() => ({ agentLaunch: vi.fn() }));
const worktrees = vi.hoisted(() => ({ worktreeRemove: vi.fn() }));
const backend = vi.hoisted(() => ({
  terminalSpawn: vi.fn(),
  terminalAttach: vi.fn(),
  terminalWrite: vi.fn(),
  terminalResize: vi.fn(),
  terminalDetach: vi.fn(),
  terminalKill: vi.fn(),
  terminalRemove: vi.fn(),
  terminalList: vi.fn(),
}));

vi.mock("../../src/ipc/api", () => ({
  api: {
    terminals: backend,
    agents,
    worktrees,
    chat: { agentChatList: async () => [] },
    core: { systemStats: async () => null },
  },
}));

(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

/** Bounded polling with room for a loaded machine. */
const until = (check: () => void) => vi.waitFor(check, { timeout: 15_000, interval: 5 });

class FakeTerm {
  cols = 100;
  rows = 30;
  private data: ((d: string) => void)[] = [];
  onData(f: (d: string) => void) {
    this.data.push(f);
  }
  private resizes: ((size: { cols: number; rows: number }) => void)[] = [];
  onResize(f: (size: { cols: number; rows: number }) => void) {
    this.resizes.push(f);
  }
  resize(cols: number, rows: number) {
    [this.cols, this.rows] = [cols, rows];
    for (const f of this.resizes) f({ cols, rows });
  }
  /** What the user types. */
  type(d: string) {
    for (const f of this.data) f(d);
  }
  /** Writes handed over and not yet completed. */
  parsing = 0;
  write(d: string, done: () => void) {
    // The emulator answers a cursor-position query while it parses, before the write completes.
    if (d.includes("\x1b[6n")) this.type("\x1b[7;3R");
    this.parsing += 1;
    setTimeout(() => {
      this.parsing -= 1;
      done();
    }, 0);
  }
  focus() {}
}

// The panes' params as the dock keeps them.
const saved = vi.hoisted(() => new Map<string, Record<string, unknown>>());
vi.mock("../../src/sessions/paneParams", async (original) => {
  const real = await original<typeof import("../../src/sessions/paneParams")>();
  return {
    ...real,
    readParams: (id: string, fallback: Record<string, unknown>) => ({ ...real.newSessionParams(), ...(saved.get(id) ?? fallback) }),
    updateParams: (id: string, patch: Record<string, unknown>) => void saved.set(id, { ...(saved.get(id) ?? {}), ...patch }),
    setPaneTitle: () => undefined,
  };
});

let term: FakeTerm;
/** The size in cells the pane's container fits, as the fit add-on proposes it (none: it is not laid out). */
let fitsIn: { cols: number; rows: number } | undefined;
vi.mock("../../src/components/emulator", () => ({
  createEmulator: async () => ({ term, fit: { fit() {}, proposeDimensions: () => fitsIn }, search: {}, setRenderer() {}, dispose() {} }),
}));

const { PaneTerminal, ALREADY_OPEN } = await import("../../src/terminal/paneTerminal");
const { mapSession } = await import("../../src/terminal/sessionPaneMap");
const { resetSessionsForTests, useSessions } = await import("../../src/sessions/useSessions");

const info = (id: number, running = true) => ({ id, title: "bash", kind: "shell", running, exitCode: null, startedMs: 1, hook: null, conversationId: null });
const written = () => backend.terminalWrite.mock.calls.map(([a]) => a.data).join("");
const pane = (params: Record<string, unknown>, id = `p${Math.random()}`) => {
  saved.set(id, { kind: "shell", launch: true, ...params });
  return new PaneTerminal(id, { kind: "shell", launch: true, ...params }, document.createElement("div"));
};

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => {
  vi.resetAllMocks();
  saved.clear();
  resetSessionsForTests();
  term = new FakeTerm();
  fitsIn = undefined;
  backend.terminalWrite.mockResolvedValue(null);
  backend.terminalResize.mockResolvedValue(null);
  backend.terminalDetach.mockResolvedValue(null);
  backend.terminalKill.mockResolvedValue(null);
  backend.terminalRemove.mockResolvedValue(null);
  backend.terminalList.mockResolvedValue([]);
  worktrees.worktreeRemove.mockResolvedValue({ id: "w1", branchDeleted: true, branchKept: null });
});

/** Opens a new shell pane whose start stays in flight until `started.resolve`. */
async function openWithStartInFlight() {
  const started = deferred<unknown>();
  backend.terminalSpawn.mockReturnValue(started.promise);
  const p = pane({});
  const opening = p.open();
  await until(() => expect(backend.terminalSpawn).toHaveBeenCalledTimes(1));
  return { p, opening, started };
}

describe("launching a shell", () => {
  it("starts the program at the size the pane fits, and sends a size after the start only when the pane was resized while it was in flight", async () => {
    for (const resizedInFlight of [false, true]) {
      backend.terminalResize.mockClear();
      term = new FakeTerm();
      fitsIn = { cols: 120, rows: 40 };
      const started = deferred<unknown>();
      backend.terminalSpawn.mockReset().mockReturnValue(started.promise);
      const container = document.createElement("div");
      Object.defineProperties(container, { clientWidth: { value: 800 }, clientHeight: { value: 600 } });
      const p = new PaneTerminal(`fit-${resizedInFlight}`, { kind: "shell", launch: true }, container);
      const opening = p.open();
      try {
        await until(() => expect(backend.terminalSpawn).toHaveBeenCalledTimes(1));
        // The pane was fitted before the start, which carries that size.
        expect(backend.terminalSpawn.mock.calls[0][0]).toMatchObject({ cols: 120, rows: 40 });
        if (resizedInFlight) term.resize(90, 20);
        started.resolve(info(resizedInFlight ? 81 : 80));
        await opening;
        await new Promise((r) => setTimeout(r, 20));
        expect(backend.terminalResize.mock.calls).toEqual(resizedInFlight ? [[{ id: 81, cols: 90, rows: 20 }]] : []);
      } finally {
        started.resolve(info(resizedInFlight ? 81 : 80));
        await opening;
        await p.release();
      }
    }
  });

  it("keys typed while the start is in flight reach the shell in order, then the later ones", async () => {
    const { p, opening, started } = await openWithStartInFlight();
    for (const key of "echo hi") term.type(key);
    expect(backend.terminalWrite).not.toHaveBeenCalled();
    started.resolve(info(4));
    await opening;
    term.type("\r");
    await until(() => expect(written()).toBe("echo hi\r"));
    expect(backend.terminalWrite.mock.calls.every(([a]) => a.id === 4)).toBe(true);
    expect(p.phase.get().phase).toEqual({ kind: "live" });
  });

  it("a second start asked for while one is in flight starts nothing", async () => {
    const { p, opening, started } = await openWithStartInFlight();
    await p.launch(false, false);
    started.resolve(info(9));
    await opening;
    expect(backend.terminalSpawn).toHaveBeenCalledTimes(1);
    expect(p.sessionId).toBe(9);
  });

  it("a restart waits for the old session's exit, and removes it only after the new one has started", async () => {
    const order: string[] = [];
    backend.terminalSpawn.mockResolvedValueOnce(info(1)).mockImplementationOnce(async () => {
      order.push("spawn 2");
      return info(2);
    });
    backend.terminalRemove.mockImplementation(async ({ id }) => void order.push(`remove ${id}`));
    const p = pane({});
    await p.open();
    const firstChannel = backend.terminalSpawn.mock.calls[0][1];
    p.relaunchAfterExit(false);
    expect(backend.terminalKill).toHaveBeenCalledWith({ id: 1 });
    expect(backend.terminalSpawn).toHaveBeenCalledTimes(1);
    firstChannel({ event: "exit", code: 137 });
    await until(() => expect(order).toEqual(["spawn 2", "remove 1"]));
    expect(p.sessionId).toBe(2);
    expect(p.phase.get().phase).toEqual({ kind: "live" });
  });
});

describe("letting the session go (a move to another view)", () => {
  it("kills a running session, waits until the list shows it stopped, then removes it and frees the pane", async () => {
    backend.terminalSpawn.mockResolvedValue(info(5));
    const p = pane({});
    await p.open();
    const order: string[] = [];
    let checks = 0;
    backend.terminalKill.mockImplementation(async () => void order.push("kill"));
    backend.terminalList.mockImplementation(async () => {
      // The session list is refreshed once the session is removed: only the checks before count.
      if (order.includes("remove 5")) return [];
      checks += 1;
      order.push(`list ${checks}`);
      return [info(5, checks < 3)];
    });
    backend.terminalRemove.mockImplementation(async ({ id }) => void order.push(`remove ${id}`));
    await p.release();
    expect(order).toEqual(["kill", "list 1", "list 2", "list 3", "remove 5"]);
    expect(p.sessionId).toBeNull();
    // The pane no longer holds the session: another pane may show it, and disposing detaches nothing.
    expect(mapSession(5, "other-pane")).toBe(true);
    p.dispose();
    expect(backend.terminalDetach).not.toHaveBeenCalled();
  });

  it("removes an exited session without killing it", async () => {
    backend.terminalSpawn.mockResolvedValue(info(7, false));
    const p = pane({});
    await p.open();
    await p.release();
    expect(backend.terminalKill).not.toHaveBeenCalled();
    expect(backend.terminalRemove).toHaveBeenCalledWith({ id: 7 });
  });
});

describe("attaching to a running session", () => {
  it("drops the emulator's answers to queries in the replay; answers after it reach the program", async () => {
    let channel: (e: unknown) => void = () => undefined;
    backend.terminalAttach.mockImplementation(async (_args, onEvent) => {
      channel = onEvent;
      onEvent({ event: "replay", data: "$ old output\x1b[6n" });
      return { meta: info(6), replay: "" };
    });
    const p = pane({ sessionId: 6, launch: false });
    await p.open();
    term.type("l");
    await until(() => expect(written()).toBe("l"));
    // Once the replay is drawn, a query in live output is answered as usual.
    await until(() => expect(term.parsing).toBe(0));
    channel({ event: "data", data: "\x1b[6n" });
    await until(() => expect(written()).toBe("l\x1b[7;3R"));
    expect(p.phase.get().phase).toEqual({ kind: "live" });
    expect(backend.terminalResize).toHaveBeenCalledWith({ id: 6, cols: 100, rows: 30 });
  });

  it("a session that ends while the attach is answered shows as exited", async () => {
    backend.terminalAttach.mockImplementation(async (_args, onEvent) => {
      onEvent({ event: "exit", code: 3 });
      return { meta: info(8), replay: "" };
    });
    const p = pane({ sessionId: 8, launch: false });
    await p.open();
    expect(p.phase.get().phase).toEqual({ kind: "exited", code: 3 });
    expect(useSessions.find(8)).toMatchObject({ running: false, exitCode: 3 });
  });

  it.each([
    ["already shown in another pane", 31, (id: number) => mapSession(id, "other-pane"), { kind: "error", message: ALREADY_OPEN }, 0],
    ["gone from the back end", 32, () => backend.terminalAttach.mockRejectedValue({ kind: "Terminal", message: "no terminal session" }), { kind: "disconnected" }, 1],
    ["failing otherwise", 33, () => backend.terminalAttach.mockRejectedValue({ kind: "Internal", message: "bridge down" }), { kind: "error", message: "bridge down" }, 1],
  ])("a session %s", async (_name, id, arrange, phase, attaches) => {
    arrange(id);
    const p = pane({ sessionId: id, launch: false });
    await p.open();
    expect(p.phase.get().phase).toEqual(phase);
    expect(backend.terminalAttach).toHaveBeenCalledTimes(attaches);
});
});

describe("a restored pane and the ids of a new run", () => {
  const started = (id: number, startedMs: number) => ({ ...info(id), startedMs });

  it("remembers when its session started", async () => {
    backend.terminalSpawn.mockResolvedValue(started(3, 1700));
    const p = pane({});
    await p.open();
    expect(saved.get(p.paneId)).toMatchObject({ sessionId: 3, sessionStartedMs: 1700, launch: false });
  });

  it.each([
    // name, id, sessions the program runs now, attaches, phase, whether the pane keeps the id
    ["attaches to its own session", 41, [started(41, 1700)], 1, "live", true],
    ["leaves another run's session with its id alone and forgets the id", 42, [started(42, 9999)], 0, "disconnected", false],
    ["forgets the id when no session has it", 43, [], 0, "disconnected", false],
  ])("%s", async (_name, id, running, attaches, phase, keeps) => {
    backend.terminalList.mockResolvedValue(running);
    backend.terminalAttach.mockResolvedValue({ meta: started(id, 1700), replay: "" });
    const p = pane({ sessionId: id, sessionStartedMs: 1700, launch: false });
    await p.open();
    expect(backend.terminalAttach).toHaveBeenCalledTimes(attaches);
    expect(p.phase.get().phase.kind).toBe(phase);
    expect(saved.get(p.paneId)!.sessionId ?? null).toBe(keeps ? id : null);
    // The session that now has the id stays free for the pane that shows it.
    expect(mapSession(id, "its-own-pane")).toBe(!keeps);
  });

  it("forgets the id of a session the back end no longer has", async () => {
    backend.terminalAttach.mockRejectedValue({ kind: "Terminal", message: "no terminal session" });
    const p = pane({ sessionId: 12, launch: false });
    await p.open();
    expect(p.phase.get().phase).toEqual({ kind: "disconnected" });
    expect(saved.get(p.paneId)!.sessionId).toBeNull();
  });
});

describe("an agent started in a worktree the launcher made", () => {
  const agentPane = (resume = false) =>
    pane({ kind: "agent", agentId: "claude", cwd: "/data/worktrees/repo-1/w1", worktreeId: "w1", resume, conversationId: resume ? "c1" : null });

  it.each([
    ["a failed start removes it, forced, once", new Error("no such agent"), false, [[{ id: "w1", force: true }]]],
    ["a start that worked keeps it", null, false, []],
    // A chat pane moved to its terminal resumes its conversation: the worktree may hold its work.
    ["a failed resume keeps it", new Error("no such agent"), true, []],
  ])("%s", async (_name, failure, resume, removals) => {
    if (failure) agents.agentLaunch.mockRejectedValue(failure);
    else agents.agentLaunch.mockResolvedValue({ ...info(7), kind: "agent", agentId: "claude" });
    const p = agentPane(resume);
    await p.open();
    await until(() => expect(agents.agentLaunch).toHaveBeenCalledTimes(1));
    await until(() => expect(p.phase.get().phase.kind).toBe(failure ? "error" : "live"));
    if (failure) {
      await p.launch(false, false);
      expect(agents.agentLaunch).toHaveBeenCalledTimes(2);
    }
    expect(worktrees.worktreeRemove.mock.calls).toEqual(removals);
  });
});
