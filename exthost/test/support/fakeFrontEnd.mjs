// A fake workbench: listens on loopback as ZUVOFORGE does, starts host.cjs with the port and
// token, and speaks the host's message protocol over the framed connection.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import * as fs from "node:fs";
import * as net from "node:net";
import * as os from "node:os";
import * as path from "node:path";
import { fileURLToPath } from "node:url";

const require = createRequire(import.meta.url);
export const hostScript = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../dist/host.cjs");
export const { FrameReader, frameMessage, Uri, globMatches } = require(hostScript);
export const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../fixtures");

const WAIT_MS = 15_000;

export function bounded(promise, what, ms = WAIT_MS) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms))),
  ]);
}

const made = [];
process.on("exit", () => made.forEach((dir) => fs.rmSync(dir, { recursive: true, force: true })));

/** A temporary folder, removed when the test file's process ends. */
export function tempDir(prefix = "zuvo-exthost-") {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  made.push(dir);
  return dir;
}

/** A file URI as the workbench writes it: each segment encoded, "!'()*" included. */
export function fileUri(file) {
  const segment = (part) => encodeURIComponent(part).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
  return "file://" + file.split("/").map(segment).join("/");
}

export function initParams(overrides = {}) {
  return {
    appName: "ZUVOFORGE", appVersion: "0.0.0", vscodeVersion: "1.110.0", appRoot: "/", dataDir: overrides.dataDir ?? tempDir(),
    machineId: "m".repeat(64), sessionId: "session", language: "en", shell: "/bin/bash", themeKind: 2, logLevel: 3,
    workspace: { id: null, name: null, folders: [], trusted: true }, extensions: [], config: { user: {}, workspace: {} },
    languages: ["plaintext"], webviewPort: 0, ...overrides,
  };
}

export function extension(dir) {
  const manifest = JSON.parse(fs.readFileSync(path.join(dir, "package.json"), "utf8"));
  return { id: `${manifest.publisher}.${manifest.name}`, dir, manifest };
}

export class FakeFrontEnd {
  constructor() {
    this.token = "0123456789abcdef0123456789abcdef";
    this.nextId = 1;
    this.pending = new Map();
    this.handlers = new Map();
    this.received = [];
    this.waiters = [];
    this.logLines = [];
  }

  /** Starts the host and waits for its connection with the right token. */
  async start({ token = this.token, env = {}, cwd } = {}) {
    this.server = net.createServer();
    await new Promise((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    const port = this.server.address().port;
    this.child = spawn(process.execPath, ["--enable-source-maps", hostScript], {
      cwd: cwd ?? os.tmpdir(),
      env: { ...process.env, ZUVO_EXTHOST_PORT: String(port), ZUVO_EXTHOST_TOKEN: token, ...env },
      stdio: ["ignore", "pipe", "pipe"],
    });
    this.output = "";
    this.child.stdout.on("data", (d) => (this.output += d));
    this.child.stderr.on("data", (d) => (this.output += d));
    this.exited = new Promise((resolve) => this.child.once("exit", (code, signal) => resolve({ code, signal })));
    const socket = await bounded(new Promise((resolve) => this.server.once("connection", resolve)), "the host's connection");
    this.socket = socket;
    const reader = new FrameReader();
    let first = true;
    this.firstFrame = new Promise((resolve) => (this.resolveFirst = resolve));
    socket.on("data", (chunk) => {
      for (const body of reader.push(chunk)) {
        const message = JSON.parse(body);
        if (first) {
          first = false;
          this.resolveFirst(message);
          continue;
        }
        this.receive(message);
      }
    });
    return bounded(this.firstFrame, "the token frame");
  }

  send(message) {
    this.socket.write(frameMessage(JSON.stringify(message)));
  }

  call(method, ...args) {
    const id = this.nextId++;
    this.send({ t: "q", id, m: method, a: args });
    return { id, result: bounded(new Promise((resolve, reject) => this.pending.set(id, { resolve, reject })), `the answer to ${method}`) };
  }

  request(method, ...args) {
    return this.call(method, ...args).result;
  }

  notify(method, ...args) {
    this.send({ t: "n", m: method, a: args });
  }

  cancel(id) {
    this.send({ t: "c", id });
  }

  /** Answers the host's requests of `method` with `handler(...args)`. */
  on(method, handler) {
    this.handlers.set(method, handler);
  }

  receive(message) {
    if (message.t === "r") {
      const waiting = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.e) waiting?.reject(Object.assign(new Error(message.e.message), { name: message.e.name }));
      else waiting?.resolve(message.v);
      return;
    }
    if (message.t === "n" || message.t === "q") {
      if (message.m === "log") this.logLines.push(message.a);
      this.received.push(message);
      for (const waiter of [...this.waiters]) {
        if (waiter.test(message)) {
          this.waiters.splice(this.waiters.indexOf(waiter), 1);
          waiter.resolve(message);
        }
      }
    }
    if (message.t === "q") {
      const handler = this.handlers.get(message.m);
      Promise.resolve()
        .then(() => (handler ? handler(...message.a) : null))
        .then(
          (v) => this.send({ t: "r", id: message.id, v: v ?? null }),
          (e) => this.send({ t: "r", id: message.id, e: { message: e.message, name: e.name } }),
        );
    }
  }

  /** The first message (past or future) from the host with this method that passes `test`. */
  waitFor(method, test = () => true, what = method) {
    const seen = this.received.find((m) => m.m === method && test(m.a));
    if (seen) return Promise.resolve(seen.a);
    return bounded(
      new Promise((resolve) => this.waiters.push({ test: (m) => m.m === method && test(m.a), resolve })),
      what,
    ).then((m) => m.a);
  }

  statusOf(id) {
    const statuses = this.received.filter((m) => m.m === "extensions.status").flatMap((m) => m.a[0]);
    return statuses.filter((s) => s.id.toLowerCase() === id.toLowerCase()).at(-1);
  }

  waitForState(id, state) {
    return this.waitFor("extensions.status", ([list]) => list.some((s) => s.id.toLowerCase() === id.toLowerCase() && s.state === state), `${id} to become ${state}`);
  }

  async stop() {
    this.socket?.destroy();
    this.server?.close();
    if (this.child && this.child.exitCode === null && this.child.signalCode === null) {
      const result = await bounded(this.exited, "the host to exit").catch(() => {
        this.child.kill("SIGKILL");
        return null;
      });
      return result;
    }
    return this.exited;
  }
}

/** Writes an extension folder (manifest and main file) into `parent` and answers its description. */
export function makeExtension(parent, name, manifest, code) {
  const dir = path.join(parent, name);
  fs.mkdirSync(dir, { recursive: true });
  const full = { publisher: "zuvotest", name, version: "1.0.0", engines: { vscode: "^1.80.0" }, main: "./extension.js", ...manifest };
  fs.writeFileSync(path.join(dir, "package.json"), JSON.stringify(full));
  if (code !== undefined) fs.writeFileSync(path.join(dir, "extension.js"), code);
  return { id: `${full.publisher}.${name}`, dir, manifest: full };
}
