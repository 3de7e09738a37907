// Many terminal panes at once in the page: N shell panes laid out side by side, all visible, each
// running the same producer (idle, agent-like 50 lines/s, or a flood), and while they run: frames
// per second and frame time p50/p95 of the page, the terminal_write round trip started from the page
// (median), how far each pane's screen is behind its producer (from time stamps in the output, DOM
// renderer), how long a key typed into the first pane (left a plain shell) takes to show its echo
// there, the web process's CPU and resident memory per pane, and how long opening the N panes took.
// A last pass opens and closes panes in rounds and compares the page's heap after each round.
// Run: ZUVO_BINARY=build/release/zuvoforge node bench/frontend_terminal_panes.mjs [renderer] [counts] [loads] [--window]
//   renderer: webgl or dom (default webgl); counts: e.g. 20,50; loads: e.g. idle,agent,stream,flood
//   (stream: 100 KB/s per pane; the program's CPU is printed beside the renderer's)
//   --window: the program's real window (WebKitGTK under an Xvfb of the bench's own, 1600×1000, the
//   page driven through WebKit's inspector) in place of headless Chromium; the keys go in through
//   the X server, and the last pass (the heap over rounds of panes) is left out.
// ZUVO_BENCH_PAGES=dir1,dir2 serves the page from each front-end build folder in turn (alternating, per
// row, ZUVO_BENCH_REPEAT times), so builds of the page are compared against one program in one run.
// With ZUVO_BENCH_TRACE=1, the opening and a further window per row are traced: the page's main
// thread by event, and its composited layers by the reason for each; ZUVO_BENCH_TRACE_DIR=dir keeps
// each row's trace there as trace-<row>.json.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const here = import.meta.dirname;
const { launchBrowser, openWorkbench, servePageFiles, servesWorkbench, startProgram, tempDir, until } = await import(join(here, "..", "frontend", "e2e", "harness.mjs"));
const { collections, forcedLayoutSites, frameIntervals, layerHints, layerReasons, mainThreadBusy, mainThreadTime, renderPhases, startJsProfile, startTrace, threadTime } = await import(join(here, "page_trace.mjs"));
const TRACE = process.env.ZUVO_BENCH_TRACE === "1" && !process.argv.includes("--window");
let startWindowProgram = null;
const TRACE_MS = 3000;
const PAGES = process.env.ZUVO_BENCH_PAGES ? process.env.ZUVO_BENCH_PAGES.split(",") : [null];
const REPEAT = Number(process.env.ZUVO_BENCH_REPEAT ?? 1);
const WINDOW = process.argv.includes("--window");
const positional = process.argv.slice(2).filter((a) => !a.startsWith("--"));
const renderer = positional[0] ?? "webgl";
const counts = (positional[1] ?? "20,50").split(",").map(Number);
const loads = (positional[2] ?? "idle,agent,flood").split(",");
const WINDOW_MS = 5000;
const ROUND_TRIPS = 25;
const CHURN_ROUNDS = 4;
const CHURN_PANES = 10;

const probe = await startProgram({ dataDir: tempDir("zuvo-bench-") });
if (probe.skip || !(await servesWorkbench(probe.bridge))) {
  console.log(`terminal panes timing skipped: ${probe.skip ?? "the program does not serve the workbench page"}`);
  await probe.stop?.();
  process.exit(0);
}
await probe.stop();

