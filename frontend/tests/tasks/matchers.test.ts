// @vitest-environment node
import { describe, expect, it } from "vitest";
import { BUILTIN_MATCHERS, BUILTIN_PATTERNS, type MatcherDef } from "../../src/tasks/builtinMatchers";
import { matcherWarning, resolveMatcher, type MatcherCatalog, type ResolvedMatcher } from "../../src/tasks/matchers";
import { ProblemScanner, problemPath, type FoundProblem } from "../../src/tasks/problemScanner";

function resolved(ref: unknown, catalog?: MatcherCatalog): ResolvedMatcher {
  const r = resolveMatcher(ref, catalog);
  if (!("matcher" in r)) throw new Error(r.fault);
  return { ...r.matcher, fileLocation: { ...r.matcher.fileLocation, base: r.matcher.fileLocation.base.replace("${workspaceFolder}", "/ws") } };
}

function scan(ref: unknown, output: string, catalog?: MatcherCatalog): { problems: FoundProblem[]; events: string[] } {
  const problems: FoundProblem[] = [];
  const events: string[] = [];
  const scanner = new ProblemScanner([resolved(ref, catalog)], {
    problem: (p) => problems.push(p),
    began: () => events.push("begin"),
    ended: () => events.push("end"),
  });
  for (const line of output.split("\n")) scanner.feed(line);
  return { problems, events };
}

const brief = (p: FoundProblem) => [p.path, p.line, p.column, p.severity, p.message, p.code ?? null, p.source];

// Output as each tool prints it (gcc 12 and tsc 5 recorded here; the others as their manuals show).
const RECORDED: [string, string, unknown[][]][] = [
  ["$gcc", [
    "broken.c: In function ‘main’:",
    "broken.c:2:11: warning: initialization of ‘int’ from ‘char *’ makes integer from pointer without a cast [-Wint-conversion]",
    "    2 |   int x = \"a\";",
    "      |           ^~~",
    "src/broken.c:3:10: error: ‘y’ undeclared (first use in this function)",
    "/abs/lib.h:7:: fatal error: gone.h: No such file or directory",
    "broken.c:3:10: note: each undeclared identifier is reported only once for each function it appears in",
  ].join("\n"), [
    ["/ws/broken.c", 2, 11, "warning", "initialization of ‘int’ from ‘char *’ makes integer from pointer without a cast [-Wint-conversion]", null, "gcc"],
    ["/ws/src/broken.c", 3, 10, "error", "‘y’ undeclared (first use in this function)", null, "gcc"],
    ["/abs/lib.h", 7, 1, "error", "gone.h: No such file or directory", null, "gcc"],
  ]],
  ["$tsc", [
    "t.ts(1,7): error TS2322: Type 'string' is not assignable to type 'number'.",
    "src/b.ts:2:9 - warning TS2304: Cannot find name 'x'.",
    "Found 2 errors.",
  ].join("\n"), [
    ["/ws/t.ts", 1, 7, "error", "Type 'string' is not assignable to type 'number'.", "2322", "ts"],
    ["/ws/src/b.ts", 2, 9, "warning", "Cannot find name 'x'.", "2304", "ts"],
  ]],
  ["$msCompile", "  3>C:/src/a.cpp(12,5): fatal error C1083: Cannot open include file\n/src/b.cs(4): warning CS0168: unused", [
    ["/ws/C:/src/a.cpp", 12, 5, "error", "Cannot open include file", "C1083", "msCompile"],
    ["/src/b.cs", 4, 1, "warning", "unused", "CS0168", "msCompile"],
  ]],
  ["gulp-tsc", "src/a.ts(3,4): 2304 Cannot find name 'q'.", [["/ws/src/a.ts", 3, 4, "error", "Cannot find name 'q'.", "2304", "ts"]]],
  ["$lessCompile", "  Unrecognised input in file /ws/s.less line no. 8", [["/ws/s.less", 8, 1, "error", "Unrecognised input", null, "less"]]],
  ["$jshint", "/ws/a.js: line 4, col 9, Missing semicolon. (W033)", [["/ws/a.js", 4, 9, "warning", "Missing semicolon.", "033", "jshint"]]],
  ["$jshint-stylish", [
    "/ws/a.js",
    "  line 1  col 5  Missing semicolon. (W033)",
    "  line 2  col 1  'x' is not defined. (E001)",
    "/ws/b.js",
    "  line 9  col 2  Bad escape.",
    "",
    "3 problems",
  ].join("\n"), [
    ["/ws/a.js", 1, 5, "warning", "Missing semicolon.", "033", "jshint"],
    ["/ws/a.js", 2, 1, "error", "'x' is not defined.", "001", "jshint"],
    ["/ws/b.js", 9, 2, "error", "Bad escape.", null, "jshint"],
  ]],
  ["$eslint-compact", "/ws/a.js: line 3, col 1, Error - Unexpected console statement. (no-console)", [["/ws/a.js", 3, 1, "error", "Unexpected console statement.", "no-console", "eslint"]]],
  ["$eslint-stylish", [
    "/ws/src/a.js",
    "  1:10  error    'f' is defined but never used  no-unused-vars",
    "  2:1   warning  Unexpected console statement   no-console",
    "",
    "./lib/b.js",
    "  5:3  error  Missing semicolon  semi",
    "",
    "✖ 3 problems (2 errors, 1 warning)",
  ].join("\n"), [
    ["/ws/src/a.js", 1, 10, "error", "'f' is defined but never used", "no-unused-vars", "eslint"],
    ["/ws/src/a.js", 2, 1, "warning", "Unexpected console statement", "no-console", "eslint"],
    ["/ws/lib/b.js", 5, 3, "error", "Missing semicolon", "semi", "eslint"],
  ]],
  ["$go", "# example.com/m\n./main.go:7:2: undefined: fmt.Printn\npkg/x.go:3: syntax error: unexpected newline", [
    ["/ws/main.go", 7, 2, "error", "undefined: fmt.Printn", null, "go"],
    ["/ws/pkg/x.go", 3, 1, "error", "syntax error: unexpected newline", null, "go"],
  ]],
  ["$rustc", [
    "error[E0425]: cannot find value `y` in this scope",
    " --> src/main.rs:3:5",
    "warning: unused variable: `x`",
    "  --> /abs/src/lib.rs:2:9",
    "error: aborting due to previous error",
  ].join("\n"), [
    ["/ws/src/main.rs", 3, 5, "error", "cannot find value `y` in this scope", "E0425", "rustc"],
    ["/abs/src/lib.rs", 2, 9, "warning", "unused variable: `x`", null, "rustc"],
  ]],
];

