// Tool calls: the round trip of server-everything's echo through `mcp_call` (the page's own path:
// the bridge, the rules, the audit row, the client), over stdio and over streamable HTTP, beside
// the protocol SDK's own Client calling the same server the same way; and start-to-tools-listed
// (`mcp_server_start`, which answers once the tools are listed) beside the SDK's connect plus
// listTools. The bridge's floor (a command that does no work) is printed too, so its share shows.
// Commands go over one kept HTTP/1.1 connection, as a page's connection pool keeps one; Node's
// fetch costs about 2 ms a request on its own (printed against a server that answers at once), which
// would hide the program's path, so the fetch figures are printed beside, not compared.
// Goal: the call round trip at most 1.2 times the direct client's.
// Run: ZUVO_BINARY=build/bench/zuvoforge node bench/tools_roundtrip.mjs [calls] [starts]
import { spawn } from "node:child_process";
import { createServer as createHttpServer } from "node:http";
import { connect, createServer } from "node:net";
import { join } from "node:path";

const here = import.meta.dirname;
const { callCommand, startProgram, tempDir } = await import(join(here, "..", "frontend", "e2e", "harness.mjs"));
const fixtures = join(here, "..", "tests", "fixtures", "mcp");
const sdk = join(fixtures, "node_modules", "@modelcontextprotocol", "sdk", "dist", "esm", "client");
const { Client } = await import(join(sdk, "index.js"));
const { StdioClientTransport } = await import(join(sdk, "stdio.js"));
const { StreamableHTTPClientTransport } = await import(join(sdk, "streamableHttp.js"));
const everything = join(fixtures, "node_modules", ".bin", "mcp-server-everything");
const calls = Number(process.argv[2] ?? 1000);
const starts = Number(process.argv[3] ?? 10);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function startHttpServer() {
  const port = await freePort();
  const child = spawn(everything, ["streamableHttp"], { env: { ...process.env, PORT: String(port) }, stdio: "ignore", detached: true });
  const url = `http://127.0.0.1:${port}/mcp`;
  for (let i = 0; i < 200; i++) {
    const open = await fetch(url, { method: "GET" }).then(() => true, () => false);
    if (open) return { url, stop: () => process.kill(-child.pid, "SIGKILL") };
    await sleep(50);
  }
  throw new Error("server-everything did not listen");
}

// One kept HTTP/1.1 connection to the bridge; answers are read by their Content-Length.
async function keptConnection(bridge) {
  const { hostname, port, host } = new URL(bridge.url);
  const socket = connect(Number(port), hostname);
  await new Promise((resolve, reject) => {
    socket.once("connect", resolve);
    socket.once("error", reject);
  });
  socket.setNoDelay(true);
  let buffer = Buffer.alloc(0);
  let pending = null;
  socket.on("data", (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    pending?.();
  });
  socket.on("close", () => pending?.(new Error("the bridge closed the connection")));
  const answer = () =>
    new Promise((resolve, reject) => {
      pending = (error) => {
        if (error) return reject(error);
        const end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const head = buffer.subarray(0, end).toString("latin1");
        const length = Number(/\r\ncontent-length: *(\d+)/i.exec(head)?.[1]);
        if (!Number.isInteger(length)) return reject(new Error(`an answer without Content-Length: ${head}`));
        if (buffer.length < end + 4 + length) return;
        const status = Number(head.split(" ")[1]);
        const text = buffer.subarray(end + 4, end + 4 + length).toString("utf8");
        buffer = buffer.subarray(end + 4 + length);
        pending = null;
        resolve({ ok: status >= 200 && status < 300, status, body: JSON.parse(text) });
      };
      pending();
    });
  return {
    call(command, args = {}) {
      const body = Buffer.from(JSON.stringify(args));
      const head = `POST /ipc/${command} HTTP/1.1\r\nHost: ${host}\r\nOrigin: ${bridge.url}\r\nX-Zuvo-Key: ${bridge.key}\r\nContent-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n`;
      socket.write(Buffer.concat([Buffer.from(head, "latin1"), body]));
      return answer();
    },
    close: () => socket.destroy(),
  };
}

