// Front-end start-up: time from the bridge being ready (bridge.json written) to the workbench
// shell drawn in headless Chromium (its frame on screen, [data-shell]) and to its pane canvas ready
// ([data-shell=ready], panes can open), beside the same browser loading one static file from the
// same program (the floor: browser context, connection and serving, no script); the size of the
// initial script chunk as the program serves it; and where the page's main thread spent its time.
// The shell is watched for in every animation frame by a bare protocol evaluation: Playwright's
// waitForSelector retries after 0, 20, 100, 100 and 500 ms, which would add up to 100 ms of the
// driver's own waiting, and its waitForFunction first compiles its selector engine in the page, on
// the main thread the page is starting on. That original method still runs beside it, in turns.
// Run: ZUVO_BINARY=build/test/zuvoforge node bench/frontend_startup.mjs [runs]
// The page is driven over DevTools, which names the script position each request came from: a
// request or socket made from a module's top level has the whole chunk reparsed for it (20-70 ms
// here, under 1 ms in the same browser driven without Playwright), so start-up code makes none there.
// An Error object made while a DevTools client follows the page costs the same (its stack is taken
// with positions): React's renderer makes a few as it starts, so it runs from a chunk of its own.
// ZUVO_BENCH_PAGES=dir1,dir2 times the page of each front-end build folder in turn, against one
// program ("embedded" names the program's own copy), alternating in every run; the reference is then
// served the same way as the page it stands beside, so both pay the same for the serving.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const here = import.meta.dirname;
const { launchBrowser, servePageFiles, servesWorkbench, startProgram, tempDir } = await import(join(here, "..", "frontend", "e2e", "harness.mjs"));
const runs = Number(process.argv[2] ?? 5);
const PAGES = (process.env.ZUVO_BENCH_PAGES?.split(",") ?? ["embedded"]).map((p) => (p === "embedded" ? null : resolve(p)));
const label = (dir) => (PAGES.length === 1 ? "" : `[${dir ?? "embedded"}] `);

const probe = await startProgram({ dataDir: tempDir("zuvo-bench-") });
if (probe.skip || !(await servesWorkbench(probe.bridge))) {
  console.log(`skipped: ${probe.skip ?? "the program does not serve the workbench page"}`);
  await probe.stop?.();
  process.exit(0);
}

// The entry chunk is the module script the page names; the others load when a view needs them.
const pageFile = async (dir, path) =>
  dir ? readFileSync(join(dir, path === "/" ? "index.html" : path)) : Buffer.from(await (await fetch(`${probe.bridge.url}${path}`)).arrayBuffer());
const staticPaths = new Map();
for (const dir of PAGES) {
  const html = (await pageFile(dir, "/")).toString();
  const entryPath = html.match(/<script[^>]+type="module"[^>]+src="([^"]+)"/)?.[1];
  if (!entryPath) throw new Error(`the page ${dir ?? ""} names no module script`);
  const entry = await pageFile(dir, entryPath);
  const brotli = brotliCompressSync(entry, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  console.log(`${label(dir)}initial script chunk ${entryPath}: ${entry.length} bytes, ${gzipSync(entry).length} gzip, ${brotli} brotli (q11, as embedded)`);
  const dist = dir ? join(dir, "assets") : join(dirname(process.env.ZUVO_BINARY), "frontend-dist", "assets");
  if (existsSync(dist)) {
    const entryName = entryPath.split("/").pop();
    const lazy = readdirSync(dist).filter((f) => /\.m?js$/.test(f) && f !== entryName).reduce((n, f) => n + statSync(join(dist, f)).size, 0);
    console.log(`${label(dir)}all other script chunks (loaded when used): ${lazy} bytes`);
  }
  staticPaths.set(dir, html.match(/<link[^>]+rel="stylesheet"[^>]+href="([^"]+)"/)?.[1] ?? entryPath);
}
await probe.stop();

/**
 * A fresh context and page of the program's origin, its page files answered from `dir` when given;
 * the workbench's with the invoke key injected, and with a DevTools session when `watch` asks for one
 * or the files need it (none otherwise, so the original method's times keep what they had).
 */
async function openContext(browser, bridge, dir, { workbench = false, watch = false } = {}) {
  const context = await browser.newContext(workbench ? { viewport: { width: 1400, height: 860 } } : {});
  if (workbench) await context.addInitScript((key) => (window.__ZUVO_INVOKE_KEY__ = key), bridge.key);
  const page = await context.newPage();
  const cdp = watch || dir ? await context.newCDPSession(page) : null;
  if (dir) await servePageFiles(cdp, new URL(bridge.url).origin, dir);
  return { context, page, cdp };
}

