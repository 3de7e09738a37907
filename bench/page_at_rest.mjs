// The page at rest: CPU of the page's web process and of the program over a quiet minute with six
// idle agent panes (four chat, two terminal), beside the same window with the folder open and no
// panes (the floor) in the same run; resident memory of both processes after it. With --churn=MIN,
// a loop then opens and closes agent panes for MIN minutes and prints the resident memory at its
// start and end (growth would show a leak), with what the page and the program still hold.
// Run: ZUVO_BINARY=build/release/zuvoforge node bench/page_at_rest.mjs [--rest=SECONDS] [--settle=SECONDS] [--churn=MINUTES] [--windows=SECONDS] [--profile]
// --churn-agents=ct names the panes each churn round opens and closes (as --agents does; "ct" unless
// told), and --churn-every=MIN prints what the page holds every MIN minutes of it.
// --churn-kind=K bisects what a closed terminal pane leaves behind: "agents" (the launcher's panes,
// the default), "shell" (shell terminal panes: no agent, no composer), "unconnected" (terminal panes
// that never start or attach a session), "xterm" and "xterm-webgl" (bare emulators in a plain element,
// no pane, DOM or WebGL renderer), "dock" (Problems panes opened and closed the same way: the dock and
// a light view without a terminal), "none" (the churn's waits alone, to see what the page grows at rest).
// --memory-dump prints the web process's allocators (Chromium's memory dumps) that the six panes and
// the churn grew.
// --focus=terminal puts the keyboard in the last terminal pane before the rest, --focus=composer in the
// last chat pane's composer (else it stays where the launch left it).
// --windows=S also prints the web process's CPU in each S-second window of the rest, which shows
// what the agents' first minute costs against the minutes after it.
// ZUVO_BENCH_PAGES=dir1,dir2 serves the page from each front-end build folder in turn (ZUVO_BENCH_REPEAT
// rounds, alternating), so builds of the page are compared against one program in one run.
// --trace traces the rest of both scenes (which then costs more than untraced) and prints what ran:
// timers and animation frames by where they were set, style, layout and paint, and what invalidated them.
// --tick traces the rest of both scenes and prints what one frame drawn by a timer costs, by phase of
// the main thread and by thread of the web process, what each paint began at, and the composited layers.
// --frames=S (with --window) records S seconds of WebKit's timeline after the rest of the six panes
// and prints the frames drawn in them: where each laid the page out and what it painted.
// --window measures the real window (WebKitGTK under an Xvfb of the bench's own, the page driven
// through WebKit's remote inspector) in place of headless Chromium: the rest's CPU and RSS, with the
// renderer each terminal pane drew with, and with --churn the launcher's agent panes opened and
// closed as a user does (--churn-agents; the other churn kinds are headless only). ZUVO_BENCH_BINARIES=bin1,bin2 there compares
// builds of the program in one run (ZUVO_BENCH_REPEAT rounds, alternating), as ZUVO_BENCH_PAGES does
// headless.
// --still-durations (with --window) measures the six panes a second time in each round with the page's
// live durations ("Ready 16s") held at their first text, which shows what their ticking costs.
// --bare-ticks (with --window) measures the reference scene a second time in each round with three
// small texts of its own, far apart, written on whole seconds 50 ms apart as the durations' three
// regions are: what three small frames a second cost the engine in the lightest page.
import { readdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

const here = import.meta.dirname;
const { startRestCauses } = await import(join(here, "rest_causes.mjs"));
const { startTickFrames } = await import(join(here, "tick_frames.mjs"));
const { describeWindowFrames } = await import(join(here, "window_frames.mjs"));
const { closePanes: closeWindowPanes, launchInWindow: launchInPage, startWindowProgram, trustWorkbench } = await import(join(here, "..", "frontend", "e2e", "window_page.mjs"));
const { launchAgents, launchBrowser, openWorkbench, servesWorkbench, startProgram, tempDir, until, callCommand } = await import(join(here, "..", "frontend", "e2e", "harness.mjs"));
const WINDOW = process.argv.includes("--window");
const option = (name, fallback) => Number(process.argv.find((a) => a.startsWith(`--${name}=`))?.split("=")[1] ?? fallback);
const REST_S = option("rest", 60);
const CHURN_MIN = option("churn", 0);
const PROFILE = process.argv.includes("--profile");
const WINDOW_S = option("windows", 0);
const FRAMES_S = option("frames", 0);
const TRACE = process.argv.includes("--trace");
const TICK = process.argv.includes("--tick");
const STILL_DURATIONS = process.argv.includes("--still-durations");
const BARE_TICKS = process.argv.includes("--bare-ticks");
const FAKES = resolve(here, "..", "tests", "fixtures", "agents", "bin");
// Claude Code in its chat view, Codex in its terminal.
const SETTINGS = { "agents.claudeView": "chat", "agents.codexView": "terminal", ...JSON.parse(process.env.ZUVO_BENCH_SETTINGS ?? "{}") };
// --agents=cccctt names the panes: c a Claude Code chat pane, t a Codex terminal pane.
const AGENTS = [...(process.argv.find((a) => a.startsWith("--agents="))?.split("=")[1] ?? "cccctt")].map((k) => (k === "c" ? "Claude Code" : "Codex CLI"));
const CHURN_AGENTS = [...(process.argv.find((a) => a.startsWith("--churn-agents="))?.split("=")[1] ?? "ct")].map((k) => (k === "c" ? "Claude Code" : "Codex CLI"));
const CHURN_EVERY_MIN = option("churn-every", 0);
const CHURN_KIND = process.argv.find((a) => a.startsWith("--churn-kind="))?.split("=")[1] ?? "agents";
const CHURN_KINDS = ["agents", "shell", "unconnected", "dock", "xterm", "xterm-webgl", "none"];
if (!CHURN_KINDS.includes(CHURN_KIND)) throw new Error(`--churn-kind takes ${CHURN_KINDS.join(", ")}`);
const MEMORY_DUMP = process.argv.includes("--memory-dump");
const SETTLE_MS = option("settle", 5) * 1000;
const FOCUS = process.argv.find((a) => a.startsWith("--focus="))?.split("=")[1] ?? "launch";
const FOCUS_FIELDS = { terminal: ".zv-session-pane .xterm-helper-textarea", composer: "textarea.zv-chat-input" };
if (FOCUS !== "launch" && !FOCUS_FIELDS[FOCUS]) throw new Error("--focus takes launch, terminal or composer");
/** Puts the keyboard where --focus says, in the page. */
const focusForRest = (page) => FOCUS !== "launch" && page.evaluate((selector) => [...document.querySelectorAll(selector)].at(-1)?.focus(), FOCUS_FIELDS[FOCUS]);
const PAGES = process.env.ZUVO_BENCH_PAGES ? process.env.ZUVO_BENCH_PAGES.split(",") : [null];
const REPEAT = Number(process.env.ZUVO_BENCH_REPEAT ?? 1);

/** Waits out the rest; with --windows, answers the web process's CPU (% of a core) in each window of it. */
async function restInWindows(renderer) {
  if (!WINDOW_S) return sleep(REST_S * 1000).then(() => []);
  const windows = [];
  for (let left = REST_S, last = cpuSeconds(renderer); left > 0; left -= WINDOW_S) {
    const s = Math.min(WINDOW_S, left);
    await sleep(s * 1000);
    const now = cpuSeconds(renderer);
    windows.push((100 * (now - last)) / s);
    last = now;
  }
  return windows;
}

function printWindows(agents, floor) {
  if (!WINDOW_S) return;
  const windows = (m) => m.windows.map((w) => w.toFixed(1)).join(" ");
  console.log(`web process per ${WINDOW_S} s window (% of a core), with agents: ${windows(agents)}`);
  console.log(`web process per ${WINDOW_S} s window (% of a core), no panes:    ${windows(floor)}`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ticksPerSecond = 100;
const cpuSeconds = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
};
// The web process's memory by kind (/proc/PID/smaps_rollup): anonymous memory is the page's own
// heaps, the rest shared or file-backed.
const smapsMib = (pid) => {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0) / 1024;
  return { anonymous: field("Anonymous"), "shared clean": field("Shared_Clean"), "private dirty": field("Private_Dirty") };
};
const rssMib = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0) / 1024;

