// @vitest-environment node
import { describe, expect, it } from "vitest";
import { LineSplitter, cleanLine } from "../../src/base/outputLines";
import { BUILTIN_PATTERNS } from "../../src/tasks/builtinMatchers";
import { resolveMatcher, type ResolvedMatcher } from "../../src/tasks/matchers";
import { ProblemScanner } from "../../src/tasks/problemScanner";
import { requiredChars } from "../../src/tasks/requiredChars";

function resolved(ref: unknown): ResolvedMatcher {
  const r = resolveMatcher(ref);
  if (!("matcher" in r)) throw new Error(r.fault);
  return { ...r.matcher, fileLocation: { ...r.matcher.fileLocation, base: "/ws" } };
}

/** What the scanner reports, as one list of problems and boundary events in order. */
function scanned(matchers: ResolvedMatcher[], feedAll: (scanner: ProblemScanner) => void): string[] {
  const told: string[] = [];
  const scanner = new ProblemScanner(matchers, {
    problem: (p) => told.push(JSON.stringify(p)),
    began: () => told.push("began"),
    ended: () => told.push("ended"),
  });
  feedAll(scanner);
  return told;
}

/** The terminal's path: chunks, raw lines, lines passed over and cleaned inside the scanner. */
function byChunks(matchers: ResolvedMatcher[], chunks: string[]): string[] {
  return scanned(matchers, (scanner) => {
    const lines = new LineSplitter((raw) => scanner.feed(raw));
    for (const chunk of chunks) lines.push(chunk);
    lines.end();
  });
}

/** Every line cleaned first and every expression run on it: no character is looked for first. */
function lineByLine(matchers: ResolvedMatcher[], output: string): string[] {
  const plain = matchers.map((m) => ({ ...m, patterns: m.patterns.map((p) => ({ ...p, needs: "" })) }));
  const raw = output.split("\n");
  return scanned(plain, (scanner) => {
    raw.forEach((l, i) => {
      if (i < raw.length - 1 || l !== "") scanner.feed(cleanLine(i < raw.length - 1 && l.endsWith("\r") ? l.slice(0, -1) : l));
    });
  });
}

// Outputs where passing lines over could go wrong: colours around the characters a pattern needs, a
// needed character only inside an escape, overwritten lines, CRLF, and multi-line matches whose middle
// lines lack what the first line needs.
const OUTPUTS: [string, unknown[], string][] = [
  ["gcc in colour over CRLF", ["$gcc"], [
    "\x1b[01m\x1b[Kfaults.c:\x1b[m\x1b[K In function ‘\x1b[01m\x1b[Kf0\x1b[m\x1b[K’:",
    "\x1b[01m\x1b[Kfaults.c:1:25:\x1b[m\x1b[K \x1b[01;35m\x1b[Kwarning: \x1b[m\x1b[Kinitialization of ‘int’",
    "    1 | int f0(void) { int x0 = \x1b[01;35m\x1b[K\"s\"\x1b[m\x1b[K; return y0; }",
    "\x1b]0;a.c:9:9: error: only in a title\x07 plain",
    "building 10%\rsrc/b.c:2:3: error: after an overwrite",
    "src/c.c:4:5:\x7f error: with a delete",
    "src/d.c:6:7: fatal error: last line without a line feed",
  ].join("\r\n")],
  ["gcc and tsc side by side", ["$gcc", "$tsc"], "a.c:1:2: error: x\nb.ts(3,4): error TS1005: ';' expected.\nnothing here\nc.c:5:6: warning: y\n"],
  ["tsc in watch mode", ["$tsc-watch"], [
    "\x1b[2J10:04:05 AM - Starting compilation in watch mode...",
    "a.ts(1,7): error TS2322: Type 'string' is not assignable to type 'number'.",
    "10:04:07 AM - Found 1 error. Watching for file changes.",
    "[10:05:00 AM] File change detected. Starting incremental compilation...",
    "[10:05:01 AM] Found 0 errors. Watching for file changes.",
  ].join("\r\n") + "\r\n"],
  ["eslint's stylish loop", ["$eslint-stylish"], "/ws/src/a.js\r\n  1:10  error    'f' is defined  no-unused-vars\r\n  2:1   warning  console   no-console\r\n\r\n./b.js\r\n  5:3  error  Missing semicolon  semi\r\n"],
  ["rustc's two lines", ["$rustc"], "error[E0425]: cannot find value `y`\n --> src/main.rs:3:5\nwarning: unused variable: `x`\n  = note: not the location\n  --> /abs/lib.rs:2:9\n"],
  ["a three-line pattern whose middle line lacks the colon", [{ pattern: [
    { regexp: "^FILE: (\\S+)$", file: 1 },
    { regexp: "^LINE (\\d+)$", line: 1 },
    { regexp: "^MSG: (.*)$", message: 1, loop: true },
  ] }], "FILE: a.c\nLINE 2\nMSG: one\nMSG: two\njunk\nFILE: b.c\nLINE \x1b[1m3\x1b[m\nMSG: three\nFILE: c.c\nnot a line\nMSG: lost\n"],
];

