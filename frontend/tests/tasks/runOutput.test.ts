import { afterEach, describe, expect, it, vi } from "vitest";
import { LineSplitter, cleanLine, readableLine } from "../../src/base/outputLines";
import { PUBLISH_DELAY_MS, RunProblems } from "../../src/tasks/runProblems";
import { KEPT_ENDED_RUNS, addRun, liveRun, replacedRuns, tasksStore, updateRun, type TaskRun } from "../../src/tasks/runsStore";
import { DEFAULT_PRESENTATION, type PanelKind } from "../../src/services/tasks/task";
import type { Problem } from "../../src/documents/problems";

describe("task output lines", () => {
  const readLines = (chunks: string[]): string[] => {
    const lines: string[] = [];
    const s = new LineSplitter((raw) => lines.push(readableLine(raw)));
    for (const chunk of chunks) s.push(chunk);
    s.end();
    return lines;
  };

  it("splits raw lines at line feeds across chunks, without the carriage return of CRLF, and keeps the unfinished last line for the end", () => {
    const lines: string[] = [];
    const s = new LineSplitter((l) => lines.push(l));
    s.push("a.c:1:1: err");
    s.push("or: x\r\nsecond\n\x1b[1mbold\x1b[m\r\n50%\r");
    s.push("\r\ntail\r");
    expect(lines).toEqual(["a.c:1:1: error: x", "second", "\x1b[1mbold\x1b[m", "50%\r"]);
    s.end();
    expect(lines).toEqual(["a.c:1:1: error: x", "second", "\x1b[1mbold\x1b[m", "50%\r", "tail\r"]);
  });

  it("reads a line whose escape or overwrite began in an earlier chunk as cleaned", () => {
    expect(readLines(["clean\nhalf \x1b[3", "1mred\nplain\n", "50%\r", "100%\nlast\r", "\n"])).toEqual(["clean", "half red", "plain", "100%", "last"]);
    expect(readLines(["a\r\nb 50%\rb 100%\r\nc\r\n", "d\x07e\r\nf\x7f\r\n"])).toEqual(["a", "b 100%", "c", "de", "f"]);
  });

  // Every line must read as if it had been cleaned, wherever the chunks were cut: a line read
  // without cleaning is only right when cleaning would not change it.
  it("reads the cleaned lines however the output is cut into chunks", () => {
    const output = [
      "ok 1\r\n", "bell\x07 in\r\n", "ok 2\r\n", "esc\x1b[1m 2\x1b[m\r\n", "ok 3\n",
      "50%\r100%\r\n", "twice\r\r\n", "del\x7f\n", "\r\n", "nul\x00\r\n", "tail \x1b]0;t\x07end",
    ].join("");
    // A line's own carriage return before its line feed goes first; the last line has no line feed.
    const rawLines = output.split("\n");
    const expected = rawLines.map((l, i) => cleanLine(i < rawLines.length - 1 && l.endsWith("\r") ? l.slice(0, -1) : l));
    expect(readLines([output])).toEqual(expected);
    for (let i = 1; i < output.length; i++) {
      for (let j = i; j < output.length; j++) {
        const cut = [output.slice(0, i), output.slice(i, j), output.slice(j)];
        const got = readLines(cut);
        if (JSON.stringify(got) !== JSON.stringify(expected)) expect({ cut, got }).toEqual({ cut, got: expected });
      }
    }
  });

  it.each([
    ["\x1b[01m\x1b[Kmain.c:3:10:\x1b[m\x1b[K \x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K bad", "main.c:3:10: error: bad"],
    ["progress 10%\rprogress 100%\r", "progress 100%"],
    ["\x1b]0;title\x07text\x00\x08", "text"],
    ["tab\tkept", "tab\tkept"],
    ["ends in a lone CR\r", "ends in a lone CR"],
    ["del\x7f", "del"],
    ["vertical tab\x0b, form feed\x0c, unit separator\x1f", "vertical tab, form feed, unit separator"],
    ["curly ‘quotes’ and é", "curly ‘quotes’ and é"],
  ])("cleans %j", (raw, clean) => {
    expect(cleanLine(raw)).toBe(clean);
    expect(readableLine(raw)).toBe(clean);
  });
});