function scene() {
  const folder = tempDir("zuvo-bench-rest-");
  writeFileSync(join(folder, "app.ts"), "export const app = 1;\n");
  const bin = tempDir("zuvo-bench-rest-bin-");
  for (const id of ["claude", "codex"]) symlinkSync(join(FAKES, id), join(bin, id));
  writeFileSync(join(bin, "bash"), "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n", { mode: 0o755 });
  const home = tempDir("zuvo-bench-rest-home-");
  return { ZUVO_OPEN_PATH: folder, PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, SHELL: join(bin, "bash"), PS1: "$ ", FAKE_AGENT_LOG: join(home, "fake-agents.log") };
}

/** The page's renderer: the one renderer whose memory grows when the page fills a marker buffer. */
async function pageRendererPid(browser, page) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  await cdp.detach();
  const pids = processInfo.filter((p) => p.type === "renderer").map((p) => p.id);
  const before = new Map(pids.map((pid) => [pid, rssMib(pid)]));
  await page.evaluate(() => (window.__marker = new Uint8Array(64 * 1024 * 1024).fill(1)).length);
  const pid = pids.find((p) => rssMib(p) - before.get(p) > 32);
  await page.evaluate(() => delete window.__marker);
  if (pid === undefined) throw new Error("the page's web process could not be told apart");
  return pid;
}

/**
 * The web process's memory by allocator (bytes by path, as "partition_alloc/partitions/buffer"), from
 * one detailed memory dump of Chromium's memory tracing: which of its heaps holds what RSS shows.
 */
async function allocatorSizes(browser, renderer) {
  const cdp = await browser.newBrowserCDPSession();
  const events = [];
  cdp.on("Tracing.dataCollected", ({ value }) => events.push(...value));
  const done = new Promise((r) => cdp.once("Tracing.tracingComplete", r));
  await cdp.send("Tracing.start", {
    traceConfig: { includedCategories: ["disabled-by-default-memory-infra"], excludedCategories: ["*"], memoryDumpConfig: { triggers: [] } },
    transferMode: "ReportEvents",
  });
  const { success } = await cdp.send("Tracing.requestMemoryDump", { deterministic: true, levelOfDetail: "detailed" });
  await cdp.send("Tracing.end");
  await done;
  await cdp.detach();
  if (!success) throw new Error("the browser made no memory dump");
  const sizes = new Map();
  for (const event of events) {
    if (event.ph !== "v" || event.pid !== renderer) continue;
    for (const [path, node] of Object.entries(event.args?.dumps?.allocators ?? {})) {
      const size = node.attrs?.size;
      if (size?.units === "bytes") sizes.set(path, Number.parseInt(size.value, 16));
    }
  }
  if (sizes.size === 0) throw new Error(`the memory dump holds nothing of the web process ${renderer}`);
  return sizes;
}

