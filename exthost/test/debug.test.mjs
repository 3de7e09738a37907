import { test } from "node:test";
import assert from "node:assert/strict";
import * as fs from "node:fs";
import * as path from "node:path";
import { FakeFrontEnd, bounded, extension, fileUri, fixtures, initParams, tempDir } from "./support/fakeFrontEnd.mjs";

// The host's `debug` namespace against the fake workbench: configurations resolved by providers,
// adapters of every kind started and relayed in order, sessions, breakpoints and the console.

const probe = extension(path.join(fixtures, "debug-probe"));

async function withProbe(run, handlers = {}) {
  const front = new FakeFrontEnd();
  for (const [method, handler] of Object.entries(handlers)) front.on(method, handler);
  await front.start();
  const folder = tempDir("zuvo-debug-root-");
  const workspace = { id: "0123456789abcdef", name: "proj", folders: [{ uri: fileUri(folder), name: "proj", index: 0 }], trusted: true };
  try {
    await front.request("init", initParams({ extensions: [probe], workspace }));
    await front.waitForState(probe.id, "active");
    await run(front, (id, ...args) => front.request("commands.execute", `debugProbe.${id}`, args), folder);
  } finally {
    await front.stop();
  }
}

/** The adapter's messages for a session, in the order they came. */
function messagesOf(front, id) {
  return front.received.filter((m) => m.m === "debug.message" && m.a[0] === id).map((m) => m.a[1]);
}

async function until(what, label) {
  await bounded((async () => {
    while (!(await what())) await new Promise((r) => setTimeout(r, 20));
  })(), label);
}

const descriptor = (id, type, configuration = {}) => ({ id, type, name: `${type} session`, configuration: { type, request: "launch", ...configuration }, folder: null, parentId: null });

const alive = (pid) => {
  try {
    return !/^\S+ \S+ Z/.test(fs.readFileSync(`/proc/${pid}/stat`, "utf8").replace(/\(.*\)/, "x"));
  } catch {
    return false;
  }
};

test("providers resolve configurations: a field added, undefined aborts, null opens launch.json, the substituted pass, initial configurations", async () => {
  await withProbe(async (front) => {
    const resolve = (config, substituted = false) => front.request("debug.resolveConfiguration", null, "exec", config, substituted);
    const cases = [
      [{ type: "exec", name: "a" }, false, { config: { type: "exec", name: "a", resolvedIn: "proj" } }],
      [{ type: "exec", abort: true }, false, { aborted: true }],
      [{ type: "exec", openLaunch: true }, false, { openLaunchJson: true }],
      [{ type: "exec", name: "b" }, true, { config: { type: "exec", name: "b", substituted: true } }],
      // No provider for the type: the configuration comes back as it was.
      [{ type: "contributed", x: 1 }, false, { config: { type: "contributed", x: 1 } }],
    ];
    for (const [config, substituted, expected] of cases) assert.deepEqual(await resolve(config, substituted), expected, JSON.stringify(config));
    assert.deepEqual(await front.request("debug.provideConfigurations", "exec", null), [{ name: "Provided", type: "exec", request: "launch" }]);
  });
});

test("an executable adapter from a factory is relayed both ways in order, trackers and custom events see it, and stopping ends it and its children", async () => {
  await withProbe(async (front, run) => {
    assert.deepEqual(await front.request("debug.startAdapter", descriptor("debug-1", "exec")), { id: "debug-1" });
    front.notify("debug.sessionStarted", descriptor("debug-1", "exec"));
    front.notify("debug.activeSession", "debug-1");
    front.notify("debug.send", "debug-1", { seq: 1, type: "request", command: "initialize", arguments: { adapterID: "exec" } });
    for (let i = 0; i < 200; i++) front.notify("debug.send", "debug-1", { seq: i + 2, type: "request", command: "evaluate", arguments: { expression: `n${i}` } });
    front.notify("debug.send", "debug-1", { seq: 300, type: "request", command: "launch", arguments: { child: true, customEvent: "hello" } });
    await until(() => messagesOf(front, "debug-1").length === 204, "204 adapter messages");
    const got = messagesOf(front, "debug-1");
    assert.equal(got[0].command, "initialize");
    assert.equal(got[1].event, "initialized");
    assert.deepEqual(got.slice(2, 202).map((m) => m.body.arguments.expression), Array.from({ length: 200 }, (_, i) => `n${i}`));
    assert.deepEqual(got.slice(2).map((m) => m.request_seq).filter(Boolean), [...Array.from({ length: 200 }, (_, i) => i + 2), 300]);
    const childPid = got[202].body.arguments.childPid;
    assert.ok(alive(childPid), "the adapter's child runs");
    const seen = await run("seen");
    assert.deepEqual(seen.started, ["exec session"]);
    assert.deepEqual(seen.active, ["debug-1"]);
    assert.deepEqual(seen.custom, [{ session: "debug-1", event: "probeEvent", body: { said: "hello" } }]);
    assert.deepEqual(seen.tracked.slice(0, 3), ["in:initialize", "in:evaluate", "in:evaluate"]);
    assert.equal(seen.tracked.filter((t) => t === "in:evaluate").length, 200);
    assert.equal(seen.tracked.filter((t) => t === "out:evaluate").length, 200);

    front.notify("debug.stopAdapter", "debug-1");
    const [, code] = await front.waitFor("debug.adapterExit", ([id]) => id === "debug-1", "the adapter's exit");
    assert.equal(code, 0);
    await until(() => !alive(childPid), "the adapter's child to end");
    front.notify("debug.sessionEnded", "debug-1");
    await until(async () => (await run("seen")).terminated.includes("debug-1"), "onDidTerminateDebugSession");
  });
});