describe("a run's problems", () => {
  afterEach(() => vi.useRealTimers());

  it("publishes per file without repeats 150 ms after the last burst, and empties cleared files", () => {
    vi.useFakeTimers();
    const published: [string, string, Problem[]][] = [];
    const counts: number[] = [];
    const problems = new RunProblems("task:workspace:build", { set: (o, p, l) => published.push([o, p, l]) }, (n) => counts.push(n));
    const found = { path: "/ws/a.c", line: 3, column: 1, severity: "error" as const, message: "bad", source: "gcc" };
    problems.add(found);
    problems.add({ ...found });
    problems.add({ ...found, path: "/ws/b.c", severity: "hint" });
    vi.advanceTimersByTime(PUBLISH_DELAY_MS - 1);
    expect(published).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(published.map(([o, p, l]) => [o, p, l.map((x) => x.severity)])).toEqual([
      ["task:workspace:build", "/ws/a.c", ["error"]], ["task:workspace:build", "/ws/b.c", ["other"]],
    ]);
    expect(counts).toEqual([2]);
    published.length = 0;
    problems.clear();
    problems.add({ ...found, message: "new" });
    problems.add(found);
    vi.advanceTimersByTime(PUBLISH_DELAY_MS);
    expect(published.map(([, p, l]) => [p, l.map((x) => x.message)])).toEqual([["/ws/b.c", []], ["/ws/a.c", ["new", "bad"]]]);
  });
});

describe("the runs store", () => {
  const run = (n: number, ended: boolean): TaskRun => ({
    id: `r${n}`, key: `k${n}`, label: `t${n}`, sessionId: n, sessionStartedMs: n, ptyId: null, paneId: null, startedMs: n, endedMs: ended ? n : null,
    exitCode: null, isBackground: false, panel: "shared", busy: false, problems: 0,
  });

  it("keeps every running run and the newest ended ones", () => {
    tasksStore.set({ runs: [] });
    addRun(run(0, false));
    for (let n = 1; n <= KEPT_ENDED_RUNS + 5; n++) addRun(run(n, true));
    const ids = tasksStore.get().runs.map((r) => r.id);
    expect(ids).toHaveLength(KEPT_ENDED_RUNS + 1);
    expect(ids).toContain("r0");
    expect(ids).not.toContain("r5");
    expect(ids).toContain("r6");
    expect(liveRun("k0")?.id).toBe("r0");
    updateRun("r0", { endedMs: 100, exitCode: 0 });
    expect(liveRun("k0")).toBeUndefined();
    expect(tasksStore.get().runs).toHaveLength(KEPT_ENDED_RUNS);
  });
});

describe("terminal reuse", () => {
  const run = (id: string, key: string, panel: PanelKind, ended: boolean, paneId: string | null = `pane-${id}`): TaskRun => ({
    id, key, label: key, sessionId: 1, sessionStartedMs: 1, ptyId: null, paneId, startedMs: 0, endedMs: ended ? 1 : null,
    exitCode: 0, isBackground: false, panel, busy: false, problems: 0,
  });
  const runs = [
    run("1", "a", "shared", true), run("2", "b", "shared", true), run("3", "b", "shared", false),
    run("4", "a", "dedicated", true), run("5", "b", "dedicated", true), run("6", "a", "new", true), run("7", "a", "shared", true, null),
  ];
  it.each<[PanelKind, string[]]>([
    ["shared", ["1", "2"]],
    ["dedicated", ["1", "4", "6"]],
    ["new", []],
  ])("a %s task replaces the terminals of %j", (panel, ids) => {
    expect(replacedRuns(runs, { key: "a", presentation: { ...DEFAULT_PRESENTATION, panel } }).map((r) => r.id)).toEqual(ids);
  });
});