/** The allocators that grew most between two dumps, four levels deep (MiB). */
function allocatorGrowth(before, after, count = 24) {
  const depth = (path) => path.split("/").length;
  const rows = [...after]
    .filter(([path]) => depth(path) <= 4 && !/0x[0-9a-f]+/.test(path))
    .map(([path, bytes]) => [path, (bytes - (before.get(path) ?? 0)) / 1024 / 1024, bytes / 1024 / 1024])
    .filter(([, grown]) => Math.abs(grown) >= 0.05)
    .sort((a, b) => b[1] - a[1])
    .slice(0, count);
  return rows.length ? rows.map(([path, grown, now]) => `    ${grown >= 0 ? "+" : ""}${grown.toFixed(2).padStart(7)} MiB (now ${now.toFixed(1)})  ${path}`).join("\n") : "    none grew by 0.05 MiB or more";
}

async function agentPaneCount(page) {
  return (await page.locator(".zv-chat").count()) + (await page.locator(".zv-session-pane[data-session-id]:not([data-session-id=''])").count());
}

/** Samples the page's JavaScript over the rest and prints the functions that held the most samples. */
async function profileRest(context, page, seconds) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 1000 });
  await cdp.send("Profiler.start");
  await sleep(seconds * 1000);
  const { profile } = await cdp.send("Profiler.stop");
  const self = new Map();
  const dt = new Map(profile.nodes.map((n) => [n.id, 0]));
  profile.samples.forEach((id, i) => dt.set(id, dt.get(id) + (profile.timeDeltas[i] ?? 0)));
  for (const node of profile.nodes) {
    const f = node.callFrame;
    const key = `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}:${f.lineNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + dt.get(node.id));
  }
  const top = [...self].filter(([k]) => !k.startsWith("(idle)") && !k.startsWith("(program)")).sort((a, b) => b[1] - a[1]).slice(0, 15);
  console.log(`  page JS over ${seconds} s (self time, ms):`);
  for (const [k, us] of top) console.log(`    ${(us / 1000).toFixed(1).padStart(8)}  ${k}`);
}

/** Where the page allocated over ten seconds, by allocating function. */
async function allocationSummary(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("HeapProfiler.enable");
  await cdp.send("HeapProfiler.startSampling", { samplingInterval: 4096, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true });
  await sleep(10_000);
  const { profile } = await cdp.send("HeapProfiler.stopSampling");
  const bySite = new Map();
  const walk = (node, stack) => {
    const f = node.callFrame;
    const here = `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}:${f.lineNumber + 1}:${f.columnNumber + 1}`;
    const path = [...stack, here].slice(-3).join(" < ");
    if (node.selfSize) bySite.set(path, (bySite.get(path) ?? 0) + node.selfSize);
    for (const child of node.children) walk(child, [...stack, here]);
  };
  walk(profile.head, []);
  console.log("  allocations over 10 s (KiB, innermost last):");
  for (const [k, bytes] of [...bySite].sort((a, b) => b[1] - a[1]).slice(0, 15)) console.log(`    ${(bytes / 1024).toFixed(0).padStart(8)}  ${k}`);
}

/** Five seconds of the renderer's timeline: the event kinds that took the most time. */
async function traceSummary(context, page) {
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", ({ value }) => events.push(...value));
  const done = new Promise((r) => cdp.once("Tracing.tracingComplete", r));
  await cdp.send("Tracing.start", { categories: "devtools.timeline,disabled-by-default-devtools.timeline,v8.execute,blink,cc", transferMode: "ReportEvents" });
  await sleep(5000);
  await cdp.send("Tracing.end");
  await done;
  const total = new Map();
  for (const e of events) if (e.ph === "X" && e.dur) total.set(`${e.name} (${e.cat})`, (total.get(`${e.name} (${e.cat})`) ?? 0) + e.dur);
  console.log("  timeline over 5 s (ms):");
  for (const [k, us] of [...total].sort((a, b) => b[1] - a[1]).slice(0, 20)) console.log(`    ${(us / 1000).toFixed(1).padStart(8)}  ${k}`);
}

/** Counts the page's DOM changes (text, attributes, children) by the changed element's place. */
function watchMutations(page) {
  return page.evaluate(() => {
    const counts = new Map();
    const place = (node) => {
      const el = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
      const parts = [];
      for (let e = el; e && parts.length < 3; e = e.parentElement) if (typeof e.className === "string" && e.className) parts.unshift(`${e.tagName.toLowerCase()}.${e.className.trim().split(/\s+/)[0]}`);
      return parts.join(" > ") || el?.tagName.toLowerCase() || "?";
    };
    const observer = new MutationObserver((records) => {
      for (const r of records) {
        const key = `${r.type}${r.attributeName ? `[${r.attributeName}]` : ""} ${place(r.target)}`;
        counts.set(key, (counts.get(key) ?? 0) + 1);
      }
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    window.__restMutations = { observer, counts };
  });
}

function takeMutations(page) {
  return page.evaluate(() => {
    const { observer, counts } = window.__restMutations;
    observer.disconnect();
    return [...counts].sort((a, b) => b[1] - a[1]).slice(0, 20);
  });
}

/** The page's own counters of style, layout and script work over the rest, and its running animations. */
async function pageWork(context, page, seconds, body) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const read = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  const before = await read();
  const calls = new Map();
  const count = (request) => {
    const path = new URL(request.url()).pathname;
    if (path.startsWith("/ipc/")) calls.set(path.slice(5), (calls.get(path.slice(5)) ?? 0) + 1);
  };
  page.on("request", count);
  await watchMutations(page);
  await body();
  page.off("request", count);
  const mutations = await takeMutations(page);
  console.log(`  DOM changes over ${seconds} s, by element: ${mutations.length ? mutations.map(([where, n]) => `${where} ${n}`).join("; ") : "none"}`);
  const after = await read();
  console.log(`  commands the page called over ${seconds} s: ${calls.size ? [...calls].sort((a, b) => b[1] - a[1]).map(([name, n]) => `${name} ${n}`).join(", ") : "none"}`);
  const names = ["TaskDuration", "ScriptDuration", "RecalcStyleDuration", "LayoutDuration", "RecalcStyleCount", "LayoutCount"];
  await traceSummary(context, page);
  await allocationSummary(context, page);
  const animations = await page.evaluate(() => document.getAnimations().map((a) => `${a.constructor.name}:${a.animationName ?? ""} on ${a.effect?.target?.className ?? "?"}`));
  console.log(`  page work over ${seconds} s: ${names.map((n) => `${n} ${(after[n] - before[n]).toFixed(n.endsWith("Count") ? 0 : 3)}`).join(", ")}`);
  console.log(`  running animations: ${animations.length ? animations.join("; ") : "none"}`);
}

async function measure(browser, withAgents, pageDir) {
  const env = scene();
  const program = await startProgram({ dataDir: tempDir("zuvo-bench-rest-data-"), env });
  try {
    for (const [key, value] of Object.entries(SETTINGS)) await callCommand(program.bridge, "settings_set_user", { key, value });
    const { page, context } = await openWorkbench(browser, program.bridge, { pageDir });
    try {
      await page.waitForSelector("[data-shell=ready]", { timeout: 20_000 });
      await page.locator(".zv-trust-banner").getByRole("button", { name: "Trust this folder" }).click();
      if (withAgents) {
        await launchAgents(page, AGENTS);
        await until(async () => (await agentPaneCount(page)) === AGENTS.length, `${AGENTS.length} agent panes`, 60_000);
        await focusForRest(page);
      }
      await sleep(SETTLE_MS);
      const renderer = await pageRendererPid(browser, page);
      const pid = program.child.pid;
      const start = { renderer: cpuSeconds(renderer), program: cpuSeconds(pid), at: performance.now() };
      const threads = () => {
        const out = new Map();
        for (const tid of readdirSync(`/proc/${renderer}/task`)) {
          try {
            const name = readFileSync(`/proc/${renderer}/task/${tid}/comm`, "utf8").trim();
            const fields = readFileSync(`/proc/${renderer}/task/${tid}/stat`, "utf8").split(") ")[1].split(" ");
            out.set(`${name} ${tid}`, Number(fields[11]) + Number(fields[12]));
          } catch {}
        }
        return out;
      };
      const threadsBefore = PROFILE ? threads() : null;
      const windows = [];
      const rest = async () => {
        if (PROFILE && withAgents) return profileRest(context, page, REST_S);
        if (TRACE) {
          const stop = await startRestCauses(await context.newCDPSession(page));
          await sleep(REST_S * 1000);
          console.log(`${withAgents ? "with agents" : "no panes"}, traced ${REST_S} s:\n${(await stop()).join("\n")}`);
          return;
        }
        if (TICK) {
          const stop = await startTickFrames(await context.newCDPSession(page));
          await sleep(REST_S * 1000);
          console.log(`${withAgents ? "with agents" : "no panes"}, traced ${REST_S} s:\n${(await stop()).join("\n")}`);
          return;
        }
        windows.push(...(await restInWindows(renderer)));
      };
      if (PROFILE) await pageWork(context, page, REST_S, rest);
      else await rest();
      const wall = (performance.now() - start.at) / 1000;
      if (threadsBefore) {
        const after = threads();
        const busy = [...after].map(([k, t]) => [k, t - (threadsBefore.get(k) ?? 0)]).filter(([, t]) => t > 0).sort((a, b) => b[1] - a[1]);
        console.log(`  web process threads (% of a core): ${busy.map(([k, t]) => `${k.split(" ")[0]} ${((100 * t) / ticksPerSecond / wall).toFixed(1)}`).join(", ")}`);
      }
      const result = {
        rendererCpu: (100 * (cpuSeconds(renderer) - start.renderer)) / wall,
        programCpu: (100 * (cpuSeconds(pid) - start.program)) / wall,
        rendererRss: rssMib(renderer),
        programRss: rssMib(pid),
        windows,
        terminals: await page.evaluate(terminalRenderers),
        allocators: MEMORY_DUMP ? await allocatorSizes(browser, renderer) : null,
      };
      if (withAgents && CHURN_MIN > 0) result.churn = await churn(browser, page, renderer, program);
      return result;
    } finally {
      await context.close();
    }
  } finally {
    await program.stop();
  }
}

/** Closes dock panes as a user does: the tab's close button, then "Stop Process" where a session still runs. */
async function closePanes(page, ids) {
  // (The dock's own close leaves the session running in the background, as "Keep Running" does.)
  for (const id of ids) {
    // The button's own click: a pointer click at its place can land on a notice lying over the tab.
    await page.evaluate((id) => window.__zuvoDock.getPanel(id).view.tab.element.querySelector(".zv-tab-close").click(), id);
    // A session still running asks first; one that has ended closes with its pane.
    const dialog = page.getByRole("dialog").filter({ hasText: "Process still running" });
    const asked = await until(async () => ((await dialog.count()) > 0 ? "asked" : (await page.evaluate((id) => !window.__zuvoDock.getPanel(id), id)) ? "closed" : null), "the pane to ask or close", 30_000);
    if (asked === "asked") {
      await dialog.getByRole("button", { name: "Stop Process" }).click();
      await dialog.waitFor({ state: "detached" });
    }
  }
}

/** Opens panes straight in the dock, each split off the last: terminals with a shell session or never connecting one, or Problems views. */
async function openPanes(page, count, kind) {
  return page.evaluate(
    ({ count, kind }) => {
      const dock = window.__zuvoDock;
      const ids = [];
      for (let i = 0; i < count; i++) {
        const id = `${kind === "dock" ? "problems" : "session"}-churn-${Date.now().toString(36)}-${i}`;
        const last = dock.panels.filter((p) => p.group.id !== "zuvo-panel").at(-1);
        const pane =
          kind === "dock"
            ? { component: "problems", params: {}, title: "Problems" }
            : { component: "session", params: { kind: "shell", sessionId: null, agentId: null, cwd: null, shell: null, launch: kind === "shell", resume: false }, title: "Terminal", renderer: "always" };
        dock.addPanel({ id, ...pane, ...(last ? { position: { referencePanel: last, direction: "right" } } : {}) });
        ids.push(id);
      }
      return ids;
    },
    { count, kind },
  );
}

/** Bare emulators in plain elements, with some coloured output, disposed after the round's wait: no pane, no session. */
async function xtermRound(page, count, webgl) {
  await page.evaluate(
    async ({ count, webgl }) => {
      const x = await window.__zuvoComponents.terminal();
      const made = [];
      for (let i = 0; i < count; i++) {
        const host = document.createElement("div");
        host.style.cssText = `position:fixed;left:${i * 20}px;top:0;width:640px;height:320px;z-index:-1`;
        document.body.append(host);
        const term = new x.Terminal({ scrollback: 10000, allowProposedApi: true });
        term.open(host);
        if (webgl) {
          try {
            term.loadAddon(new x.WebglAddon());
          } catch {
            // No context: the DOM renderer draws.
          }
        }
        await new Promise((r) => term.write("\x1b[32m$\x1b[0m some output of a program \x1b[1mline\x1b[0m\r\n".repeat(120), r));
        made.push({ host, term });
      }
      window.__churnTerms = made;
    },
    { count, webgl },
  );
  await sleep(2000);
  await page.evaluate(() => {
    for (const { host, term } of window.__churnTerms) {
      term.dispose();
      host.remove();
    }
    delete window.__churnTerms;
  });
}

/** One round of the churn: opens the round's panes (or emulators), lets them run two seconds, closes them. */
async function churnRound(page) {
  const count = CHURN_AGENTS.length;
  if (CHURN_KIND === "none") return sleep(2000);
  if (CHURN_KIND === "xterm" || CHURN_KIND === "xterm-webgl") return xtermRound(page, count, CHURN_KIND === "xterm-webgl");
  if (CHURN_KIND === "dock") {
    const ids = await openPanes(page, count, "dock");
    await sleep(2000);
    await closePanes(page, ids);
    return until(async () => (await page.evaluate((ids) => ids.every((id) => !window.__zuvoDock.getPanel(id)), ids)), "the round's panes closed", 30_000);
  }
  if (CHURN_KIND === "shell" || CHURN_KIND === "unconnected") {
    const ids = await openPanes(page, count, CHURN_KIND);
    const phase = CHURN_KIND === "shell" ? "live" : "disconnected";
    const phases = () => page.evaluate((ids) => ids.map((id) => window.__zuvoDock.getPanel(id)?.view.content.element.querySelector(".zv-session-pane")?.dataset.phase), ids);
    await until(async () => (await phases()).every((p) => p === phase), `the round's ${phase} terminal panes`, 60_000);
    await sleep(2000);
    await closePanes(page, ids);
    return until(async () => (await page.evaluate((ids) => ids.every((id) => !window.__zuvoDock.getPanel(id)), ids)), "the round's panes closed", 30_000);
  }
  await launchAgents(page, CHURN_AGENTS);
  await until(async () => (await agentPaneCount(page)) === AGENTS.length + CHURN_AGENTS.length, "the round's agent panes", 60_000);
  await sleep(2000);
  // As a user closes them: the tab's close button, then "Stop Process", which ends the session.
  const ids = await page.evaluate((n) => window.__zuvoDock.panels.filter((p) => p.group.id !== "zuvo-panel").slice(-n).map((p) => p.id), CHURN_AGENTS.length);
  await closePanes(page, ids);
  return until(async () => (await agentPaneCount(page)) === AGENTS.length, "the round's panes closed", 30_000);
}

