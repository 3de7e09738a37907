// The program in its real window (WebKitGTK under an X server of the caller's), its page driven
// through WebKit's remote inspector: the window's page is the one a user has, with the engine's own
// renderer, compositor and GL, which headless Chromium only stands in for.
import { spawn } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { createServer } from "node:net";
import { createRequire } from "node:module";
import { join } from "node:path";

import { until } from "./harness.mjs";

const here = import.meta.dirname;
// The front end's tree carries a WebSocket client inside the browser driver's bundle.
const { ws: WebSocket } = createRequire(join(here, "..", "package.json"))("playwright-core/lib/utilsBundle");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A free loopback port below the range the kernel hands out for port 0: a port taken that way and
// freed again may be handed to the next listener on port 0 (the program's own bridge, or any test
// beside it) before WebKit's inspector binds it, and the inspector then never answers.
async function freePort() {
  const [ephemeralStart] = readFileSync("/proc/sys/net/ipv4/ip_local_port_range", "utf8").trim().split(/\s+/).map(Number);
  const low = 10_000;
  const high = Math.max(low + 1000, ephemeralStart || 32_768);
  for (let attempt = 0; ; attempt++) {
    const port = low + Math.floor(Math.random() * (high - low));
    const free = await new Promise((resolve, reject) => {
      const server = createServer();
      server.once("error", (error) => (error.code === "EADDRINUSE" && attempt < 50 ? resolve(false) : reject(error)));
      server.listen(port, "127.0.0.1", () => server.close(() => resolve(true)));
    });
    if (free) return port;
  }
}

/** The processes under `pid` (children first seen in /proc), by pid and name. */
export function descendants(pid) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      parents.set(Number(entry), { ppid, name });
    } catch {
      // gone meanwhile
    }
  }
  const out = [];
  const walk = (parent) => {
    for (const [child, { ppid, name }] of parents) {
      if (ppid !== parent) continue;
      out.push({ pid: child, name });
      walk(child);
    }
  };
  walk(pid);
  return out;
}

/** One inspector connection to the page: evaluates expressions in it and answers their values. */
class InspectedPage {
  #socket;
  #target = null;
  #next = 1;
  #waiting = new Map();
  #timeline = null;

  constructor(socket) {
    this.#socket = socket;
    socket.on("message", (data) => this.#receive(JSON.parse(String(data))));
  }

  #receive(message) {
    // A page's own domains speak through its target, wrapped in the Target domain.
    if (message.method === "Target.targetCreated" && message.params.targetInfo.type === "page") this.#target = message.params.targetInfo.targetId;
    if (message.method !== "Target.dispatchMessageFromTarget") return;
    const inner = JSON.parse(message.params.message);
    if (inner.method === "Timeline.eventRecorded") return void this.#timeline?.push(inner.params.record);
    const waiter = this.#waiting.get(inner.id);
    if (!waiter) return;
    this.#waiting.delete(inner.id);
    if (inner.error) waiter.reject(new Error(inner.error.message));
    else waiter.resolve(inner.result);
  }

  async ready() {
    await until(async () => this.#target, "the page's inspector target", 30_000);
  }

  #call(method, params) {
    const id = this.#next++;
    const answer = new Promise((resolve, reject) => this.#waiting.set(id, { resolve, reject }));
    this.#socket.send(JSON.stringify({ id, method: "Target.sendMessageToTarget", params: { targetId: this.#target, message: JSON.stringify({ id, method, params }) } }));
    return answer;
  }

  /** A full collection of the page's script heap. */
  async collectGarbage() {
    await this.#call("Heap.gc", {});
  }

  /** The engine's heap snapshot after a full collection, parsed. */
  async heapSnapshot() {
    await this.collectGarbage();
    const { snapshotData } = await this.#call("Heap.snapshot", {});
    return JSON.parse(snapshotData);
  }

  /**
   * The script heap's live objects by class after a full collection: count and bytes of each, from
   * the engine's heap snapshot (its nodes are id, size, class index and flags).
   */
  async heapClasses() {
    const snapshot = await this.heapSnapshot();
    const classes = new Map();
    for (let i = 0; i + 3 < snapshot.nodes.length; i += 4) {
      const name = snapshot.nodeClassNames[snapshot.nodes[i + 2]];
      const entry = classes.get(name) ?? { count: 0, bytes: 0 };
      entry.count += 1;
      entry.bytes += snapshot.nodes[i + 1];
      classes.set(name, entry);
    }
    return classes;
  }

  async #value(expression) {
    const result = await this.#call("Runtime.evaluate", { expression, returnByValue: true });
    if (result.wasThrown) throw new Error(`the page threw: ${result.result?.description ?? JSON.stringify(result.result)}`);
    return result.result.value;
  }

