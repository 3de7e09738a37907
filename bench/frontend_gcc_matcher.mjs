// The gcc problem matcher over a 100,000-line compiler log, as a task's terminal hands it over (in
// 4 KB chunks, split into lines, cleaned, scanned, problems built), beside the same regular
// expression applied line by line in a bare loop as the reference. The log is gcc's own output for
// a file full of faults, recorded here, repeated to the length. Goal: at most 1.5 times the reference.
// Run: node bench/frontend_gcc_matcher.mjs
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";

const LINES = 100_000;
const frontend = join(import.meta.dirname, "..", "frontend");
const { createServer } = await import(join(frontend, "node_modules", "vite", "dist", "node", "index.js"));
const server = await createServer({ root: frontend, configFile: false, logLevel: "error", server: { middlewareMode: true, hmr: false }, appType: "custom" });
const { resolveMatcher } = await server.ssrLoadModule("/src/tasks/matchers.ts");
const { ProblemScanner } = await server.ssrLoadModule("/src/tasks/problemScanner.ts");
const { LineSplitter } = await server.ssrLoadModule("/src/base/outputLines.ts");
const { BUILTIN_PATTERNS } = await server.ssrLoadModule("/src/tasks/builtinMatchers.ts");

function recordedLog() {
  const dir = mkdtempSync(join(tmpdir(), "zuvo-gcc-log-"));
  const faults = Array.from({ length: 40 }, (_, i) => `int f${i}(void) { int x${i} = "s"; return y${i}; }`).join("\n");
  writeFileSync(join(dir, "faults.c"), `${faults}\n`);
  let out = "";
  try {
    execFileSync("gcc", ["-fno-diagnostics-color", "-c", "faults.c", "-o", "/dev/null"], { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    out = String(error.stderr);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  const recorded = out.split("\n").filter((l) => l !== "");
  const lines = [];
  while (lines.length < LINES) lines.push(...recorded);
  return lines.slice(0, LINES).join("\r\n") + "\r\n";
}

const log = recordedLog();
const { matcher } = resolveMatcher("$gcc");
const gcc = { ...matcher, fileLocation: { ...matcher.fileLocation, base: "/work/project" } };
const CHUNK = 4096;

function ours() {
  const found = [];
  const scanner = new ProblemScanner([gcc], { problem: (p) => found.push(p), began() {}, ended() {} });
  const splitter = new LineSplitter((line) => scanner.feed(line));
  for (let at = 0; at < log.length; at += CHUNK) splitter.push(log.slice(at, at + CHUNK));
  splitter.end();
  return found.length;
}

const bare = new RegExp(BUILTIN_PATTERNS.gcc.regexp);
function reference() {
  let n = 0;
  for (const line of log.split("\r\n")) if (bare.exec(line)) n++;
  return n;
}

const a = ours();
const b = reference();
if (a !== b) throw new Error(`the two found different counts: ${a} and ${b}`);
const times = { ours: [], reference: [] };
for (let i = 0; i < 15; i++) {
  for (const [name, fn] of [["ours", ours], ["reference", reference]]) {
    const t0 = performance.now();
    fn();
    times[name].push(performance.now() - t0);
  }
}
const median = (list) => [...list].sort((x, y) => x - y)[Math.floor(list.length / 2)];
const m = median(times.ours);
const r = median(times.reference);
console.log(`gcc matcher over ${LINES.toLocaleString("en")} lines (${Math.round(log.length / 1024)} KB, ${a} problems), median of 15 runs:`);
console.log(`  task output path ${m.toFixed(1)} ms   bare regular-expression loop ${r.toFixed(1)} ms   ratio ${(m / r).toFixed(2)} (goal at most 1.5)`);
await server.close();
