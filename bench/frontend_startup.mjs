// Front-end start-up: time from the bridge being ready (bridge.json written) to the workbench
// shell drawn in headless Chromium, and the size of the initial script chunk.
// Run: ZUVO_BINARY=build/release/zuvoforge node bench/frontend_startup.mjs [runs]
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, gzipSync } from "node:zlib";

const here = import.meta.dirname;
const dist = join(here, "..", "frontend", "dist", "assets");
const entry = readdirSync(dist).find((f) => /^index-.*\.js$/.test(f));
const bytes = readFileSync(join(dist, entry));
const lazy = readdirSync(dist).filter((f) => /\.(m?js)$/.test(f) && f !== entry).reduce((n, f) => n + statSync(join(dist, f)).size, 0);
console.log(`initial script chunk ${entry}: ${bytes.length} bytes, ${gzipSync(bytes).length} gzip, ${brotliCompressSync(bytes).length} brotli`);
console.log(`all other script chunks (loaded later): ${lazy} bytes`);

const { launchBrowser, openWorkbench, servesWorkbench, startProgram, tempDir } = await import(join(here, "..", "frontend", "e2e", "harness.mjs"));
const runs = Number(process.argv[2] ?? 5);
const probe = await startProgram({ dataDir: tempDir("zuvo-bench-") });
if (probe.skip || !(await servesWorkbench(probe.bridge))) {
  console.log(`start-up timing skipped: ${probe.skip ?? "the program does not serve the workbench page"}`);
  await probe.stop?.();
  process.exit(0);
}
await probe.stop();
const browser = await launchBrowser();
const times = [];
for (let i = 0; i < runs; i++) {
  const program = await startProgram({ dataDir: tempDir("zuvo-bench-") });
  const { page, context } = await openWorkbench(browser, program.bridge);
  await page.waitForSelector("[data-shell=ready]");
  times.push(Date.now() - program.readyAt);
  await context.close();
  await program.stop();
}
await browser.close();
times.sort((a, b) => a - b);
console.log(`bridge ready -> shell drawn over ${runs} runs: median ${times[Math.floor(runs / 2)]} ms, min ${times[0]} ms, max ${times[runs - 1]} ms`);
