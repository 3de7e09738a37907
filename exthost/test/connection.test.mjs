import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { FakeFrontEnd, bounded, frameMessage, hostScript, initParams, makeExtension, tempDir } from "./support/fakeFrontEnd.mjs";

test("the host sends its token first, logs through the protocol and ends when the connection closes", async () => {
  const front = new FakeFrontEnd();
  const first = await front.start();
  assert.deepEqual(first, { token: front.token });
  const statuses = await front.request("init", initParams());
  assert.deepEqual(statuses, []);
  const [level, text] = await front.waitFor("log", ([, line]) => /Extension host started/.test(line));
  assert.equal(level, "info");
  front.socket.end();
  const exit = await bounded(front.exited, "the host's exit");
  await front.stop();
  assert.deepEqual(exit, { code: 0, signal: null });
  assert.match(text, /0 extension\(s\)/);
});

test("requests the host does not know are answered as unknown; a second init is refused", async () => {
  const front = new FakeFrontEnd();
  await front.start();
  try {
    await assert.rejects(front.request("no.such.method", 1), (e) => e.name === "UnknownMethod" && e.message === "Unknown method: no.such.method");
    await front.request("init", initParams());
    await assert.rejects(front.request("init", initParams()), /already initialised/);
  } finally {
    await front.stop();
  }
});

test("without its port and token the script stops with a clear message", () => {
  const env = { ...process.env };
  delete env.ZUVO_EXTHOST_PORT;
  delete env.ZUVO_EXTHOST_TOKEN;
  const run = spawnSync(process.execPath, [hostScript], { env, encoding: "utf8", timeout: 15_000 });
  assert.equal(run.status, 2);
  assert.match(run.stderr, /ZUVO_EXTHOST_PORT and ZUVO_EXTHOST_TOKEN must be set/);
});

test("bad input from the workbench is refused in the host's words and leaves the host serving", async () => {
  const front = new FakeFrontEnd();
  await front.start();
  try {
    front.socket.write(frameMessage("this is not JSON"));
    front.socket.write(frameMessage("[1, 2]"));
    await assert.rejects(front.request("extensions.add", { not: "a list" }), /not iterable/);
    const parent = tempDir();
    const climbing = { ...makeExtension(parent, "climb", { activationEvents: ["*"] }, "exports.activate = () => {};"), id: "../../escape" };
    await front.request("init", initParams({ extensions: [climbing] }));
    const [statuses] = await front.waitForState("../../escape", "failed");
    assert.equal(statuses.find((s) => s.id === "../../escape").error, '"../../escape" is not a valid extension id.');
    assert.deepEqual(await front.request("extensions.remove", ["nothing.here"]), []);
  } finally {
    await front.stop();
  }
});
