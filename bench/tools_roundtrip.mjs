// Tool calls: the round trip of server-everything's echo through `mcp_call` (the page's own path:
// the bridge, the rules, the audit row, the client), over stdio and over streamable HTTP, beside
// the protocol SDK's own Client calling the same server the same way; and start-to-tools-listed
// (`mcp_server_start`, which answers once the tools are listed) beside the SDK's connect plus
// listTools. The bridge's floor (a command that does no work) is printed too, so its share shows.
// Commands go over one kept HTTP/1.1 connection, as a page's connection pool keeps one; Node's
// fetch costs about 2 ms a request on its own (printed against a server that answers at once), which
// would hide the program's path, so the fetch figures are printed beside, not compared.
// The bridge's HTTP hop, which the SDK has no counterpart of, is part of every call; so the goal
// here is the call through the bridge at most 1.2 times the SDK client's call plus the bridge's
// floor, both taken in the same alternation as the call. tools_call_bench takes the command's own
// path against the SDK alone.
// The call figures are taken in alternating blocks (the program's, then the SDK's, and so on), so a
// change of load on the machine touches both alike. ZUVO_BINARY_BEFORE names an earlier build to
// compare: it runs beside the program, and its calls join the same alternation.
// Run: ZUVO_BINARY=build/bench/zuvoforge [ZUVO_BINARY_BEFORE=old/zuvoforge] node bench/tools_roundtrip.mjs [calls] [starts] [stdio,http]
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
const block = 50;
const starts = Number(process.argv[3] ?? 10);
const kinds = (process.argv[4] ?? "stdio,http").split(",");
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