/** Opens and closes agent panes for the churn minutes; resident memory at the start and the end. */
async function churn(browser, page, renderer, program) {
  const pid = program.child.pid;
  const cdp = await page.context().newCDPSession(page);
  // The page's JavaScript heap after a full collection: what the page still holds on to.
  const heapMib = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    return (await cdp.send("Runtime.getHeapUsage")).usedSize / 1024 / 1024;
  };
  // The script heap's reserved size, what the DOM's own heap and array buffers hold beside it.
  const heapParts = async () => {
    const usage = await cdp.send("Runtime.getHeapUsage");
    const mib = (n) => (typeof n === "number" ? `${(n / 1024 / 1024).toFixed(1)}` : "?");
    return `reserved ${mib(usage.totalSize)}, DOM heap ${mib(usage.embedderHeapUsedSize)}, buffers ${mib(usage.backingStorageSize)}`;
  };
  // What the program still holds: its sessions, threads and open files.
  const held = async () => ({
    sessions: (await callCommand(program.bridge, "terminal_list")).body.length + (await callCommand(program.bridge, "agent_chat_list")).body.length,
    threads: readdirSync(`/proc/${pid}/task`).length,
    fds: readdirSync(`/proc/${pid}/fd`).length,
  });
  // After a full collection: the page's DOM nodes, documents and listeners still alive.
  const sample = async () => {
    const heap = await heapMib();
    const { nodes, documents, jsEventListeners } = await cdp.send("Memory.getDOMCounters");
    return { renderer: rssMib(renderer), rendererSmaps: smapsMib(renderer), program: rssMib(pid), heap, nodes, documents, listeners: jsEventListeners, ...(await held()) };
  };
  const first = await sample();
  const firstAllocators = MEMORY_DUMP ? await allocatorSizes(browser, renderer) : null;
  const ends = Date.now() + CHURN_MIN * 60_000;
  let rounds = 0;
  let report = CHURN_EVERY_MIN > 0 ? Date.now() + CHURN_EVERY_MIN * 60_000 : Number.POSITIVE_INFINITY;
  while (Date.now() < ends) {
    if (Date.now() >= report) {
      report += CHURN_EVERY_MIN * 60_000;
      const now = await sample();
      if (firstAllocators) console.log(`  allocators grown since the churn began (round ${rounds}):\n${allocatorGrowth(firstAllocators, await allocatorSizes(browser, renderer))}`);
      console.log(`  churn round ${rounds}: web process ${now.renderer.toFixed(0)} MiB (${Object.entries(now.rendererSmaps).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(", ")}), JS heap ${now.heap.toFixed(1)} MiB (${await heapParts()}), DOM nodes ${now.nodes}, listeners ${now.listeners}, sessions ${now.sessions}`);
    }
    await churnRound(page);
    rounds++;
  }
  await sleep(SETTLE_MS);
  const last = await sample();
  if (firstAllocators) console.log(`  allocators grown over the churn (${rounds} rounds of ${CHURN_KIND}):\n${allocatorGrowth(firstAllocators, await allocatorSizes(browser, renderer))}`);
  return { rounds, first, last };
}

