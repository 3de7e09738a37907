// Reading a folder settings file of 240,000 commas (about 480 KB, under the 1 MB limit) with the
// workbench's JSONC reader, beside JSON.parse of the same values as plain JSON as the reference;
// and the same at a quarter and a half of the size, to show the time grows in line with the file.
// Run: node bench/frontend_settings_jsonc.mjs
import { join } from "node:path";
import { performance } from "node:perf_hooks";

const frontend = join(import.meta.dirname, "..", "frontend");
const { createServer } = await import(join(frontend, "node_modules", "vite", "dist", "node", "index.js"));
const server = await createServer({ root: frontend, configFile: false, logLevel: "error", server: { middlewareMode: true, hmr: false }, appType: "custom" });
const { parseJsonc } = await server.ssrLoadModule("/src/base/jsonc.ts");

function median(fn, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(runs / 2)];
}

console.log("folder settings file of n commas: JSONC reader / JSON.parse of plain JSON (median of 5 runs)");
for (const commas of [60_000, 120_000, 240_000]) {
  const values = Array.from({ length: commas }, (_, i) => (i % 2 === 0 ? "1" : "2"));
  const jsonc = `{\n  // generated\n  "editor.tabSize": 2,\n  "x": [${values.join(",")},],\n}\n`;
  const json = `{"editor.tabSize": 2, "x": [${values.join(",")}]}`;
  parseJsonc(jsonc);
  const ours = median(() => parseJsonc(jsonc), 5);
  const ref = median(() => JSON.parse(json), 5);
  console.log(`  ${String(commas).padStart(7)} commas (${Math.round(jsonc.length / 1024)} KB): ${ours.toFixed(1).padStart(7)} ms   reference ${ref.toFixed(1).padStart(6)} ms`);
}
await server.close();