describe("built-in matchers over recorded output", () => {
  it.each(RECORDED)("%s", (name, output, expected) => {
    expect(scan(name, output).problems.map(brief)).toEqual(expected);
  });

  it("has a matcher for every built-in pattern", () => {
    expect(Object.keys(BUILTIN_PATTERNS)).toHaveLength(11);
    for (const name of Object.keys(BUILTIN_MATCHERS)) expect(resolveMatcher(name), name).toHaveProperty("matcher");
  });
});

describe("tsc in watch mode", () => {
  it("is busy from the start, begins and ends its cycles on the compiler's watch lines", () => {
    const m = resolved("$tsc-watch");
    expect(m.background?.activeBegin).toBe(true);
    const { problems, events } = scan("$tsc-watch", [
      "10:04:05 AM - Starting compilation in watch mode...",
      "a.ts(1,7): error TS2322: Type 'string' is not assignable to type 'number'.",
      "10:04:07 AM - Found 1 error. Watching for file changes.",
      "[10:05:00 AM] File change detected. Starting incremental compilation...",
      "[10:05:01 AM] Found 0 errors. Watching for file changes.",
      "message TS6032: File change detected. Starting incremental compilation...",
      "message TS6042: Compilation complete. Watching for file changes.",
      "Found 1 error in a.ts:1",
    ].join("\n"));
    expect(events).toEqual(["begin", "end", "begin", "end", "begin", "end"]);
    expect(problems.map(brief)).toEqual([["/ws/a.ts", 1, 7, "error", "Type 'string' is not assignable to type 'number'.", "2322", "ts"]]);
  });
});