/** The agent panes of the window's page: chat panes and terminal panes with a session. */
const windowAgentPanes = () => document.querySelectorAll(".zv-chat").length + document.querySelectorAll(".zv-session-pane[data-session-id]:not([data-session-id=''])").length;

/** The churn in the real window: agent panes launched and closed as a user does, for the churn minutes. */
async function windowChurn(page, renderer, pid) {
  const sample = async () => {
    await page.collectGarbage();
    return {
      renderer: rssMib(renderer),
      rendererSmaps: smapsMib(renderer),
      program: rssMib(pid),
      nodes: await page.evaluate(() => document.getElementsByTagName("*").length),
      threads: readdirSync(`/proc/${pid}/task`).length,
      fds: readdirSync(`/proc/${pid}/fd`).length,
    };
  };
  // The page's elements by class, to name what a growing count is made of.
  const classes = () =>
    page.evaluate(() => {
      const counts = {};
      for (const el of document.getElementsByTagName("*")) for (const name of el.classList) counts[name] = (counts[name] ?? 0) + 1;
      return counts;
    });
  const line = (s) => `web process ${s.renderer.toFixed(0)} MiB (${Object.entries(s.rendererSmaps).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(", ")}), program ${s.program.toFixed(0)} MiB, elements ${s.nodes}, threads ${s.threads}, open files ${s.fds}`;
  const first = await sample();
  const firstClasses = await classes();
  const firstHeap = await page.heapClasses();
  const ends = Date.now() + CHURN_MIN * 60_000;
  let report = CHURN_EVERY_MIN > 0 ? Date.now() + CHURN_EVERY_MIN * 60_000 : Number.POSITIVE_INFINITY;
  let rounds = 0;
  while (Date.now() < ends) {
    if (Date.now() >= report) {
      report += CHURN_EVERY_MIN * 60_000;
      console.log(`  churn round ${rounds}: ${line(await sample())}`);
    }
    await launchInPage(page, CHURN_AGENTS);
    await until(async () => (await page.evaluate(windowAgentPanes)) === AGENTS.length + CHURN_AGENTS.length, "the round's agent panes", 60_000);
    await sleep(2000);
    const ids = await page.evaluate((n) => window.__zuvoDock.panels.filter((p) => p.group.id !== "zuvo-panel").slice(-n).map((p) => p.id), CHURN_AGENTS.length);
    await closeWindowPanes(page, ids);
    await until(async () => (await page.evaluate(windowAgentPanes)) === AGENTS.length, "the round's panes closed", 30_000);
    rounds++;
  }
  await sleep(SETTLE_MS);
  const last = await sample();
  const lastClasses = await classes();
  const grown = Object.entries(lastClasses)
    .map(([name, n]) => [name, n - (firstClasses[name] ?? 0)])
    .filter(([, d]) => d > 0)
    .sort((a, b) => b[1] - a[1])
    .slice(0, 12);
  console.log(`churn in the real window, ${CHURN_MIN} min (${rounds} rounds of ${CHURN_AGENTS.length} agent panes opened and closed):\n  start: ${line(first)}\n  end:   ${line(last)}`);
  console.log(`  elements grown, by class: ${grown.map(([name, d]) => `${name} +${d}`).join(", ") || "none"}`);
  const heapGrown = [...(await page.heapClasses())]
    .map(([name, e]) => [name, e.count - (firstHeap.get(name)?.count ?? 0), e.bytes - (firstHeap.get(name)?.bytes ?? 0)])
    .filter(([, , bytes]) => bytes > 0)
    .sort((a, b) => b[2] - a[2])
    .slice(0, 8);
  console.log(`  script heap grown, by class: ${heapGrown.map(([name, n, bytes]) => `${name} +${n} (${(bytes / 1024).toFixed(0)} KiB)`).join(", ") || "none"}`);
  return { rounds, first, last };
}

