// The churn of shell terminal panes over a bare DevTools connection instead of Playwright: Playwright
// turns on the browser's Network domain for every page, which keeps each request's body and answer
// for the inspector (every command the page calls is a request), so the page-at-rest churn's growth
// includes what the inspector keeps. Here the Network domain is off unless --network is given, and
// the web process's resident memory is read at the start and the end of the churn.
// Run: ZUVO_BINARY=build/release/zuvoforge node --experimental-websocket bench/page_churn_bare.mjs [--churn=MINUTES] [--network]
import { spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const here = import.meta.dirname;
const { CHROMIUM_ARGS, servesWorkbench, startProgram, tempDir } = await import(join(here, "..", "frontend", "e2e", "harness.mjs"));
const CHURN_MIN = Number(process.argv.find((a) => a.startsWith("--churn="))?.split("=")[1] ?? 4);
const NETWORK = process.argv.includes("--network");
const PANES = 2;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const rssMib = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0) / 1024;
const dirtyMib = (pid) => Number(/^Private_Dirty:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0) / 1024;

/** One DevTools connection to the browser; `send` answers a command's result, for the browser or a page's session. */
async function devtools(url) {
  const socket = new WebSocket(url);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = reject;
  });
  let nextId = 1;
  const pending = new Map();
  socket.onmessage = ({ data }) => {
    const message = JSON.parse(data);
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
    else waiting.resolve(message.result);
  };
  const send = (method, params = {}, sessionId = undefined) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject, method });
      socket.send(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }));
    });
  return { send, close: () => socket.close() };
}

function startBrowser() {
  const args = [...CHROMIUM_ARGS, "--remote-debugging-port=0", `--user-data-dir=${tempDir("zuvo-bench-bare-chromium-")}`, "about:blank"];
  const child = spawn("/usr/bin/chromium", args, { stdio: ["ignore", "ignore", "pipe"] });
  const url = new Promise((resolve, reject) => {
    let text = "";
    child.stderr.on("data", (chunk) => {
      text += chunk;
      const found = /DevTools listening on (ws:\S+)/.exec(text);
      if (found) resolve(found[1]);
    });
    child.on("exit", (code) => reject(new Error(`the browser exited with ${code}: ${text.slice(-400)}`)));
  });
  return { child, url };
}

const probe = await startProgram({ dataDir: tempDir("zuvo-bench-") });
if (probe.skip || !(await servesWorkbench(probe.bridge))) {
  console.log(`bare churn skipped: ${probe.skip ?? "the program does not serve the workbench page"}`);
  await probe.stop?.();
  process.exit(0);
}
await probe.stop();

