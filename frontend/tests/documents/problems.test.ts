import { beforeEach, describe, expect, it } from "vitest";
import { clearOwnerProblems, ownerProblems, problemCounts, problemsStore, setEditorMarkers, setOwnerProblems, type Problem } from "../../src/documents/problems";

const problem = (path: string, severity: Problem["severity"], line: number, source = "x"): Problem => ({ path, severity, message: `${severity} at ${line}`, line, column: 1, source });

describe("problems by owner", () => {
  beforeEach(() => {
    for (const owner of ["lsp:1", "task:build"]) clearOwnerProblems(owner);
    setEditorMarkers([], () => "");
  });

  it("merges owners with the editor's markers, errors first, and keeps files no editor has open", () => {
    setEditorMarkers([problem("/w/open.c", "warning", 3)], () => "typescript");
    setOwnerProblems("lsp:1", "/w/closed.c", [problem("ignored", "error", 9)]);
    setOwnerProblems("task:build", "/w/a.c", [problem("/w/a.c", "warning", 1), problem("/w/a.c", "error", 2)]);
    const listed = problemsStore.get().problems.map((p) => `${p.severity} ${p.path}:${p.line}`);
    expect(listed).toEqual(["error /w/a.c:2", "error /w/closed.c:9", "warning /w/a.c:1", "warning /w/open.c:3"]);
    expect(problemCounts()).toEqual({ errors: 2, warnings: 2 });
  });

  it("replaces a file's list, clears it with an empty one, and drops an owner whole", () => {
    setOwnerProblems("lsp:1", "/w/a.c", [problem("/w/a.c", "error", 1)]);
    setOwnerProblems("lsp:1", "/w/a.c", [problem("/w/a.c", "warning", 4)]);
    setOwnerProblems("lsp:1", "/w/b.c", [problem("/w/b.c", "error", 2)]);
    expect(problemCounts()).toEqual({ errors: 1, warnings: 1 });
    setOwnerProblems("lsp:1", "/w/b.c", []);
    expect([...ownerProblems("lsp:1").keys()]).toEqual(["/w/a.c"]);
    clearOwnerProblems("lsp:1");
    expect(problemsStore.get().problems).toEqual([]);
  });

  it("does not list an owner's editor markers twice, whichever comes first", () => {
    const marker = problem("/w/a.c", "error", 5);
    setEditorMarkers([marker, problem("/w/a.c", "warning", 6)], (p) => (p === marker ? "lsp:1" : "eslint"));
    expect(problemCounts()).toEqual({ errors: 1, warnings: 1 });
    setOwnerProblems("lsp:1", "/w/a.c", [problem("/w/a.c", "error", 5)]);
    expect(problemCounts()).toEqual({ errors: 1, warnings: 1 });
    clearOwnerProblems("lsp:1");
    expect(problemCounts()).toEqual({ errors: 1, warnings: 1 });
  });
});