describe("matcher resolution", () => {
  const chain = (levels: number): MatcherCatalog => {
    const matchers = new Map<string, MatcherDef>();
    for (let i = 1; i <= levels; i++) matchers.set(`m${i}`, i === levels ? { base: "$gcc", owner: `o${i}` } : { base: `$m${i + 1}` });
    return { matchers, patterns: new Map() };
  };

  it("follows a base chain of five levels and refuses a sixth", () => {
    expect(resolved("$m1", chain(5))).toMatchObject({ owner: "o5", source: "gcc", fileLocation: { kind: "autoDetect" } });
    expect(resolveMatcher("$m1", chain(6))).toEqual({ fault: "the problem matcher $m1 is based on more than 5 levels of other matchers" });
  });

  it("lays the definition's own fields over its base", () => {
    const m = resolved({ base: "$tsc", owner: "mine", fileLocation: ["absolute"], severity: "warning" });
    expect(m).toMatchObject({ owner: "mine", source: "ts", severity: "warning", fileLocation: { kind: "absolute", base: "/ws" } });
  });

  it("looks contributed matchers and patterns up before the built-in ones", () => {
    const catalog: MatcherCatalog = {
      matchers: new Map([["gcc", { owner: "contributed", pattern: "$lint" }]]),
      patterns: new Map([["lint", { regexp: "^LINT (\\S+) (\\d+) (.*)$", file: 1, line: 2, message: 3 }]]),
    };
    expect(scan("gcc", "LINT x.c 4 bad", catalog).problems.map(brief)).toEqual([["/ws/x.c", 4, 1, "error", "bad", null, "contributed"]]);
  });

  it.each([
    ["an unknown name", "$nothing", "the problem matcher $nothing is not known"],
    ["an inline matcher on an unknown base", { base: "$gone", pattern: { regexp: "x" } }, `the problem matcher ${JSON.stringify({ base: "$gone", pattern: { regexp: "x" } }).slice(0, 60)} is not known`],
    ["an unknown pattern", { pattern: "$nothing" }, 'the problem matcher {"pattern":"$nothing"} uses the pattern $nothing, which is not known'],
    ["a broken expression", { pattern: { regexp: "(" } }, 'the problem matcher {"pattern":{"regexp":"("}} has a pattern that is not a valid regular expression'],
    ["a base cycle", "$loop", "the problem matcher $loop is based on more than 5 levels of other matchers"],
  ])("%s gives its fault", (_name, ref, fault) => {
    const catalog: MatcherCatalog = { matchers: new Map([["loop", { base: "$loop" }]]), patterns: new Map() };
    expect(resolveMatcher(ref, catalog)).toEqual({ fault });
  });

  it("words the warning of a matcher it cannot use", () => {
    expect(matcherWarning("build", "the problem matcher $x is not known")).toBe('Task "build": the problem matcher $x is not known; its output is not scanned for it.');
  });
});

describe("inline patterns", () => {
  it("reads location groups, file kinds, default fields and clamps lines below 1", () => {
    const cases: [unknown, string, unknown[][]][] = [
      [{ pattern: { regexp: "^(.*)\\((.*)\\): (.*)$", file: 1, location: 2, message: 3 } }, "a.c(3,4,5,6): m\nb.c(0): n", [["/ws/a.c", 3, 4, "error", "m", null, "external"], ["/ws/b.c", 1, 1, "error", "n", null, "external"]]],
      [{ pattern: { regexp: "^(\\S+):(\\d+):(\\d+): (.*)$" } }, "x.py:7:2: oops", [["/ws/x.py", 7, 2, "error", "oops", null, "external"]]],
      [{ pattern: { regexp: "^FILE (\\S+) (.*)$", kind: "file", file: 1, message: 2 } }, "FILE lib/a.txt stale", [["/ws/lib/a.txt", 1, 1, "error", "stale", null, "external"]]],
      [{ severity: "info", pattern: { regexp: "^(\\S+) (\\w+): (.*)$", file: 1, severity: 2, message: 3 } }, "a hint: h\nb W: w\nc other: x", [["/ws/a", 1, 1, "hint", "h", null, "external"], ["/ws/b", 1, 1, "warning", "w", null, "external"], ["/ws/c", 1, 1, "info", "x", null, "external"]]],
    ];
    for (const [def, output, expected] of cases) expect(scan(def, output).problems.map(brief)).toEqual(expected);
  });

  it("restarts a multi-line match when a line does not continue it", () => {
    const def = { pattern: [{ regexp: "^FILE (\\S+)$", file: 1 }, { regexp: "^LINE (\\d+)$", line: 1 }, { regexp: "^MSG (.*)$", message: 1 }] };
    const out = ["FILE a", "LINE 2", "junk", "FILE b", "LINE 3", "MSG second", "MSG not looping"].join("\n");
    expect(scan(def, out).problems.map(brief)).toEqual([["/ws/b", 3, 1, "error", "second", null, "external"]]);
  });
});

describe("problem file names", () => {
  it.each<[string, "absolute" | "relative" | "autoDetect" | "search", string]>([
    ["/x/a.c", "absolute", "/x/a.c"],
    ["a.c", "absolute", "/ws/a.c"],
    ["/x/a.c", "relative", "/ws/x/a.c"],
    ["./src/A.c", "relative", "/ws/src/A.c"],
    ["/x/a.c", "autoDetect", "/x/a.c"],
    ["sub/dir/a.c", "search", "/ws/sub/dir/a.c"],
    ["back\\slash.c", "autoDetect", "/ws/back\\slash.c"],
  ])("%s (%s) is %s", (name, kind, path) => {
    expect(problemPath(name, { kind, base: "/ws/" })).toBe(path);
  });
});