const folder = tempDir("zuvo-bench-bare-");
writeFileSync(join(folder, "app.ts"), "export const app = 1;\n");
const bin = tempDir("zuvo-bench-bare-bin-");
writeFileSync(join(bin, "bash"), "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n", { mode: 0o755 });
const env = { ZUVO_OPEN_PATH: folder, PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: tempDir("zuvo-bench-bare-home-"), SHELL: join(bin, "bash"), PS1: "$ " };
const program = await startProgram({ dataDir: tempDir("zuvo-bench-bare-data-"), env });
const browser = startBrowser();
const cdp = await devtools(await browser.url);
try {
  const { targetId } = await cdp.send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await cdp.send("Target.attachToTarget", { targetId, flatten: true });
  const page = (method, params) => cdp.send(method, params, sessionId);
  if (NETWORK) await page("Network.enable");
  // The key script is installed for documents of an enabled page only.
  await page("Page.enable");
  await page("Page.addScriptToEvaluateOnNewDocument", { source: `window.__ZUVO_INVOKE_KEY__ = ${JSON.stringify(program.bridge.key)};` });
  await page("Page.navigate", { url: program.bridge.url });
  const evaluate = async (expression) => (await page("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true })).result.value;
  const until = async (expression, what, timeoutMs = 30_000) => {
    const ends = Date.now() + timeoutMs;
    while (Date.now() < ends) {
      const value = await evaluate(expression).catch(() => null);
      if (value) return value;
      await sleep(50);
    }
    throw new Error(`timed out waiting for ${what}`);
  };
  await until(`!!document.querySelector("[data-shell=ready]")`, "the workbench");
  await until(`(() => { const b = [...document.querySelectorAll(".zv-trust-banner button")].find((b) => b.textContent.includes("Trust this folder")); b?.click(); return !!b; })()`, "the trust banner");
  await sleep(3000);

  // The page's renderer: the one that grows when the page fills a marker buffer.
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  const renderers = processInfo.filter((p) => p.type === "renderer").map((p) => p.id);
  const before = new Map(renderers.map((pid) => [pid, rssMib(pid)]));
  await evaluate(`(window.__marker = new Uint8Array(64 * 1024 * 1024).fill(1)).length`);
  const renderer = renderers.find((pid) => rssMib(pid) - before.get(pid) > 32);
  await evaluate(`delete window.__marker`);
  if (renderer === undefined) throw new Error("the page's web process could not be told apart");

  const sample = async () => {
    await page("HeapProfiler.collectGarbage");
    return { rss: rssMib(renderer), dirty: dirtyMib(renderer), heap: (await page("Runtime.getHeapUsage")).usedSize / 1024 / 1024 };
  };
  const first = await sample();
  const ends = Date.now() + CHURN_MIN * 60_000;
  let rounds = 0;
  while (Date.now() < ends) {
    // Shell panes split off the last pane, as the page-at-rest churn's "shell" kind opens them.
    const ids = await evaluate(`(() => {
      const dock = window.__zuvoDock;
      const ids = [];
      for (let i = 0; i < ${PANES}; i++) {
        const id = "session-bare-" + Date.now().toString(36) + "-" + i;
        const last = dock.panels.filter((p) => p.group.id !== "zuvo-panel").at(-1);
        const params = { kind: "shell", sessionId: null, agentId: null, cwd: null, shell: null, launch: true, resume: false };
        dock.addPanel({ id, component: "session", params, title: "Terminal", renderer: "always", ...(last ? { position: { referencePanel: last, direction: "right" } } : {}) });
        ids.push(id);
      }
      return ids;
    })()`);
    const panes = JSON.stringify(ids);
    await until(`${panes}.every((id) => window.__zuvoDock.getPanel(id)?.view.content.element.querySelector(".zv-session-pane")?.dataset.phase === "live")`, "the round's live terminals");
    await sleep(2000);
    // As a user closes them: the tab's close button, then "Stop Process".
    for (const id of ids) {
      const pane = JSON.stringify(id);
      await evaluate(`window.__zuvoDock.getPanel(${pane}).view.tab.element.querySelector(".zv-tab-close").click()`);
      const asking = `[...document.querySelectorAll("[role=dialog]")].find((d) => d.textContent.includes("Process still running"))`;
      await until(`(() => { const dialog = ${asking}; if (!dialog) return !window.__zuvoDock.getPanel(${pane}); [...dialog.querySelectorAll("button")].find((b) => b.textContent.trim() === "Stop Process")?.click(); return true; })()`, "the pane to ask or close");
      await until(`!window.__zuvoDock.getPanel(${pane}) && !${asking}`, "the pane to close");
    }
    rounds++;
  }
  await sleep(5000);
  const last = await sample();
  const perPane = (last.rss - first.rss) / (rounds * PANES);
  console.log(`bare churn, Network domain ${NETWORK ? "on" : "off"}, ${CHURN_MIN} min (${rounds} rounds of ${PANES} shell panes opened and closed): web process ${first.rss.toFixed(0)} → ${last.rss.toFixed(0)} MiB (private dirty ${first.dirty.toFixed(0)} → ${last.dirty.toFixed(0)}), JS heap after a full collection ${first.heap.toFixed(1)} → ${last.heap.toFixed(1)} MiB; ${perPane.toFixed(3)} MiB a closed pane`);
} finally {
  cdp.close();
  browser.child.kill("SIGTERM");
  await program.stop();
}
process.exit(0);
