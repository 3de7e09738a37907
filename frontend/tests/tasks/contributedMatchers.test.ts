// @vitest-environment node
import { describe, expect, it, vi } from "vitest";

// Problem matchers and patterns from the enabled extensions' manifests, named by tasks as "$name".

vi.mock("../../src/exthost/install", () => ({ addHostService: vi.fn() }));

import { connectTasksToHost } from "../../src/workbench/taskHost";
import { vsixStore } from "../../src/services/extensions/vsixStore";
import { extensionsStore } from "../../src/settings/prefs";
import { contributedMatchers } from "../../src/tasks/contributedMatchers";
import { resolveMatcher } from "../../src/tasks/matchers";
import { ProblemScanner, type FoundProblem } from "../../src/tasks/problemScanner";

const extension = (id: string, contributes: unknown) => ({
  id, version: "1.0.0", displayName: id, description: "", publisher: "p", dir: `/ext/${id}`, installedMs: 1, icon: null, manifest: { name: id, contributes },
});

const LINTER = extension("p.linter", {
  problemPatterns: [
    { name: "lint-line", regexp: "^LINT (\\S+):(\\d+) (.*)$", file: 1, line: 2, message: 3 },
    { name: "lint-block", patterns: [{ regexp: "^FILE (\\S+)$", file: 1 }, { regexp: "^  (\\d+): (.*)$", line: 1, message: 2, loop: true }] },
  ],
  problemMatchers: [
    { name: "lint", owner: "lint", source: "lint", fileLocation: "absolute", pattern: "$lint-line" },
    { name: "lint-blocks", owner: "lint", fileLocation: "absolute", severity: "warning", pattern: "$lint-block" },
    { name: "lint-gcc", base: "$gcc", source: "lint-gcc" },
  ],
});

/** What a task naming `ref` finds in `output` with the matchers the workbench holds now. */
function problemsOf(ref: string, output: string): [string, number, string, string][] | string {
  const r = resolveMatcher(ref, contributedMatchers());
  if ("fault" in r) return r.fault;
  const found: FoundProblem[] = [];
  const scanner = new ProblemScanner([{ ...r.matcher, fileLocation: { ...r.matcher.fileLocation, base: "/ws" } }], { problem: (p) => found.push(p), began: () => {}, ended: () => {} });
  for (const line of output.split("\n")) scanner.feed(line);
  return found.map((p) => [p.path, p.line, p.severity, p.message]);
}

describe("contributed problem matchers", () => {
  it("gives a task naming an enabled extension's matcher its problems, and drops them when it is disabled", () => {
    connectTasksToHost();
    vsixStore.set((s) => ({ ...s, installed: [LINTER as never], loaded: true }));
    expect(problemsOf("$lint", "LINT /ws/a.ts:4 no semicolon\nother")).toEqual([["/ws/a.ts", 4, "error", "no semicolon"]]);
    expect(problemsOf("$lint-blocks", "FILE /ws/b.ts\n  1: first\n  7: second\nend")).toEqual([
      ["/ws/b.ts", 1, "warning", "first"], ["/ws/b.ts", 7, "warning", "second"],
    ]);
    expect(problemsOf("$lint-gcc", "src/c.c:3:10: error: bad")).toEqual([["/ws/src/c.c", 3, "error", "bad"]]);

    extensionsStore.set((s) => ({ ...s, disabled: ["ext:p.linter"] }));
    expect(problemsOf("$lint", "LINT /ws/a.ts:4 no semicolon")).toMatch(/is not known/);
    expect(problemsOf("$gcc", "src/c.c:3:10: error: bad")).toEqual([["/ws/src/c.c", 3, "error", "bad"]]);

    extensionsStore.set((s) => ({ ...s, disabled: [] }));
    expect(problemsOf("$lint", "LINT /ws/a.ts:4 x")).toEqual([["/ws/a.ts", 4, "error", "x"]]);
  });

  it("keeps the first extension's matcher of a name and skips entries without a name", () => {
    const other = extension("q.other", { problemMatchers: [{ name: "lint", owner: "other", fileLocation: "absolute", pattern: { regexp: "^OTHER (\\S+):(\\d+) (.*)$", file: 1, line: 2, message: 3 } }, { owner: "nameless" }] });
    vsixStore.set((s) => ({ ...s, installed: [LINTER as never, other as never], loaded: true }));
    expect(problemsOf("$lint", "LINT /ws/a.ts:4 x\nOTHER /ws/a.ts:5 y")).toEqual([["/ws/a.ts", 4, "error", "x"]]);
    expect(contributedMatchers().matchers.size).toBe(3);
  });
});