// A "bash" without start-up files, and the producers the panes run.
const bin = tempDir("zuvo-bench-bin-");
writeFileSync(join(bin, "bash"), '#!/bin/sh\nexec /bin/bash --norc --noprofile "$@"\n', { mode: 0o755 });
const agentLike = join(bin, "agent.py");
writeFileSync(
  agentLike,
  [
    "import sys, time, random",
    "words = 'reading file src/main.cpp checking the tests running build step analysing output'.split()",
    "n = 0",
    "while True:",
    "    n += 1",
    "    line = ' '.join(random.choice(words) for _ in range(8))",
    "    sys.stdout.write(f'\\x1b[2m{n:6}\\x1b[0m \\x1b[36m●\\x1b[0m {line} @{int(time.time() * 1000) % 100_000_000:08}@\\r\\n')",
    "    sys.stdout.flush()",
    "    time.sleep(0.02)",
  ].join("\n"),
);
// An agent that streams 100 KB/s of coloured lines, about 20 writes a second.
const streaming = join(bin, "stream.py");
writeFileSync(
  streaming,
  [
    "import sys, time",
    "words = 'compiling src/terminals/pty_source.cpp linking zuvo_core running tests of the bridge'.split()",
    "line = ' '.join(words)",
    "chunk = ''",
    "n = 0",
    "while len(chunk) < 5000:",
    "    n += 1",
    "    chunk += f'\\x1b[2m{n:6}\\x1b[0m \\x1b[32m{line}\\x1b[0m {line}\\r\\n'",
    "chunk = chunk.encode()",
    "start = time.monotonic()",
    "k = 0",
    "while True:",
    "    sys.stdout.buffer.write(chunk + f'\\x1b[33m@{int(time.time() * 1000) % 100_000_000:08}@\\x1b[0m\\r\\n'.encode())",
    "    sys.stdout.flush()",
    "    k += 1",
    "    time.sleep(max(0, start + k * len(chunk) / 100_000 - time.monotonic()))",
  ].join("\n"),
);
const producers = { idle: null, agent: `exec python3 -u ${agentLike}`, stream: `exec python3 -u ${streaming}`, flood: "yes | head -c 50M" };
const env = { ZUVO_TERMINAL_RENDERER: renderer, SHELL: join(bin, "bash"), HOME: tempDir("zuvo-bench-home-"), PS1: "$ " };

// The page's renderer: the largest renderer process that this bench started, with its resident memory.
function pageRenderer() {
  const parent = new Map();
  const renderers = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      if (readFileSync(`/proc/${name}/cmdline`, "utf8").includes("--type=renderer")) renderers.push(Number(name));
    } catch {
      // the process ended meanwhile
    }
  }
  const mine = (pid) => {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0) if (p === process.pid) return true;
    return false;
  };
  let most = { pid: 0, rss: 0 };
  for (const pid of renderers.filter(mine)) {
    try {
      const kb = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
      if (kb > most.rss) most = { pid, rss: kb };
    } catch {
      // gone
    }
  }
  return { pid: most.pid, rss: most.rss / 1024 };
}
const rssOf = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0) / 1024;

// CPU seconds (user and system) a process has used; on a loaded machine this moves less than frame times do.
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

/**
 * Opens `count` shell panes, each splitting the largest group, running `task` (but for the first
 * when `quietFirst`, which is left a plain shell for typing into); resolves when all are live.
 */
async function openPanes(page, count, task, prefix, quietFirst = false) {
  const started = Date.now();
  await page.evaluate(
    ({ count, task, prefix, quietFirst }) => {
      const dock = window.__zuvoDock;
      for (let i = 0; i < count; i++) {
        const groups = dock.groups.filter((g) => g.api.location.type === "grid" && g.id !== "zv-panel");
        const largest = groups.sort((a, b) => b.api.width * b.api.height - a.api.width * a.api.height)[0];
        const params = { kind: "shell", sessionId: null, agentId: null, cwd: null, shell: null, launch: true, resume: false, task: quietFirst && i === 0 ? null : task };
        const base = { id: `${prefix}-${i}`, component: "session", params, title: `T${i}`, renderer: "onlyWhenVisible" };
        const direction = largest && largest.api.width > largest.api.height * 1.6 ? "right" : "below";
        dock.addPanel(largest ? { ...base, position: { referenceGroup: largest, direction } } : base);
      }
    },
    { count, task, prefix, quietFirst },
  );
  await waitInPage(page, (count) => document.querySelectorAll(".zv-session-pane[data-phase=live]").length >= count, count, 120_000);
  return Date.now() - started;
}

/** Waits until `fn(arg)` holds in the page: Playwright's own wait, or the window page's evaluated every 50 ms. */
function waitInPage(page, fn, arg, timeoutMs) {
  if (!WINDOW) return page.waitForFunction(fn, arg, { timeout: timeoutMs, polling: 50 });
  return until(() => page.evaluate(fn, arg), "the page", timeoutMs);
}