/** The renderer each terminal pane of the page draws with, as its emulator's container records it. */
const terminalRenderers = () => [...document.querySelectorAll(".zv-session-pane .xterm")].map((el) => el.parentElement?.closest("[data-renderer]")?.dataset.renderer ?? "?");

/**
 * Holds every live duration of the page at its text: writes to a text node inside a duration are
 * dropped, so the rest runs without their ticks and everything else stays as it is.
 */
const holdDurations = () => {
  // A duration's box is drawn once, then a tick flips its digit cells or, at a new shape, builds them
  // again: both are held once the box shows something.
  const { setAttribute, replaceChildren } = Element.prototype;
  Element.prototype.setAttribute = function (name, value) {
    if (!(name === "data-digit" && this.isConnected)) setAttribute.call(this, name, value);
  };
  Element.prototype.replaceChildren = function (...nodes) {
    if (!(this.classList.contains("zv-since") && this.firstChild)) replaceChildren.apply(this, nodes);
  };
};

/**
 * Three small texts of the bench's own, roughly where the durations' regions are (left side bar,
 * canvas, right side bar), each in a box placed on the page, rewritten on whole seconds 50 ms apart:
 * three frames a second of one small change each, as the durations' ticks draw.
 */
const tickBareTexts = () => {
  const texts = [
    [0.2, 0.8],
    [0.6, 0.6],
    [0.85, 0.2],
  ].map(([x, y]) => {
    const box = document.createElement("div");
    box.style.cssText = `position:fixed;left:${Math.round(x * innerWidth)}px;top:${Math.round(y * innerHeight)}px;font-size:12px;pointer-events:none`;
    box.textContent = "10s";
    document.body.append(box);
    return box.firstChild;
  });
  let second = 10;
  const tick = () =>
    setTimeout(() => {
      const text = `${(second = second === 59 ? 10 : second + 1)}s`;
      texts.forEach((node, i) => setTimeout(() => (node.data = text), i * 50));
      tick();
    }, 1000 - (Date.now() % 1000));
  tick();
};