  /**
   * `fn(arg)` in the page, as Playwright's `page.evaluate`: a promise it returns is waited for in the
   * page (the inspector answers a promise as an object), the value handed back as JSON.
   */
  async evaluate(fn, arg) {
    const slot = `e${this.#next++}`;
    await this.#value(`(() => {
      const slots = (window.__zuvoBenchAnswers ??= {});
      Promise.resolve().then(() => (${fn})(${JSON.stringify(arg ?? null)})).then(
        (value) => (slots[${JSON.stringify(slot)}] = { value: JSON.stringify(value ?? null) }),
        (error) => (slots[${JSON.stringify(slot)}] = { error: String(error?.stack ?? error) }));
    })()`);
    const answer = await until(() => this.#value(`window.__zuvoBenchAnswers[${JSON.stringify(slot)}] ?? null`), "the page's answer", 120_000);
    await this.#value(`delete window.__zuvoBenchAnswers[${JSON.stringify(slot)}]`);
    if (answer.error) throw new Error(`the page threw: ${answer.error}`);
    return JSON.parse(answer.value);
  }

  /**
   * WebKit's timeline of the page over `ms`: its top-level records (each rendering frame with the
   * style, layout and paint inside it, timers, script). The window's WebKit gives every record a
   * time of 0, so they tell what ran and where, not for how long.
   */
  async timeline(ms) {
    this.#timeline = [];
    await this.#call("Timeline.setInstruments", { instruments: ["Timeline"] });
    await this.#call("Timeline.start", {});
    await sleep(ms);
    await this.#call("Timeline.stop", {});
    const records = this.#timeline;
    this.#timeline = null;
    return records;
  }

  close() {
    this.#socket.close();
  }
}

/**
 * Starts `binary` with its window on `display` and the inspector on a free loopback port, and
 * connects to the window's page. `webProcess()` is the page's WebKit web process.
 */
export async function startWindowProgram({ display, dataDir, env = {}, binary = process.env.ZUVO_BINARY }) {
  if (!binary || !existsSync(binary)) throw new Error("ZUVO_BINARY is not set to a built program");
  const port = await freePort();
  const childEnv = { ...process.env, ...env, DISPLAY: display, ZUVO_DATA_DIR: dataDir, NO_AT_BRIDGE: "1", WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` };
  delete childEnv.WAYLAND_DISPLAY;
  const child = spawn(binary, [], { env: childEnv, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr = (stderr + d).slice(-8000)));
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    child.kill("SIGTERM");
    for (let i = 0; i < 100 && child.exitCode === null && child.signalCode === null; i++) await sleep(50);
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
  };
  try {
    // The inspector lists each page with the socket that inspects it; the window's page is the one on the bridge.
    const socketPath = await until(async () => {
      if (child.exitCode !== null) throw new Error(`the program ended (${child.exitCode}):\n${stderr}`);
      const html = await (await fetch(`http://127.0.0.1:${port}/`)).text();
      for (const row of html.split("<tr>")) {
        const url = /class="targeturl">([^<]*)</.exec(row)?.[1] ?? "";
        const socket = /\/socket\/(\d+\/\d+\/WebPage)/.exec(row)?.[1];
        if (socket && url.startsWith("http://127.0.0.1:")) return socket;
      }
      return null;
    }, `the window's page in the inspector (the program wrote:\n${stderr})`, 90_000);
    const socket = new WebSocket(`ws://127.0.0.1:${port}/socket/${socketPath}`);
    await new Promise((resolve, reject) => {
      socket.once("open", resolve);
      socket.once("error", reject);
    });
    const page = new InspectedPage(socket);
    await page.ready();
    const webProcess = () => {
      const pages = descendants(child.pid).filter((p) => p.name.startsWith("WebKitWebProces"));
      if (pages.length !== 1) throw new Error(`the program has ${pages.length} web processes`);
      return pages[0].pid;
    };
    return {
      child,
      page,
      webProcess,
      stderr: () => stderr,
      stop: async () => {
        page.close();
        await stop();
      },
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** Waits for the workbench in the window's page and trusts its folder, as its banner's button does. */
export async function trustWorkbench(page) {
  await until(() => page.evaluate(() => document.querySelector("[data-shell=ready]") !== null), "the workbench", 60_000);
  await until(
    () =>
      page.evaluate(() => {
        const button = [...document.querySelectorAll(".zv-trust-banner button")].find((b) => b.textContent.trim() === "Trust this folder");
        button?.click();
        return button !== undefined;
      }),
    "the trust banner",
    30_000,
  );
}

/** Closes the window page's dock panes `ids` with their tabs' buttons, and "Stop Process" where a session still runs. */
export function closePanes(page, ids) {
  return page.evaluate(async (ids) => {
    const pause = (ms) => new Promise((r) => setTimeout(r, ms));
    const wait = async (probe, what, ms = 30_000) => {
      for (const end = Date.now() + ms; ; await pause(50)) {
        const value = probe();
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      }
    };
    const dock = window.__zuvoDock;
    const stillRunning = () => [...document.querySelectorAll("[role=dialog]")].find((d) => d.textContent.includes("Process still running"));
    for (const id of ids) {
      dock.getPanel(id).view.tab.element.querySelector(".zv-tab-close").click();
      const asked = await wait(() => (stillRunning() ? "asked" : !dock.getPanel(id) ? "closed" : null), "the pane to ask or close");
      if (asked !== "asked") continue;
      const dialog = stillRunning();
      [...dialog.querySelectorAll("button")].find((b) => b.textContent.trim() === "Stop Process").click();
      await wait(() => !document.contains(dialog), "the question to close");
    }
  }, ids);
}

/** The launcher in the window's page, driven by its own elements as a user drives it: no agent is started another way. */
export function launchInWindow(page, labels) {
  return page.evaluate(async (labels) => {
    const pause = (ms) => new Promise((r) => setTimeout(r, ms));
    const wait = async (probe, what, ms = 20_000) => {
      for (const end = Date.now() + ms; ; await pause(100)) {
        const value = probe();
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      }
    };
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "A", code: "KeyA", ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true }));
    const dialog = await wait(() => document.querySelector('[role=dialog][aria-label="Launch agents"]'), "the launcher");
    const launch = () => dialog.querySelector("button[data-launch]");
    await wait(() => !launch().disabled, "the launcher to find the agents");
    while (dialog.querySelectorAll(".zv-launch-engine").length < labels.length) {
      [...dialog.querySelectorAll("button")].find((b) => b.textContent.trim() === "Add agent").click();
      await pause(50);
    }
    const setValue = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
    for (const [i, label] of labels.entries()) {
      const select = dialog.querySelector(`select[aria-label="Agent ${i + 1}"]`);
      const option = [...select.options].find((o) => o.textContent.trim() === label);
      if (!option) throw new Error(`no agent ${label} in the launcher`);
      setValue.call(select, option.value);
      select.dispatchEvent(new Event("change", { bubbles: true }));
      await pause(50);
    }
    const label = `Launch ${labels.length} agent${labels.length === 1 ? "" : "s"}`;
    await wait(() => launch().textContent.trim() === label && !launch().disabled, label);
    launch().click();
    await wait(() => !document.contains(dialog), "the launcher to close", 30_000);
  }, labels);
}