async function closePanes(page, prefix) {
  await page.evaluate((prefix) => {
    const dock = window.__zuvoDock;
    for (const panel of [...dock.panels]) if (panel.id.startsWith(prefix)) panel.api.close();
  }, prefix);
  await waitInPage(page, () => document.querySelectorAll(".zv-session-pane").length === 0, null, 60_000);
}

/** Frames for WINDOW_MS, and terminal_write round trips spread over the same time. */
async function measure(page, key) {
  return page.evaluate(
    async ({ key, windowMs, trips }) => {
      const ids = [...document.querySelectorAll(".zv-session-pane")].map((p) => Number(p.dataset.sessionId)).filter((n) => n > 0);
      const frames = [];
      let running = true;
      const loop = (t) => {
        frames.push(t);
        if (running) requestAnimationFrame(loop);
      };
      requestAnimationFrame(loop);
      // How far behind each pane's screen is: the newest time stamp its producer wrote that is on
      // screen, against the clock now (DOM-drawn rows only; a pane without a stamp on screen is left out).
      const lags = [];
      const sampleLags = () => {
        const now = Date.now() % 100_000_000;
        for (const rows of document.querySelectorAll(".zv-session-pane .xterm-rows")) {
          let newest = -1;
          for (const m of (rows.textContent ?? "").matchAll(/@(\d{8})@/g)) newest = Math.max(newest, Number(m[1]));
          if (newest >= 0) lags.push((now - newest + 100_000_000) % 100_000_000);
        }
      };
      const trips_ = [];
      // Where each round trip went: waiting for a connection, in the program, and on the page's main thread after the answer.
      const parts = [];
      performance.setResourceTimingBufferSize(100_000);
      performance.clearResourceTimings();
      const start = performance.now();
      for (let i = 0; i < trips; i++) {
        await new Promise((r) => setTimeout(r, windowMs / trips));
        const t0 = performance.now();
        const r = await fetch("/ipc/terminal_write", { method: "POST", headers: { "X-Zuvo-Key": key, "Content-Type": "application/json" }, body: JSON.stringify({ id: ids[i % ids.length], data: "" }) });
        await r.json();
        const t1 = performance.now();
        trips_.push(t1 - t0);
        const timing = performance.getEntriesByType("resource").filter((e) => e.name.endsWith("/ipc/terminal_write") && e.startTime >= t0).at(-1);
        if (timing) parts.push({ queued: timing.requestStart - timing.startTime, program: timing.responseStart - timing.requestStart, page: t1 - timing.responseEnd });
        if (i % 5 === 4) sampleLags();
      }
      const rest = windowMs - (performance.now() - start);
      if (rest > 0) await new Promise((r) => setTimeout(r, rest));
      running = false;
      const elapsed = performance.now() - start;
      const gaps = frames.slice(1).map((t, i) => t - frames[i]);
      return { frames: frames.length, elapsed, gaps, trips: trips_, parts, lags };
    },
    { key, windowMs: WINDOW_MS, trips: ROUND_TRIPS },
  );
}

/**
 * Keys typed into the first pane, a plain shell, while the others run: for each, the time from the
 * key event to its echo in the pane's drawn rows (ms; null when it did not show within 3 s).
 */
async function echoTimes(page, keys, press) {
  const focused = await page.evaluate(() => {
    // The plain shell's screen holds its prompt and nothing else.
    const quiet = [...document.querySelectorAll(".zv-session-pane")].find((p) => p.querySelector(".xterm-rows")?.textContent?.trim() === "$");
    const input = quiet?.querySelector(".xterm-helper-textarea") ?? null;
    input?.focus();
    return input !== null && document.activeElement === input;
  });
  if (!focused) return [];
  const times = [];
  for (const key of keys) {
    const shown = page.evaluate(
      (key) =>
        new Promise((resolve) => {
          const rows = document.activeElement.closest(".xterm").querySelector(".xterm-rows");
          let typedAt = null;
          const typed = (e) => {
            if (e.key === key) typedAt = performance.now();
          };
          const finish = (ms) => {
            observer.disconnect();
            clearTimeout(timer);
            document.removeEventListener("keydown", typed, true);
            resolve(ms);
          };
          const observer = new MutationObserver(() => {
            if (typedAt !== null && rows.textContent.includes(key)) finish(performance.now() - typedAt);
          });
          observer.observe(rows, { childList: true, subtree: true, characterData: true });
          const timer = setTimeout(() => finish(null), 3000);
          document.addEventListener("keydown", typed, true);
        }),
      key,
    );
    await new Promise((r) => setTimeout(r, 50));
    await press(key);
    times.push(await shown);
    await new Promise((r) => setTimeout(r, 150));
  }
  return times;
}