/**
 * The six-pane scene (or the empty one) in the real window of `binary`: the rest's CPU and RSS.
 * `prepare`, when given, runs in the page once the workbench is trusted, before any pane opens.
 */
async function measureWindow(display, withAgents, binary, prepare = null) {
  const env = scene();
  const dataDir = tempDir("zuvo-bench-rest-data-");
  // The window's bridge names its key to no one outside, so the settings go in through a headless
  // start on the same data folder first.
  const setup = await startProgram({ dataDir, env, binary });
  for (const [key, value] of Object.entries(SETTINGS)) await callCommand(setup.bridge, "settings_set_user", { key, value });
  await setup.stop();
  const program = await startWindowProgram({ display, dataDir, env, binary });
  try {
    const { page } = program;
    await trustWorkbench(page);
    if (prepare) await page.evaluate(prepare);
    if (withAgents) {
      await launchInPage(page, AGENTS);
      await until(async () => (await page.evaluate(windowAgentPanes)) === AGENTS.length, `${AGENTS.length} agent panes`, 60_000);
      await focusForRest(page);
    }
    await sleep(SETTLE_MS);
    const renderer = program.webProcess();
    const pid = program.child.pid;
    const start = { renderer: cpuSeconds(renderer), program: cpuSeconds(pid), at: performance.now() };
    const windows = await restInWindows(renderer);
    const wall = (performance.now() - start.at) / 1000;
    const result = {
      rendererCpu: (100 * (cpuSeconds(renderer) - start.renderer)) / wall,
      programCpu: (100 * (cpuSeconds(pid) - start.program)) / wall,
      rendererRss: rssMib(renderer),
      programRss: rssMib(pid),
      terminals: await page.evaluate(terminalRenderers),
      focus: await page.evaluate(() => document.activeElement?.className || document.activeElement?.tagName),
      windows,
    };
    if (withAgents && FRAMES_S > 0) result.frames = describeWindowFrames(await page.timeline(FRAMES_S * 1000), FRAMES_S);
    if (withAgents && CHURN_MIN > 0) result.churn = await windowChurn(page, renderer, pid);
    return result;
  } finally {
    await program.stop();
  }
}