// Where the time went, from the page's own timeline: navigation, the entry script, the start-up
// commands (by resource timing, so any build shows them), the shell's chunk and the page's marks.
async function breakdown(page) {
  return page.evaluate(() => {
    const at = {};
    const nav = performance.getEntriesByType("navigation")[0];
    at["page loaded"] = nav.responseEnd;
    for (const r of performance.getEntriesByType("resource")) {
      const name = new URL(r.name).pathname.replace(/^\/assets\/([A-Za-z]+)-[^.]+/, "$1").replace(/^\/ipc\//, "");
      if (/^(index|client|CockpitShell|canvasDock)\.js$|^(settings_get_user|app_startup_info|recent_list)$/.test(name) && at[`${name} done`] === undefined) {
        at[`${name} asked`] = r.startTime;
        at[`${name} done`] = r.responseEnd;
      }
    }
    for (const m of performance.getEntriesByType("mark")) if (m.name.startsWith("zuvo:")) at[m.name] = m.startTime;
    at["shell seen"] = performance.now();
    return at;
  });
}

// Main-thread time from navigation to the shell's first drawing, from a Chromium trace: each
// event's own time (less its children's), by kind, with script time by chunk.
const TRACE_CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8.execute", "v8", "blink.user_timing", "loading", "blink"];
function kindOf(name) {
  if (/GC/.test(name)) return "garbage collection";
  if (/^(Layout|LocalFrameView::performLayout)$/.test(name)) return "layout";
  if (/UpdateLayoutTree|recalcStyle|ParseAuthorStyleSheet|CSSParser|StyleEngine/.test(name)) return "style";
  if (/Paint|Layerize|^Commit$|UpdateLayer|CompositeLayers/.test(name)) return "paint";
  if (/^(EvaluateScript|v8\.|V8\.|FunctionCall|RunMicrotasks|TimerFire|EventDispatch|FireAnimationFrame|AsyncTask Run)/.test(name)) return "script";
  return "other browser work";
}
function mainThread(trace) {
  const events = JSON.parse(trace).traceEvents;
  const mark = events.find((e) => e.name === "zuvo:shell-drawn");
  if (!mark) return null;
  const thread = events.filter((e) => e.pid === mark.pid && e.tid === mark.tid && e.ph === "X" && e.dur !== undefined);
  const start = events.find((e) => e.pid === mark.pid && e.name === "navigationStart")?.ts ?? Math.min(...thread.map((e) => e.ts));
  thread.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const own = new Map();
  const parent = new Map();
  const stack = [];
  for (const e of thread) {
    while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
    const within = Math.max(0, Math.min(e.ts + e.dur, mark.ts) - Math.max(e.ts, start));
    own.set(e, (own.get(e) ?? 0) + within);
    if (stack.length) {
      parent.set(e, stack.at(-1));
      own.set(stack.at(-1), own.get(stack.at(-1)) - within);
    }
    stack.push(e);
  }
  const by = {};
  for (const [e, us] of own) {
    if (us <= 0) continue;
    let kind = kindOf(e.name);
    if (kind === "script") {
      let url = null;
      for (let p = e; p && !url; p = parent.get(p)) url = p.args?.data?.url || null;
      const chunk = url?.match(/\/assets\/([A-Za-z]+)-[^/]*\.js$/)?.[1];
      // A module's evaluation names no script; the time is its top-level code.
      kind = chunk ? `script, ${chunk} chunk` : e.name === "v8.evaluateModule" || parent.get(e)?.name === "v8.evaluateModule" ? "script, module top levels" : "script, other";
    }
    by[kind] = (by[kind] ?? 0) + us / 1000;
  }
  return { total: (mark.ts - start) / 1000, by };
}

// Resolves once the condition holds in an animation frame of the page.
async function untilInPage(cdp, condition) {
  const expression = `new Promise((resolve) => { const check = () => (${condition}) ? resolve(true) : requestAnimationFrame(check); check(); })`;
  const { exceptionDetails } = await cdp.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
  if (exceptionDetails) throw new Error(`the page could not be watched: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
}

// The original method, kept beside it so figures taken with it stay comparable: Playwright's
// waitForFunction polling every animation frame (its selector engine compiled in the page).
async function untilByPlaywright(page, selector) {
  await page.waitForFunction((s) => document.querySelector(s) !== null, selector, { polling: "raf" });
}

const browser = await launchBrowser({ pageFromFiles: PAGES.some((dir) => dir !== null) });
const methods = ["bare evaluation", "original (waitForFunction)"];
const perPage = () => ({
  shell: methods.map(() => []),
  canvas: methods.map(() => []),
  floor: [],
  opened: [],
  steps: [],
  // The same two times by the page's own clock, without the test driver's delay in noticing them.
  shellByPage: [],
  floorByPage: [],
  traced: [],
});
const results = new Map(PAGES.map((dir) => [dir, perPage()]));
for (let i = 0; i < runs; i++) {
  // Which page goes first, and which method, alternates from run to run.
  for (const dir of i % 2 === 0 ? PAGES : [...PAGES].reverse()) {
    const r = results.get(dir);
    const program = await startProgram({ dataDir: tempDir("zuvo-bench-") });
    // Reference first: a fresh context fetching one static file of the same program.
    const refStart = Date.now();
    const ref = await openContext(browser, program.bridge, dir);
    await ref.page.goto(`${program.bridge.url}${staticPaths.get(dir)}`);
    r.floor.push(Date.now() - refStart);
    r.floorByPage.push((await ref.page.evaluate(() => performance.timeOrigin + performance.getEntriesByType("navigation")[0].loadEventEnd)) - refStart);
    await ref.context.close();
    // Then the workbench once by each method, each timed from the moment its program's bridge was
    // ready. The reference's program is stopped first, so its shutdown neither lands in the time nor
    // competes with the page.
    await program.stop();
    for (const m of i % 2 === 0 ? [0, 1] : [1, 0]) {
      const restart = await startProgram({ dataDir: tempDir("zuvo-bench-") });
      const { context, page, cdp } = await openContext(browser, restart.bridge, dir, { workbench: true, watch: m === 0 });
      const until = (selector) => (m === 0 ? untilInPage(cdp, `document.querySelector("${selector}") !== null`) : untilByPlaywright(page, selector));
      await page.goto(restart.bridge.url);
      await until("[data-shell]");
      r.shell[m].push(Date.now() - restart.readyAt);
      if (m === 0) {
        r.opened.push((await page.evaluate(() => performance.timeOrigin)) - restart.readyAt);
        const drawnAt = await page.evaluate(() => performance.timeOrigin + (performance.getEntriesByName("zuvo:shell-drawn")[0]?.startTime ?? NaN));
        if (!Number.isNaN(drawnAt)) r.shellByPage.push(drawnAt - restart.readyAt);
      }
      await until("[data-shell=ready]");
      r.canvas[m].push(Date.now() - restart.readyAt);
      if (m === 0) r.steps.push(await breakdown(page));
      await context.close();
      await restart.stop();
    }
  }
}
// A few more runs under a trace (which slows the page, so they are not in the times above).
for (let i = 0; i < Math.min(runs, 3); i++) {
  for (const dir of PAGES) {
    const program = await startProgram({ dataDir: tempDir("zuvo-bench-") });
    const { context, page, cdp } = await openContext(browser, program.bridge, dir, { workbench: true, watch: true });
    await browser.startTracing(page, { categories: TRACE_CATEGORIES });
    await page.goto(program.bridge.url);
    await untilInPage(cdp, `performance.getEntriesByName("zuvo:shell-drawn").length > 0`);
    const result = mainThread((await browser.stopTracing()).toString());
    if (result) results.get(dir).traced.push(result);
    await context.close();
    await program.stop();
  }
}
await browser.close();
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)]} ms, min ${s[0]} ms, max ${s[s.length - 1]} ms`;
};
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const [dir, r] of results) {
  const at = label(dir);
  console.log(`${at}reference, one static file in a fresh context: ${stats(r.floor)}`);
  for (const [m, method] of methods.entries()) {
    console.log(`${at}bridge ready -> shell drawn over ${runs} runs, ${method}: ${stats(r.shell[m])}; ${(median(r.shell[m]) / median(r.floor)).toFixed(2)}x the reference (goal <= 2.5)`);
    console.log(`${at}bridge ready -> pane canvas ready over ${runs} runs, ${method}: ${stats(r.canvas[m])}`);
  }
  if (r.shellByPage.length > 0) {
    console.log(`${at}by the page's clock: bridge ready -> shell-drawn mark ${stats(r.shellByPage.map(Math.round))}; reference loaded ${stats(r.floorByPage.map(Math.round))}`);
  }
  console.log(`${at}bridge ready -> workbench navigation started (context and page made): ${stats(r.opened.map(Math.round))}`);
  const names = [...new Set(r.steps.flatMap((s) => Object.keys(s)))];
  const rows = names.map((n) => [n, median(r.steps.map((s) => s[n]).filter((v) => v !== undefined))]).sort((a, b) => a[1] - b[1]);
  console.log(`${at}page timeline, ms after navigation start (median):`);
  for (const [n, v] of rows) console.log(`  ${v.toFixed(0).padStart(6)}  ${n}`);
  if (r.traced.length > 0) {
    const kinds = [...new Set(r.traced.flatMap((t) => Object.keys(t.by)))];
    const busy = median(r.traced.map((t) => Object.values(t.by).reduce((a, b) => a + b, 0)));
    console.log(`${at}main thread, navigation -> shell drawn under a trace (median of ${r.traced.length}): ${median(r.traced.map((t) => t.total)).toFixed(0)} ms, busy ${busy.toFixed(0)} ms`);
    for (const [kind, ms] of kinds.map((k) => [k, median(r.traced.map((t) => t.by[k] ?? 0))]).filter(([, ms]) => ms >= 1).sort((a, b) => b[1] - a[1])) console.log(`  ${ms.toFixed(0).padStart(6)}  ${kind}`);
  }
}