/**
 * The workbench page, its files answered from `pageDir` when given, by the page's DevTools session so
 * that the commands the page sends are not held (see `servePageFiles`).
 */
async function openPage(bridge, pageDir) {
  if (!pageDir) return openWorkbench(browser, bridge);
  const context = await browser.newContext({ viewport: { width: 1400, height: 860 } });
  await context.addInitScript((key) => {
    window.__ZUVO_INVOKE_KEY__ = key;
  }, bridge.key);
  const page = await context.newPage();
  await servePageFiles(await context.newCDPSession(page), new URL(bridge.url).origin, pageDir);
  await page.goto(bridge.url);
  return { page, context };
}

const pct = (list, p) => {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] ?? NaN;
};
const f = (n) => (Number.isFinite(n) ? n.toFixed(1) : "n/a");

/** The program with its page in headless Chromium: the page, its renderer, its key, and its keyboard. */
async function openHeadless(pageDir) {
  const program = await startProgram({ dataDir: tempDir("zuvo-bench-"), env });
  const { page, context } = await openPage(program.bridge, pageDir);
  await page.waitForSelector("[data-shell=ready]");
  return {
    program,
    page,
    context,
    rendererPid: () => pageRenderer().pid,
    key: async () => program.bridge.key,
    press: (key) => page.keyboard.press(key),
    close: async () => {
      await context.close();
      await program.stop();
    },
  };
}

/**
 * The program in its real window on `display`. The window's key is known only to its page: the
 * bench reads it off the first command the page sends once the bench watches (opening the panes
 * sends some).
 */
async function openWindow(display) {
  const program = await startWindowProgram({ display, dataDir: tempDir("zuvo-bench-"), env });
  const { page } = program;
  await until(() => page.evaluate(() => document.querySelector("[data-shell=ready]") !== null), "the workbench", 60_000);
  await page.evaluate(() => {
    const original = window.fetch;
    window.fetch = function (input, init) {
      const key = init?.headers?.["X-Zuvo-Key"];
      if (typeof key === "string") {
        window.__zuvoBenchKey = key;
        window.fetch = original;
      }
      return original.apply(this, arguments);
    };
  });
  const xdotool = (...args) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display } });
  // With no window manager the keyboard follows the pointer.
  xdotool("mousemove", "800", "500");
  return {
    program,
    page,
    context: null,
    rendererPid: () => program.webProcess(),
    key: () => until(() => page.evaluate(() => window.__zuvoBenchKey ?? null), "a command from the page", 30_000),
    press: async (key) => xdotool("key", key),
    close: () => program.stop(),
  };
}

