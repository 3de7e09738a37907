// The palette's fuzzy matcher over 100,000 file paths per keystroke (goal: under 16 ms, one frame),
// beside a plain substring filter over the same list as the reference; and the time to colour a
// 10,000-line TOML file with the built-in grammar (tokenising every line and mapping each token
// to its class, as the editor does), beside splitting the same text into lines as the reference.
// Run: node bench/frontend_palette_highlight.mjs
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";

const frontend = join(import.meta.dirname, "..", "frontend");
const { createServer } = await import(join(frontend, "node_modules", "vite", "dist", "node", "index.js"));
const server = await createServer({ root: frontend, configFile: false, logLevel: "error", server: { middlewareMode: true, hmr: false }, appType: "custom" });
const { fileRows } = await server.ssrLoadModule("/src/palette/rows.ts");
const { tokenClass } = await server.ssrLoadModule("/src/editor/highlight/tokenClass.ts");

function median(fn, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(runs / 2)], max: times[runs - 1] };
}

// 100,000 paths shaped like a large repository's.
const words = ["src", "lib", "components", "utils", "server", "client", "tests", "docs", "core", "api", "models", "views", "store", "hooks", "legacy", "vendor"];
const names = ["index", "main", "getTextFile", "gateway", "transfer", "parser", "renderer", "config", "helpers", "settings", "palette", "registry", "Button", "userStore"];
const exts = [".ts", ".tsx", ".js", ".json", ".md", ".css", ".py", ".rs"];
let seed = 7;
const rand = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed % n);
const root = "/home/dev/project";
const paths = Array.from({ length: 100_000 }, (_, i) => {
  const depth = 1 + rand(5);
  const dirs = Array.from({ length: depth }, () => words[rand(words.length)]);
  return `${root}/${dirs.join("/")}/${names[rand(names.length)]}${i}${exts[rand(exts.length)]}`;
});

console.log("fuzzy matcher, 100,000 paths, the palette's file rows per keystroke (median / max of 15 runs):");
fileRows(paths, root, "x", () => undefined); // the list is prepared once when it arrives
for (const query of ["g", "gt", "gtf", "gtf1", "src/pal", "zzzz"]) {
  const ours = median(() => fileRows(paths, root, query, () => undefined), 15);
  const ref = median(() => paths.filter((p) => p.toLowerCase().includes(query)).sort().slice(0, 100), 15);
  console.log(`  query ${JSON.stringify(query).padEnd(10)} fuzzy ${ours.median.toFixed(1).padStart(6)} ms (max ${ours.max.toFixed(1)})   reference substring filter ${ref.median.toFixed(1).padStart(6)} ms`);
}

const onig = await import(join(frontend, "node_modules", "vscode-oniguruma", "release", "main.js"));
const tm = await import(join(frontend, "node_modules", "vscode-textmate", "release", "main.js"));
await onig.default.loadWASM(readFileSync(join(frontend, "node_modules", "vscode-oniguruma", "release", "onig.wasm")).buffer);
const grammarText = readFileSync(join(frontend, "src", "editor", "highlight", "grammars", "toml.tmLanguage.json"), "utf8");
const registry = new tm.default.Registry({
  onigLib: Promise.resolve({ createOnigScanner: (p) => new onig.default.OnigScanner(p), createOnigString: (s) => new onig.default.OnigString(s) }),
  loadGrammar: async () => tm.default.parseRawGrammar(grammarText, "toml.tmLanguage.json"),
});
const grammar = await registry.loadGrammar("source.toml");
const fixture = readFileSync(join(import.meta.dirname, "..", "tests", "fixtures", "frontend", "config.toml"), "utf8").split("\n");
const lines = Array.from({ length: 10_000 }, (_, i) => fixture[i % fixture.length]);
const text = lines.join("\n");
const colour = () => {
  let state = tm.default.INITIAL;
  let count = 0;
  for (const line of lines) {
    const r = grammar.tokenizeLine2(line, state, 500);
    for (let k = 1; k < r.tokens.length; k += 2) count += tokenClass(r.tokens[k]).length > 0 ? 1 : 0;
    state = r.ruleStack;
  }
  return count;
};
colour(); // warm the engine once, as an open editor would be
const coloured = median(colour, 5);
const split = median(() => text.split("\n").map((l) => l.length), 5);
console.log(`colouring a 10,000-line TOML file: ${coloured.median.toFixed(1)} ms (max ${coloured.max.toFixed(1)}), reference line split ${split.median.toFixed(2)} ms`);
await server.close();