// What fetch costs by itself: a server in this process that answers at once.
async function fetchAlone() {
  const server = createHttpServer((req, res) => {
    req.resume();
    req.on("end", () => res.end("[]"));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}/ipc/tool_rules`;
  const result = await timed(calls, () => fetch(url, { method: "POST", body: "{}" }).then((res) => res.json()));
  server.close();
  return result;
}

function stats(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return { median: at(0.5), p99: at(0.99) };
}

const ms = (v) => `${v.toFixed(3)} ms`;

async function timed(times, once) {
  const samples = [];
  for (let i = 0; i < times; i++) {
    const started = performance.now();
    await once(i);
    samples.push(performance.now() - started);
  }
  return stats(samples);
}

function sdkTransport(kind, url) {
  return kind === "stdio" ? new StdioClientTransport({ command: everything, args: ["stdio"], stderr: "ignore" }) : new StreamableHTTPClientTransport(new URL(url));
}

async function sdkCalls(kind, url) {
  const client = new Client({ name: "bench", version: "1.0.0" });
  await client.connect(sdkTransport(kind, url));
  for (let i = 0; i < 20; i++) await client.callTool({ name: "echo", arguments: { message: `warm ${i}` } });
  const result = await timed(calls, (i) => client.callTool({ name: "echo", arguments: { message: `call ${i}` } }));
  await client.close();
  return result;
}

async function sdkStarts(kind, url) {
  return timed(starts, async () => {
    const client = new Client({ name: "bench", version: "1.0.0" });
    await client.connect(sdkTransport(kind, url));
    const listed = await client.listTools();
    if (listed.tools.length === 0) throw new Error("no tools");
    await client.close();
  });
}

async function ours(program, kept, id) {
  const callWith = (send) => async (i) => {
    const answer = await send("mcp_call", { server: id, tool: "echo", arguments: { message: `call ${i}` }, actor: { kind: "user" } });
    if (!answer.ok || answer.body.result?.content?.[0]?.text !== `Echo: call ${i}`) throw new Error(`mcp_call: ${JSON.stringify(answer.body)}`);
  };
  const call = callWith(kept.call);
  const fetched = callWith((command, args) => callCommand(program.bridge, command, args));
  const startOnce = async () => {
    await callCommand(program.bridge, "mcp_server_stop", { id });
    const started = performance.now();
    const answer = await callCommand(program.bridge, "mcp_server_start", { id });
    const took = performance.now() - started;
    if (answer.ok && answer.body.toolCount > 0) return took;
    failures.push(answer.body?.message ?? JSON.stringify(answer.body));
    return null;
  };
  // A failed start is counted and shown, not timed; the calls need a running server at the end.
  const failures = [];
  const startSamples = [];
  for (let i = 0; i < starts; i++) {
    const took = await startOnce();
    if (took !== null) startSamples.push(took);
  }
  for (let i = 0; i < 5 && (await callCommand(program.bridge, "mcp_server_start", { id })).ok === false; i++) await sleep(100);
  for (let i = 0; i < 20; i++) await call(-1 - i).catch(() => undefined);
  return { calls: await timed(calls, call), fetched: await timed(calls, fetched), starts: stats(startSamples), failures };
}

const http = await startHttpServer();
const program = await startProgram({ dataDir: tempDir("zuvo-bench-tools-") });
if (program.skip) {
  console.log(`skipped: ${program.skip}`);
  http.stop();
  process.exit(0);
}
try {
  const save = async (input) => {
    const answer = await callCommand(program.bridge, "mcp_server_save", { input: { id: null, args: [], env: [], headers: [], cwd: null, command: null, url: null, enabled: null, ...input } });
    if (!answer.ok) throw new Error(JSON.stringify(answer.body));
    return answer.body.id;
  };
  const stdioId = await save({ name: "Bench stdio", transport: "stdio", command: everything, args: ["stdio"] });
  const httpId = await save({ name: "Bench http", transport: "http", url: http.url });
  await callCommand(program.bridge, "tool_rule_set", { pattern: "mcp__*__echo", decision: "allow" });
  const kept = await keptConnection(program.bridge);
  const floor = await timed(calls, () => kept.call("tool_rules"));
  const fetchFloor = await timed(calls, () => callCommand(program.bridge, "tool_rules"));
  const fetchOnly = await fetchAlone();

  console.log(`echo round trip over ${calls} calls (median / p99); start-to-tools-listed over ${starts} starts`);
  console.log(`bridge floor (tool_rules, no work):            ${ms(floor.median)} / ${ms(floor.p99)}`);
  console.log(`  the same through fetch:                      ${ms(fetchFloor.median)} / ${ms(fetchFloor.p99)}`);
  console.log(`  fetch alone (a server that answers at once): ${ms(fetchOnly.median)} / ${ms(fetchOnly.p99)}`);
  for (const [kind, id] of [["stdio", stdioId], ["http", httpId]]) {
    const mine = await ours(program, kept, id);
    const theirs = await sdkCalls(kind, http.url);
    const theirStarts = await sdkStarts(kind, http.url);
    console.log(`${kind.padEnd(5)} mcp_call through the bridge:            ${ms(mine.calls.median)} / ${ms(mine.calls.p99)}`);
    console.log(`${kind.padEnd(5)}   the same through fetch:               ${ms(mine.fetched.median)} / ${ms(mine.fetched.p99)}`);
    console.log(`${kind.padEnd(5)} SDK Client callTool:                    ${ms(theirs.median)} / ${ms(theirs.p99)}`);
    console.log(`${kind.padEnd(5)} ratio (median):                         ${(mine.calls.median / theirs.median).toFixed(2)}`);
    console.log(`${kind.padEnd(5)} mcp_server_start, tools listed:         ${ms(mine.starts.median)} / ${ms(mine.starts.p99)} (${mine.failures.length} of ${starts} starts failed)`);
    for (const failure of new Set(mine.failures)) console.log(`      failed start: ${failure}`);
    console.log(`${kind.padEnd(5)} SDK connect + listTools:                ${ms(theirStarts.median)} / ${ms(theirStarts.p99)}`);
  }
  kept.close();
} finally {
  await program.stop();
  http.stop();
}