let xvfb = null;
let display = null;
if (WINDOW) {
  const { startXvfb } = await import(join(here, "..", "frontend", "e2e", "xvfb.mjs"));
  ({ startWindowProgram } = await import(join(here, "..", "frontend", "e2e", "window_page.mjs")));
  xvfb = startXvfb("1600x1000x24");
  display = await until(async () => xvfb.display(), "Xvfb", 10_000);
}
const browser = WINDOW ? null : await launchBrowser({ pageFromFiles: PAGES[0] !== null });
const rows = [];
for (const count of counts) {
  for (const load of loads) for (let rep = 0; rep < REPEAT; rep++) for (const pageDir of WINDOW ? [null] : PAGES) {
    const opened = WINDOW ? await openWindow(display) : await openHeadless(pageDir);
    const { program, page, context } = opened;
    await new Promise((r) => setTimeout(r, 1000));
    const baseRss = rssOf(opened.rendererPid());
    const openTrace = TRACE ? await startTrace(await context.newCDPSession(page)) : null;
    const openMs = await openPanes(page, count, producers[load], "bench", load !== "idle");
    const openEvents = openTrace ? await openTrace() : null;
    const drawn = await page.evaluate(() => [...new Set([...document.querySelectorAll(".zv-terminal")].map((t) => t.dataset.renderer))].join("+"));
    await new Promise((r) => setTimeout(r, 1500));
    const renderer = opened.rendererPid();
    const key = await opened.key();
    const cpuBefore = cpuSeconds(renderer);
    const programCpuBefore = cpuSeconds(program.child.pid);
    const m = await measure(page, key);
    const cpu = (cpuSeconds(renderer) - cpuBefore) / (m.elapsed / 1000);
    const programCpu = (cpuSeconds(program.child.pid) - programCpuBefore) / (m.elapsed / 1000);
    const rss = rssOf(renderer);
    const echoes = load === "idle" ? [] : await echoTimes(page, [..."ABCDEFGHIJKL"], opened.press);
    rows.push({
      count,
      load,
      drawn,
      openMs,
      fps: (m.frames * 1000) / m.elapsed,
      p50: pct(m.gaps, 0.5),
      p95: pct(m.gaps, 0.95),
      trip: pct(m.trips, 0.5),
      rss,
      perPane: (rss - baseRss) / count,
      cpu,
      programCpu,
      queued: pct(m.parts.map((p) => p.queued), 0.5),
      program: pct(m.parts.map((p) => p.program), 0.5),
      pageWait: pct(m.parts.map((p) => p.page), 0.5),
      lag50: pct(m.lags, 0.5),
      lag95: pct(m.lags, 0.95),
      lagMax: Math.max(...m.lags),
      echo: pct(echoes.filter((e) => e !== null), 0.5),
      echoMissed: echoes.filter((e) => e === null).length,
    });
    const r = rows.at(-1);
    console.log(
      `${pageDir ? `[${pageDir}] ` : ""}${WINDOW ? "real window, " : ""}${count} panes, ${load} (${drawn}): opened in ${r.openMs} ms; ${f(r.fps)} frames/s, frame p50 ${f(r.p50)} ms p95 ${f(r.p95)} ms; terminal_write round trip median ${f(r.trip)} ms (medians: ${f(r.queued)} ms before it was sent, ${f(r.program)} ms to the answer, ${f(r.pageWait)} ms on the page after it); screen behind its output by ${f(r.lag50)} ms median, ${f(r.lag95)} ms p95, ${f(r.lagMax)} ms at most; key to its echo drawn median ${f(r.echo)} ms${r.echoMissed ? ` (${r.echoMissed} not shown within 3 s)` : ""}; renderer CPU ${f(r.cpu * 100)} % of a core, program CPU ${f(r.programCpu * 100)} %; renderer RSS ${f(r.rss)} MiB (${f(r.perPane)} MiB per pane)`,
    );
    if (TRACE) {
      console.log(`  main thread while opening (wall/CPU): ${mainThreadTime(openEvents).map((t) => `${t.name} ${f(t.ms)}/${f(t.cpu)}`).join(", ")}`);
      console.log(`  forced style and layout while opening: ${forcedLayoutSites(openEvents).map((t) => `${t.site} ${f(t.ms)}`).join(", ")}`);
      const cdp = await context.newCDPSession(page);
      const layers = await layerReasons(cdp);
      console.log(`  layers: ${layers.layers} (${layers.drawing} drawing); by reason: ${layers.reasons.map(([r, n]) => `${r} ${n}`).join(", ")}`);
      console.log(`  elements asking for a layer: ${(await layerHints(page)).map(([k, n]) => `${k} ${n}`).join(", ")}`);
      // Frames counted in the page over `ms` while `work` records them.
      const countFrames = (ms) =>
        page.evaluate(async (ms) => {
          let n = 0;
          let running = true;
          const loop = () => {
            n += 1;
            if (running) requestAnimationFrame(loop);
          };
          requestAnimationFrame(loop);
          await new Promise((r) => setTimeout(r, ms));
          running = false;
          return n;
        }, ms);
      const stop = await startTrace(cdp, { light: true });
      const frames = await countFrames(TRACE_MS);
      const events = await stop();
      if (process.env.ZUVO_BENCH_TRACE_DIR) writeFileSync(join(process.env.ZUVO_BENCH_TRACE_DIR, `trace-${rows.length}.json`), JSON.stringify({ frames, pageDir, count, load, events }));
      const perFrame = (ms, n = frames) => f(ms / Math.max(1, n));
      const busy = mainThreadBusy(events);
      const phases = renderPhases(events);
      console.log(`  per frame over ${frames} frames (main thread CPU ms): busy ${perFrame(busy.cpu)} (wall ${perFrame(busy.ms)}); ${Object.entries(phases).map(([k, v]) => `${k} ${perFrame(v.cpu)}`).join(", ")}`);
      // Frame intervals longer than one vsync, against the rest: what the main thread did in each, on average.
      const intervals = frameIntervals(events);
      const split = (list) => {
        const sums = new Map();
        for (const i of list) for (const [k, ms] of Object.entries(i.work)) sums.set(k, (sums.get(k) ?? 0) + ms);
        const n = Math.max(1, list.length);
        const busyMs = [...sums.values()].reduce((a, b) => a + b, 0) / n;
        return `${list.length}, busy ${f(busyMs)} ms: ${[...sums.entries()].sort((a, b) => b[1] - a[1]).slice(0, 8).map(([k, ms]) => `${k} ${f(ms / n)}`).join(", ")}`;
      };
      const slow = intervals.filter((i) => i.ms > 20);
      console.log(`  frame intervals over 20 ms: ${split(slow)}`);
      console.log(`  other frame intervals: ${split(intervals.filter((i) => i.ms <= 20))}`);
      console.log(`  collections on the main thread over ${TRACE_MS} ms (wall/CPU ms): ${collections(events).map((c) => `${c.count} ${c.kind} ${f(c.ms)}/${f(c.cpu)}, longest ${f(c.longestMs)}/${f(c.longestCpu)} (heap ${f(c.heapBefore)} → ${f(c.heapAfter)} MiB)`).join("; ")}`);
      const stopProfile = await startJsProfile(cdp);
      const sampled = await countFrames(TRACE_MS);
      const js = await stopProfile();
      console.log(`  script per frame over ${sampled} frames (sampled wall ms): ${js.kinds.filter((k) => k.name !== "(idle)" && k.name !== "(root)").map((k) => `${k.name} ${perFrame(k.ms, sampled)}`).join(", ")}`);
      console.log(`  busiest functions (self, per frame): ${js.functions.map((t) => `${t.name} ${perFrame(t.ms, sampled)}`).join("; ")}`);
      console.log(`  main thread over ${TRACE_MS} ms (wall/CPU): ${mainThreadTime(events).map((t) => `${t.name} ${f(t.ms)}/${f(t.cpu)}`).join(", ")}`);
      console.log(`  busy threads over ${TRACE_MS} ms: ${threadTime(events).map((t) => `${t.name} ${f(t.ms)}`).join(", ")}`);
      await cdp.detach();
    }
    await opened.close();
  }
}
if (WINDOW) {
  xvfb.server.kill();
  process.exit(0);
}

// Opening and closing panes in rounds: the page's heap after a collection, round by round.
for (const pageDir of PAGES) {
  const program = await startProgram({ dataDir: tempDir("zuvo-bench-"), env });
  const { page, context } = await openPage(program.bridge, pageDir);
  await page.waitForSelector("[data-shell=ready]");
  const cdp = await context.newCDPSession(page);
  const heap = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    return (await cdp.send("Runtime.getHeapUsage")).usedSize / 1024 / 1024;
  };
  const heaps = [await heap()];
  for (let round = 0; round < CHURN_ROUNDS; round++) {
    await openPanes(page, CHURN_PANES, producers.agent, `churn${round}`);
    await new Promise((r) => setTimeout(r, 500));
    await closePanes(page, `churn${round}`);
    heaps.push(await heap());
  }
  console.log(`${pageDir ? `[${pageDir}] ` : ""}open and close ${CHURN_PANES} agent-like panes, ${CHURN_ROUNDS} rounds: JS heap after each round ${heaps.map(f).join(", ")} MiB`);
  await context.close();
  await program.stop();
}
await browser.close();