// One kept HTTP/1.1 connection to the bridge; answers are read by their Content-Length. The bridge
// closes a connection that idles (as one does while the other contenders take their turn); the
// next call opens a new one, outside its timing only in that the first call after pays for it.
async function keptConnection(bridge) {
  const { hostname, port, host } = new URL(bridge.url);
  let socket = null;
  let buffer = Buffer.alloc(0);
  let pending = null;
  const open = async () => {
    const opened = connect(Number(port), hostname);
    await new Promise((resolve, reject) => {
      opened.once("connect", resolve);
      opened.once("error", reject);
    });
    opened.setNoDelay(true);
    opened.on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      pending?.();
    });
    opened.on("error", () => undefined);
    opened.on("close", () => {
      if (socket === opened) socket = null;
      pending?.(new Error("the bridge closed the connection"));
    });
    buffer = Buffer.alloc(0);
    socket = opened;
  };
  await open();
  const answer = () =>
    new Promise((resolve, reject) => {
      pending = (error) => {
        if (error) {
          pending = null;
          return reject(error);
        }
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
    async call(command, args = {}) {
      if (!socket) await open();
      const body = Buffer.from(JSON.stringify(args));
      const head = `POST /ipc/${command} HTTP/1.1\r\nHost: ${host}\r\nOrigin: ${bridge.url}\r\nX-Zuvo-Key: ${bridge.key}\r\nContent-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n`;
      socket.write(Buffer.concat([Buffer.from(head, "latin1"), body]));
      return answer();
    },
    close: () => socket?.destroy(),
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

// Runs each contender's calls in turn, `block` at a time, until each has made `calls`.
async function alternated(contenders) {
  const samples = contenders.map(() => []);
  for (let done = 0; done < calls; done += block) {
    for (const [index, contender] of contenders.entries()) {
      for (let i = done; i < Math.min(calls, done + block); i++) {
        const started = performance.now();
        await contender(i);
        samples[index].push(performance.now() - started);
      }
    }
  }
  return samples.map(stats);
}

async function sdkClient(kind, url) {
  const client = new Client({ name: "bench", version: "1.0.0" });
  await client.connect(sdkTransport(kind, url));
  const call = async (i) => {
    const answer = await client.callTool({ name: "echo", arguments: { message: `call ${i}` } });
    if (answer.content?.[0]?.text !== `Echo: call ${i}`) throw new Error(`callTool: ${JSON.stringify(answer)}`);
  };
  for (let i = 0; i < 20; i++) await call(-1 - i);
  return { call, close: () => client.close() };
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

// A program with both servers saved and echo allowed, driven over a kept connection.
async function setUp(binary, http) {
  const saved = process.env.ZUVO_BINARY;
  process.env.ZUVO_BINARY = binary;
  const program = await startProgram({ dataDir: tempDir("zuvo-bench-tools-") }).finally(() => {
    process.env.ZUVO_BINARY = saved;
  });
  if (program.skip) return program;
  const save = async (input) => {
    const answer = await callCommand(program.bridge, "mcp_server_save", { input: { id: null, args: [], env: [], headers: [], cwd: null, command: null, url: null, enabled: null, ...input } });
    if (!answer.ok) throw new Error(JSON.stringify(answer.body));
    return answer.body.id;
  };
  const ids = {
    stdio: await save({ name: "Bench stdio", transport: "stdio", command: everything, args: ["stdio"] }),
    http: await save({ name: "Bench http", transport: "http", url: http.url }),
  };
  await callCommand(program.bridge, "tool_rule_set", { pattern: "mcp__*__echo", decision: "allow" });
  const kept = await keptConnection(program.bridge);
  const callWith = (send, id) => async (i) => {
    const answer = await send("mcp_call", { server: id, tool: "echo", arguments: { message: `call ${i}` }, actor: { kind: "user" } });
    if (!answer.ok || answer.body.result?.content?.[0]?.text !== `Echo: call ${i}`) throw new Error(`mcp_call: ${JSON.stringify(answer.body)}`);
  };
  return {
    program,
    kept,
    ids,
    call: (kind) => callWith(kept.call, ids[kind]),
    fetched: (kind) => callWith((command, args) => callCommand(program.bridge, command, args), ids[kind]),
    stop: async () => {
      kept.close();
      await program.stop();
    },
  };
}

// Start-to-tools-listed; a failed start is counted and shown, not timed. The calls need a running
// server at the end.
async function ourStarts(program, id) {
  const failures = [];
  const samples = [];
  for (let i = 0; i < starts; i++) {
    await callCommand(program.bridge, "mcp_server_stop", { id });
    const started = performance.now();
    const answer = await callCommand(program.bridge, "mcp_server_start", { id });
    const took = performance.now() - started;
    if (answer.ok && answer.body.toolCount > 0) samples.push(took);
    else failures.push(answer.body?.message ?? JSON.stringify(answer.body));
  }
  for (let i = 0; i < 5 && (await callCommand(program.bridge, "mcp_server_start", { id })).ok === false; i++) await sleep(100);
  return { starts: stats(samples), failures };
}

async function warm(call) {
  for (let i = 0; i < 20; i++) await call(-1 - i).catch(() => undefined);
}

const http = await startHttpServer();
const programs = [];
try {
  const mine = await setUp(process.env.ZUVO_BINARY, http);
  if (mine.skip) {
    console.log(`skipped: ${mine.skip}`);
    http.stop();
    process.exit(0);
  }
  programs.push(mine);
  const before = process.env.ZUVO_BINARY_BEFORE ? await setUp(process.env.ZUVO_BINARY_BEFORE, http) : null;
  if (before?.skip) throw new Error(`ZUVO_BINARY_BEFORE: ${before.skip}`);
  if (before) programs.push(before);

  const floor = await timed(calls, () => mine.kept.call("tool_rules"));
  const fetchFloor = await timed(calls, () => callCommand(mine.program.bridge, "tool_rules"));
  const fetchOnly = await fetchAlone();
  console.log(`echo round trip over ${calls} calls (median / p99); start-to-tools-listed over ${starts} starts`);
  console.log(`bridge floor (tool_rules, no work):            ${ms(floor.median)} / ${ms(floor.p99)}`);
  console.log(`  the same through fetch:                      ${ms(fetchFloor.median)} / ${ms(fetchFloor.p99)}`);
  console.log(`  fetch alone (a server that answers at once): ${ms(fetchOnly.median)} / ${ms(fetchOnly.p99)}`);
  for (const kind of kinds) {
    const started = await ourStarts(mine.program, mine.ids[kind]);
    if (before) await ourStarts(before.program, before.ids[kind]);
    const sdk = await sdkClient(kind, http.url);
    const bridgeFloor = () => mine.kept.call("tool_rules");
    const contenders = [mine.call(kind), sdk.call, bridgeFloor, ...(before ? [before.call(kind)] : [])];
    for (const contender of contenders) await warm(contender);
    const [ours, theirs, hop, earlier] = await alternated(contenders);
    await sdk.close();
    const fetched = await timed(calls, mine.fetched(kind));
    const theirStarts = await sdkStarts(kind, http.url);
    console.log(`${kind.padEnd(5)} mcp_call through the bridge:            ${ms(ours.median)} / ${ms(ours.p99)}`);
    if (earlier) console.log(`${kind.padEnd(5)}   the same, the before build:           ${ms(earlier.median)} / ${ms(earlier.p99)}`);
    console.log(`${kind.padEnd(5)}   the same through fetch:               ${ms(fetched.median)} / ${ms(fetched.p99)}`);
    console.log(`${kind.padEnd(5)} SDK Client callTool:                    ${ms(theirs.median)} / ${ms(theirs.p99)}`);
    console.log(`${kind.padEnd(5)} bridge floor in the same alternation:   ${ms(hop.median)} / ${ms(hop.p99)}`);
    console.log(`${kind.padEnd(5)} ratio to the SDK alone (median):        ${(ours.median / theirs.median).toFixed(2)}`);
    console.log(`${kind.padEnd(5)} ratio to SDK + bridge floor (goal <= 1.2): ${(ours.median / (theirs.median + hop.median)).toFixed(2)}`);
    if (earlier) console.log(`${kind.padEnd(5)}   the before build's ratios:            ${(earlier.median / theirs.median).toFixed(2)} alone, ${(earlier.median / (theirs.median + hop.median)).toFixed(2)} with the floor`);
    console.log(`${kind.padEnd(5)} mcp_server_start, tools listed:         ${ms(started.starts.median)} / ${ms(started.starts.p99)} (${started.failures.length} of ${starts} starts failed)`);
    for (const failure of new Set(started.failures)) console.log(`      failed start: ${failure}`);
    console.log(`${kind.padEnd(5)} SDK connect + listTools:                ${ms(theirStarts.median)} / ${ms(theirStarts.p99)}`);
  }
} finally {
  for (const program of programs) await program.stop();
  http.stop();
}