const probe = await startProgram({ dataDir: tempDir("zuvo-bench-") });
if (probe.skip || !(await servesWorkbench(probe.bridge))) {
  console.log(`page at rest skipped: ${probe.skip ?? "the program does not serve the workbench page"}`);
  await probe.stop?.();
  process.exit(0);
}
await probe.stop();

const line = (what, m) =>
  `${what}: web process ${m.rendererCpu.toFixed(2)} % of a core, ${m.rendererRss.toFixed(0)} MiB; program ${m.programCpu.toFixed(2)} % of a core, ${m.programRss.toFixed(0)} MiB`;
if (WINDOW) {
  const { startXvfb } = await import(join(here, "..", "frontend", "e2e", "xvfb.mjs"));
  const xvfb = startXvfb("1600x1000x24");
  try {
    const display = await until(async () => xvfb.display(), "Xvfb", 10_000);
    // The scenes each round measures after the goal's two, on the same reference.
    const extraScenes = [
      STILL_DURATIONS && { what: "six idle agent panes, live durations held still", withAgents: true, prepare: holdDurations },
      BARE_TICKS && { what: "the reference with three small texts of its own written a second", withAgents: false, prepare: tickBareTexts },
    ].filter(Boolean);
    const binaries = process.env.ZUVO_BENCH_BINARIES ? process.env.ZUVO_BENCH_BINARIES.split(",") : [process.env.ZUVO_BINARY];
    for (let round = 0; round < REPEAT; round++) {
      for (const binary of binaries) {
        const floor = await measureWindow(display, false, binary);
        const agents = await measureWindow(display, true, binary);
        console.log(`[${binary}] real window, ${REST_S} s after the scene settled for ${SETTLE_MS / 1000} s; terminal panes drawn with: ${agents.terminals.join(", ") || "none"}; keyboard in: ${agents.focus}`);
        console.log(line("six idle agent panes (four chat, two terminal)", agents));
        console.log(line("reference, the folder open with no panes", floor));
        console.log(`above the reference: web process ${(agents.rendererCpu - floor.rendererCpu).toFixed(2)} % of a core`);
        printWindows(agents, floor);
        if (agents.frames) console.log(`frames of the six panes after the rest:\n${agents.frames.join("\n")}`);
        for (const { what, withAgents, prepare } of extraScenes) {
          const extra = await measureWindow(display, withAgents, binary, prepare);
          console.log(`${what}: web process ${extra.rendererCpu.toFixed(2)} % of a core, ${(extra.rendererCpu - floor.rendererCpu).toFixed(2)} above the reference`);
        }
      }
    }
  } finally {
    xvfb.server.kill();
  }
  process.exit(0);
}

const browser = await launchBrowser({ pageFromFiles: PAGES[0] !== null });
for (let round = 0; round < REPEAT; round++) {
  for (const pageDir of PAGES) {
    const floor = await measure(browser, false, pageDir);
    const agents = await measure(browser, true, pageDir);
    console.log(`${pageDir ? `[${pageDir}] ` : ""}page at rest, ${REST_S} s after the scene settled for ${SETTLE_MS / 1000} s; terminal panes drawn with: ${agents.terminals.join(", ") || "none"}`);
    console.log(line("six idle agent panes (four chat, two terminal)", agents));
    console.log(line("reference, the folder open with no panes", floor));
    console.log(`above the reference: web process ${(agents.rendererCpu - floor.rendererCpu).toFixed(2)} % of a core`);
    printWindows(agents, floor);
    if (MEMORY_DUMP) console.log(`web process allocators, six panes against no panes:\n${allocatorGrowth(floor.allocators, agents.allocators)}`);
    if (agents.churn) {
      const { rounds, first, last } = agents.churn;
      console.log(`churn, ${CHURN_MIN} min (${rounds} rounds of ${CHURN_AGENTS.length} ${CHURN_KIND === "agents" ? "panes" : CHURN_KIND} opened and closed): web process ${first.renderer.toFixed(0)} → ${last.renderer.toFixed(0)} MiB (its JS heap after a full collection ${first.heap.toFixed(1)} → ${last.heap.toFixed(1)} MiB); DOM nodes ${first.nodes} → ${last.nodes}, documents ${first.documents} → ${last.documents}, listeners ${first.listeners} → ${last.listeners}; program ${first.program.toFixed(0)} → ${last.program.toFixed(0)} MiB, sessions ${first.sessions} → ${last.sessions}, threads ${first.threads} → ${last.threads}, open files ${first.fds} → ${last.fds}`);
    }
  }
}
await browser.close();