test("contributed executables and server adapters relay too; a missing program and an unknown type are refused with their reasons", async () => {
  await withProbe(async (front) => {
    for (const [id, type] of [["debug-2", "contributed"], ["debug-3", "server"]]) {
      await front.request("debug.startAdapter", descriptor(id, type));
      front.notify("debug.send", id, { seq: 1, type: "request", command: "initialize", arguments: {} });
      await until(() => messagesOf(front, id).length === 2, `${type}: the answer and "initialized"`);
      assert.deepEqual(messagesOf(front, id).map((m) => m.command ?? m.event), ["initialize", "initialized"]);
      front.notify("debug.send", id, { seq: 2, type: "request", command: "disconnect", arguments: {} });
      await front.waitFor("debug.adapterExit", ([ended]) => ended === id, `${type}: the adapter's end`);
    }
    await assert.rejects(front.request("debug.startAdapter", descriptor("debug-4", "missing")), /ENOENT/);
    await assert.rejects(front.request("debug.startAdapter", descriptor("debug-5", "nobody")), { message: 'no installed extension offers a debug adapter of type "nobody"' });
  });
});

test("startDebugging, stopDebugging, breakpoints both ways and the console go through the workbench", async () => {
  const calls = [];
  const record = (method, answer) => (...args) => (calls.push([method, ...args]), answer);
  await withProbe(async (front, run, folder) => {
    assert.equal(await run("start", "Provided"), true);
    await run("stop");
    const file = path.join(folder, "a b.py");
    const id = await run("add", file, 4);
    await run("console", "from the extension");
    await until(() => calls.length === 4, "four calls");
    assert.deepEqual(calls[0], ["debug.start", "Provided", null, { noDebug: true, parentId: null }]);
    assert.deepEqual(calls[1], ["debug.stop", null]);
    const [method, list] = calls[2];
    assert.equal(method, "debug.addBreakpoints");
    assert.deepEqual(list.map((b) => ({ ...b, id: typeof b.id })), [
      { id: "string", enabled: true, condition: "x > 1", uri: fileUri(file), line: 5, column: 1 },
      { id: "string", enabled: true, functionName: "main" },
    ]);
    assert.equal(list[0].id, id);
    assert.deepEqual(calls[3], ["debug.console", "from the extension\n"]);

    // The workbench's list replaces the host's: added, then changed, then removed.
    const bp = { id: "bp-1", enabled: true, uri: fileUri(file), line: 3, column: 1 };
    front.notify("debug.breakpoints", [bp, { id: "bp-2", enabled: true, functionName: "go" }]);
    await until(async () => (await run("breakpoints")).length === 2, "two breakpoints");
    assert.deepEqual(await run("breakpoints"), [{ id: "bp-1", file, line: 2, enabled: true }, { id: "bp-2", name: "go" }]);
    front.notify("debug.breakpoints", [{ ...bp, enabled: false }]);
    await until(async () => (await run("seen")).changes.length === 2, "the second change");
    assert.deepEqual((await run("seen")).changes, [{ added: 2, removed: 0, changed: 0 }, { added: 0, removed: 1, changed: 1 }]);
  }, {
    "debug.start": record("debug.start", true),
    "debug.stop": record("debug.stop", null),
    "debug.addBreakpoints": record("debug.addBreakpoints", null),
    "debug.console": record("debug.console", null),
  });
});
