// The extension host script started straight from Node.js with a fake workbench, to "running"
// (init answered) and to ten fixture extensions active, beside a bare Node.js script that only
// connects and sends its token as the reference. This is the direct half of the host start
// comparison; the start through exthost_start is measured against these figures.
// Run (after `cd exthost && npm run build`): node bench/exthost_script_start.mjs
import { spawn } from "node:child_process";
import * as net from "node:net";
import { performance } from "node:perf_hooks";
import { join } from "node:path";

const RUNS = 15;
const support = join(import.meta.dirname, "..", "exthost", "test", "support", "fakeFrontEnd.mjs");
const { FakeFrontEnd, initParams, makeExtension, tempDir } = await import(support);

const parent = tempDir();
const extensions = Array.from({ length: 10 }, (_, i) =>
  makeExtension(parent, `bench${i}`, { activationEvents: ["*"] },
    `const vscode = require("vscode"); exports.activate = (c) => c.subscriptions.push(vscode.commands.registerCommand("bench${i}.run", () => ${i}));`));

// The reference: Node.js starts, connects to the port and sends one frame.
const bareScript = `const s = require("node:net").connect(Number(process.env.PORT), "127.0.0.1", () => {
  const body = JSON.stringify({ token: "t" }); s.end("Content-Length: " + Buffer.byteLength(body) + "\\r\\n\\r\\n" + body); });`;
async function bareStart() {
  const server = net.createServer();
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const started = performance.now();
  const child = spawn(process.execPath, ["-e", bareScript], { env: { ...process.env, PORT: String(server.address().port) }, stdio: "ignore" });
  await new Promise((done) => server.once("connection", (socket) => socket.once("data", done)));
  const elapsed = performance.now() - started;
  await new Promise((done) => child.once("exit", done));
  server.close();
  return elapsed;
}

async function hostStart() {
  const started = performance.now();
  const front = new FakeFrontEnd();
  await front.start();
  const connected = performance.now() - started;
  await front.request("init", initParams({ extensions }));
  const running = performance.now() - started;
  for (const extension of extensions) await front.waitForState(extension.id, "active");
  const active = performance.now() - started;
  await front.stop();
  return [connected, running, active];
}

const bare = [];
const host = [];
for (let run = 0; run < RUNS; run++) {
  bare.push(await bareStart());
  host.push(await hostStart());
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`median of ${RUNS} runs (ms):`);
console.log(`  bare Node.js connect (reference)   ${median(bare).toFixed(1)}`);
console.log(`  host.cjs connected                 ${median(host.map((h) => h[0])).toFixed(1)}`);
console.log(`  host.cjs running (init answered)   ${median(host.map((h) => h[1])).toFixed(1)}`);
console.log(`  host.cjs ten extensions active     ${median(host.map((h) => h[2])).toFixed(1)}`);
