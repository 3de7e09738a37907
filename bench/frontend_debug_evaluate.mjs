// 1,000 "evaluate" requests to a Python program stopped at a breakpoint under Debian's debugpy,
// one after another: through the extension host script (a fake workbench on loopback relaying
// "debug.send" and "debug.message", the in-house debugger extension starting the adapter) with the
// front end's protocol client, beside the same requests over direct pipes to
// `/usr/bin/python3 -m debugpy.adapter` with a bare framing loop as the reference. The program's
// own relay between the host's socket and the page is not in this path (bench/exthost_relay_bench
// measures it). Goal: at most 1.5 times the reference.
// Run (after `cd exthost && npm run build`): node bench/frontend_debug_evaluate.mjs
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";

const REQUESTS = 1000;
const RUNS = 3;
const PYTHON = "/usr/bin/python3";
const root = join(import.meta.dirname, "..");
const { FakeFrontEnd, extension, initParams } = await import(join(root, "exthost", "test", "support", "fakeFrontEnd.mjs"));
const frontend = join(root, "frontend");
const { createServer } = await import(join(frontend, "node_modules", "vite", "dist", "node", "index.js"));
const server = await createServer({ root: frontend, configFile: false, logLevel: "error", server: { middlewareMode: true, hmr: false }, appType: "custom" });
const { DapClient } = await server.ssrLoadModule("/src/debug/protocolClient.ts");

const dir = mkdtempSync(join(tmpdir(), "zuvo-evaluate-bench-"));
const program = join(dir, "app.py");
writeFileSync(program, "def work(n):\n    total = n * 2\n    return total\n\nprint(work(21))\n");
const launch = { name: "bench", type: "python", request: "launch", program, python: PYTHON, console: "internalConsole", cwd: dir };

/** Drives one adapter to the stop at line 3 and answers the frame to evaluate in. */
async function stopped(request, events) {
  const step = (s) => process.env.BENCH_TRACE && console.error("step", s);
  const initialized = events.waitFor("initialized");
  step("initialize");
  await request("initialize", { clientID: "vscode", adapterID: "python", pathFormat: "path", linesStartAt1: true, columnsStartAt1: true });
  const launched = request("launch", launch);
  await initialized;
  step("initialized");
  const stop = events.waitFor("stopped");
  await request("setBreakpoints", { source: { path: program }, breakpoints: [{ line: 3 }] });
  await request("configurationDone", {});
  step("configured");
  await launched;
  step("launched");
  const { threadId } = await stop;
  const trace = await request("stackTrace", { threadId, levels: 1 });
  step("frame");
  return trace.stackFrames[0].id;
}

function eventWaiter() {
  const waiting = new Map();
  return {
    waitFor: (name) => new Promise((resolve) => waiting.set(name, resolve)),
    fire: (name, body) => {
      if (process.env.BENCH_TRACE) console.error("event", name, JSON.stringify(body).slice(0, 200));
      const resolve = waiting.get(name);
      waiting.delete(name);
      resolve?.(body ?? {});
    },
  };
}

async function timed(request, frameId) {
  const t0 = performance.now();
  for (let i = 0; i < REQUESTS; i++) {
    const body = await request("evaluate", { expression: `total + ${i}`, frameId, context: "repl" });
    if (body.result !== String(42 + i)) throw new Error(`evaluate answered ${body.result}`);
  }
  return performance.now() - t0;
}

async function throughHost() {
  const front = new FakeFrontEnd();
  await front.start();
  const debuggerExt = extension(join(root, "tests", "fixtures", "extensions", "python-debugger"));
  await front.request("init", initParams({ extensions: [debuggerExt], workspace: { id: null, name: "bench", folders: [{ uri: `file://${dir}`, name: "bench", index: 0 }], trusted: true } }));
  const events = eventWaiter();
  let receive = () => undefined;
  let closed = () => undefined;
  const transport = {
    send: (message) => front.notify("debug.send", "debug-1", message),
    onMessage: (r) => (receive = r),
    onClosed: (c) => (closed = c),
    close: () => undefined,
  };
  const original = front.receive.bind(front);
  front.receive = (message) => {
    if (message.t === "n" && message.m === "debug.message") return receive(message.a[1]);
    if (message.t === "n" && message.m === "debug.adapterExit") return closed();
    return original(message);
  };
  const client = new DapClient(transport, { event: (name, body) => events.fire(name, body), request: async () => ({}), closed: () => undefined });
  await front.request("debug.startAdapter", { id: "debug-1", type: "python", name: "bench", configuration: launch, folder: `file://${dir}`, parentId: null });
  const request = (command, args) => client.request(command, args);
  const frameId = await stopped(request, events);
  const ms = await timed(request, frameId);
  await request("disconnect", { terminateDebuggee: true }).catch(() => undefined);
  front.notify("debug.stopAdapter", "debug-1");
  await front.stop();
  return ms;
}

async function directPipes() {
  const child = spawn(PYTHON, ["-m", "debugpy.adapter"], { stdio: ["pipe", "pipe", "ignore"] });
  const events = eventWaiter();
  const pending = new Map();
  let seq = 1;
  let buffer = Buffer.alloc(0);
  child.stdout.on("data", (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    for (;;) {
      const end = buffer.indexOf("\r\n\r\n");
      if (end < 0) return;
      const length = Number(/Content-Length: (\d+)/i.exec(buffer.subarray(0, end).toString())[1]);
      if (buffer.length < end + 4 + length) return;
      const message = JSON.parse(buffer.subarray(end + 4, end + 4 + length).toString());
      buffer = buffer.subarray(end + 4 + length);
      if (message.type === "response") pending.get(message.request_seq)?.(message.body ?? {});
      else if (message.type === "event") events.fire(message.event, message.body);
    }
  });
  const request = (command, args) => new Promise((resolve) => {
    const s = seq++;
    pending.set(s, resolve);
    const body = Buffer.from(JSON.stringify({ seq: s, type: "request", command, arguments: args }));
    child.stdin.write(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]));
  });
  const frameId = await stopped(request, events);
  const ms = await timed(request, frameId);
  await request("disconnect", { terminateDebuggee: true });
  child.stdin.end();
  await new Promise((done) => child.once("exit", done));
  return ms;
}

const times = { ours: [], reference: [] };
for (let i = 0; i < RUNS; i++) {
  times.ours.push(await throughHost());
  times.reference.push(await directPipes());
}
const median = (list) => [...list].sort((x, y) => x - y)[Math.floor(list.length / 2)];
const m = median(times.ours);
const r = median(times.reference);
console.log(`${REQUESTS.toLocaleString("en")} evaluate requests to a program stopped under debugpy, median of ${RUNS} runs:`);
console.log(`  host relay and client ${m.toFixed(0)} ms   direct pipes ${r.toFixed(0)} ms   ratio ${(m / r).toFixed(2)} (goal at most 1.5)`);
console.log(`  runs: host ${times.ours.map((t) => t.toFixed(0)).join(", ")}; pipes ${times.reference.map((t) => t.toFixed(0)).join(", ")}`);
await server.close();