describe("lines passed over before they are cleaned", () => {
  it.each(OUTPUTS)("%s: the same problems and events as every line cleaned and matched, however the output is cut", (_name, refs, output) => {
    const matchers = refs.map(resolved);
    const expected = lineByLine(matchers, output);
    expect(expected.filter((t) => t.startsWith("{")).length).toBeGreaterThan(0);
    expect(byChunks(matchers, [output])).toEqual(expected);
    for (let i = 1; i < output.length; i++) {
      const cut = [output.slice(0, i), output.slice(i)];
      const got = byChunks(matchers, cut);
      if (JSON.stringify(got) !== JSON.stringify(expected)) expect({ cut, got }).toEqual({ cut, got: expected });
    }
    for (const size of [1, 2, 3, 7, 64]) {
      const chunks = Array.from({ length: Math.ceil(output.length / size) }, (_, k) => output.slice(k * size, (k + 1) * size));
      expect(byChunks(matchers, chunks), `chunks of ${size}`).toEqual(expected);
    }
  });
});

describe("single-line patterns", () => {
  // Matches one after another, each with a different set of the optional groups: a field one match
  // set must not show up in the next one's problem.
  it("carry no field from one match to the next: the same problems as a fresh scanner for each line", () => {
    const matcher = resolved({ pattern: {
      regexp: String.raw`^(\S+):(\d+)(?:-(\d+))?:\s+(error|warning)(?:\s+\[(\w+)\])?:\s+(.*)$`,
      file: 1, line: 2, endLine: 3, severity: 4, code: 5, message: 6,
    } });
    const lines = [
      "a.c:3-5: error [E1]: spans and has a code",
      "b.c:7: warning: neither",
      "c.c:9-9: warning: spans only",
      "d.c:2: error [W2]: a code only",
      "e.c:4: error: neither again",
    ];
    const alone = lines.flatMap((line) => byChunks([matcher], [line]));
    expect(alone).toHaveLength(lines.length);
    expect(byChunks([matcher], [lines.join("\r\n")])).toEqual(alone);
  });
});

describe("characters every match holds", () => {
  it.each([
    [BUILTIN_PATTERNS.gcc, ":"],
    ["a|:", ""],
    ["(a|b):x", ":"],
    ["x:?y", ""],
    ["x:*", ""],
    ["x:{0,1}", ""],
    ["x:{1}", ""],
    ["x:+", ":"],
    ["x:+?", ":"],
    ["[:]x", ""],
    ["[\\]:]x", ""],
    ["[]:", ":"],
    ["[^]:", ":"],
    ["\\:x", ""],
    ["\\x3a", ""],
    ["\\u003a", ""],
    ["(?::)", ""],
    ["(?=:)x", ""],
    ["(?!a):", ":"],
    ["a{2,3}", ""],
    ["x=y;z - w", "=;-"],
    ["^a:b:c$", ":"],
    ["(?<n>a)\\k<n>:", ":"],
  ])("%s needs %j", (source, chars) => {
    const text = typeof source === "string" ? source : (source as { regexp: string }).regexp;
    expect(requiredChars(text)).toBe(chars);
  });

  // A line that lacks a needed character must never match: tried on every built-in pattern over the
  // lines of recorded output, each also with every punctuation character it holds taken out or blanked.
  it("are held by every line a built-in pattern matches", () => {
    const lines = [
      "faults.c:1:25: warning: initialization of ‘int’ from ‘char *’ [-Wint-conversion]",
      "/abs/lib.h:7:: fatal error: gone.h: No such file or directory",
      "t.ts(1,7): error TS2322: Type 'string' is not assignable to type 'number'.",
      "src/b.ts:2:9 - warning TS2304: Cannot find name 'x'.",
      "  3>C:/src/a.cpp(12,5): fatal error C1083: Cannot open include file",
      "src/a.ts(3,4): 2304 Cannot find name 'q'.",
      "/ws/a.js: line 4, col 9, Missing semicolon. (W033)",
      "/ws/a.js: line 3, col 1, Error - Unexpected console statement. (no-console)",
      "  1:10  error    'f' is defined but never used  no-unused-vars",
      "./main.go:7:2: undefined: fmt.Printn",
      "error[E0425]: cannot find value `y` in this scope",
      " --> src/main.rs:3:5",
    ];
    const punctuation = [...":;=!@#%&'\"~`/-,()[]"];
    const variants = lines.flatMap((l) => [l, ...punctuation.filter((c) => l.includes(c)).flatMap((c) => [l.replaceAll(c, ""), l.replaceAll(c, " ")])]);
    let lacking = 0;
    for (const [name, defs] of Object.entries(BUILTIN_PATTERNS)) {
      for (const def of Array.isArray(defs) ? defs : [defs]) {
        const needs = requiredChars(def.regexp);
        const regexp = new RegExp(def.regexp);
        for (const line of variants) {
          const holds = [...needs].every((c) => line.includes(c));
          if (!holds) lacking += 1;
          if (regexp.exec(line)) expect(holds, `${name} matched ${JSON.stringify(line)} without all of ${JSON.stringify(needs)}`).toBe(true);
        }
      }
    }
    expect(lacking).toBeGreaterThan(0);
  });
});
