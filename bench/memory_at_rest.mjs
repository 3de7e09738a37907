// Memory at rest: resident memory of the program and of its page's web process with a fixed scene
// (a folder, three editors, two terminal panes) after the window has been left alone, beside the
// same program and page with nothing open (the floor) in the same run.
// Run: ZUVO_BINARY=build/release/zuvoforge node bench/memory_at_rest.mjs [runs]
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const here = import.meta.dirname;
const { launchBrowser, openWorkbench, servesWorkbench, startProgram, tempDir } = await import(join(here, "..", "frontend", "e2e", "harness.mjs"));
const runs = Number(process.argv[2] ?? 3);
const REST_MS = 8000;
const MARKER_MIB = 64;

const folder = tempDir("zuvo-bench-memory-");
const files = ["app.ts", "notes.md", "data.json"].map((name) => join(folder, name));
writeFileSync(files[0], "export function add(a: number, b: number): number {\n  return a + b;\n}\n".repeat(400));
writeFileSync(files[1], "# Notes\n\nSome text to read, with a [link](https://example.org).\n".repeat(400));
writeFileSync(files[2], JSON.stringify({ items: Array.from({ length: 2000 }, (_, i) => ({ id: i, name: `item ${i}` })) }, null, 2));

const probe = await startProgram({ dataDir: tempDir("zuvo-bench-") });
if (probe.skip || !(await servesWorkbench(probe.bridge))) {
  console.log(`memory at rest skipped: ${probe.skip ?? "the program does not serve the workbench page"}`);
  await probe.stop?.();
  process.exit(0);
}
await probe.stop();

const rssKib = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const mib = (kib) => `${(kib / 1024).toFixed(0)} MiB`;

async function rendererPids(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  await cdp.detach();
  return processInfo.filter((p) => p.type === "renderer").map((p) => p.id);
}

async function measure(browser, scene) {
  const bin = tempDir("zuvo-bench-bin-");
  writeFileSync(join(bin, "bash"), "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n", { mode: 0o755 });
  const env = { SHELL: join(bin, "bash"), HOME: tempDir("zuvo-bench-home-"), ...(scene ? { ZUVO_OPEN_PATH: folder } : {}) };
  const program = await startProgram({ dataDir: tempDir("zuvo-bench-"), env });
  const { page, context } = await openWorkbench(browser, program.bridge);
  try {
    await page.waitForSelector("[data-shell=ready]");
    if (scene) {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor();
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      for (const file of files) {
        await page.locator(`.zv-tree-entry[data-path="${file}"]`).dblclick();
        await page.locator(`.zv-editor-pane[data-path="${file}"] .view-lines`).waitFor();
      }
      for (let i = 0; i < 2; i++) {
        await page.keyboard.press("Control+Shift+Backquote");
        await page.locator(".zv-session-pane[data-phase=live]").nth(i).waitFor({ timeout: 15_000 });
      }
    }
    await sleep(REST_MS);
    const cdp = await context.newCDPSession(page);
    const { usedSize } = await cdp.send("Runtime.getHeapUsage");
    const pids = await rendererPids(browser);
    const before = new Map(pids.map((pid) => [pid, rssKib(pid)]));
    const programKib = rssKib(program.child.pid);
    // The browser runs more renderers than the page's; the page's is the one that grows when the
    // page fills a marker buffer, read after the figures are taken.
    await page.evaluate((mib) => (window.__marker = new Uint8Array(mib * 1024 * 1024).fill(1)).length, MARKER_MIB);
    const pagePid = pids.find((pid) => rssKib(pid) - before.get(pid) > (MARKER_MIB * 1024) / 2);
    if (pagePid === undefined) throw new Error("the page's web process could not be told apart");
    const renderer = before.get(pagePid);
    return { program: programKib, renderer, heap: usedSize / 1024 };
  } finally {
    await context.close();
    await program.stop();
  }
}

const browser = await launchBrowser();
const floor = [];
const scene = [];
for (let i = 0; i < runs; i++) {
  floor.push(await measure(browser, false));
  scene.push(await measure(browser, true));
}
await browser.close();
const line = (what, list) =>
  `${what}: program ${mib(median(list.map((m) => m.program)))}, web process ${mib(median(list.map((m) => m.renderer)))} (page's JS heap ${mib(median(list.map((m) => m.heap)))})`;
console.log(`memory at rest, median of ${runs} runs, ${REST_MS / 1000} s after the scene was set`);
console.log(line("folder, three editors, two terminals", scene));
console.log(line("reference, the same window with nothing open", floor));
