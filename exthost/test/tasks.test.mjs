import { test } from "node:test";
import assert from "node:assert/strict";
import * as path from "node:path";
import { FakeFrontEnd, bounded, extension, fixtures, initParams } from "./support/fakeFrontEnd.mjs";

// The host's `tasks` and terminals against the fake workbench: provided tasks in the workbench's
// shape, resolving, a custom execution's pseudoterminal traffic, fetching and executing the
// workbench's tasks, and shells and pseudoterminals created by an extension.

const probe = extension(path.join(fixtures, "tasks-probe"));

async function withProbe(run, handlers = {}) {
  const front = new FakeFrontEnd();
  for (const [method, handler] of Object.entries(handlers)) front.on(method, handler);
  await front.start();
  try {
    await front.request("init", initParams({ extensions: [probe] }));
    await front.waitForState(probe.id, "active");
    await run(front, (id, ...args) => front.request("commands.execute", `tasksProbe.${id}`, args));
  } finally {
    await front.stop();
  }
}

async function until(what, label) {
  await bounded((async () => {
    while (!(await what())) await new Promise((r) => setTimeout(r, 20));
  })(), label);
}

const notes = (front, method) => front.received.filter((m) => m.m === method).map((m) => m.a);

test("provided tasks come in the workbench's shape; resolving answers only what the provider resolves", async () => {
  await withProbe(async (front) => {
    const tasks = await front.request("tasks.provide", { type: "probe" });
    assert.equal(tasks.length, 3);
    const [shell, proc, custom] = tasks;
    assert.match(shell.handle, /^h-\d+$/);
    assert.deepEqual({ ...shell, handle: undefined }, {
      handle: undefined, name: "say", source: "probe", definition: { type: "probe", flavour: "shell" }, scope: "workspace",
      execution: { kind: "shell", command: "echo", args: ["hi there", { value: "$HOME", quoting: "strong" }], options: {} },
      group: { id: "build", isDefault: false }, isBackground: false, presentation: { reveal: "silent", panel: "dedicated" },
      problemMatchers: ["$gcc"], extensionId: probe.id,
    });
    assert.deepEqual(proc.execution, { kind: "process", process: "/bin/ls", args: ["-l"], options: { cwd: "/tmp" } });
    assert.deepEqual(custom.execution, { kind: "custom", ref: custom.handle });
    assert.equal(custom.isBackground, true);
    assert.deepEqual(await front.request("tasks.provide", { type: "other" }), []);

    const late = await front.request("tasks.resolve", { name: "later", source: "Workspace", definition: { type: "probe", flavour: "late" }, problemMatchers: [] });
    assert.deepEqual(late.execution, { kind: "shell", commandLine: "echo late", options: {} });
    assert.equal(await front.request("tasks.resolve", { name: "x", source: "Workspace", definition: { type: "probe", flavour: "no" }, problemMatchers: [] }), null);
    assert.equal(await front.request("tasks.resolve", { name: "x", source: "Workspace", definition: { type: "nobody" }, problemMatchers: [] }), null);
  });
});

test("a custom execution runs in a pseudoterminal: its writes, input, size, name and exit go both ways, and the task's events follow the run", async () => {
  await withProbe(async (front, run) => {
    const [, , custom] = await front.request("tasks.provide", {});
    front.notify("tasks.started", "task-1", custom, null);
    const ptyId = await front.request("tasks.startCustom", "task-1", custom.execution.ref, { type: "probe", flavour: "custom" });
    assert.match(ptyId, /^t-\d+$/);
    front.notify("terminal.ptyOpen", ptyId, 80, 24);
    front.notify("terminal.ptyInput", ptyId, "abc");
    front.notify("terminal.ptyResize", ptyId, 100, 30);
    front.notify("terminal.ptyInput", ptyId, "q");
    const [, code] = await front.waitFor("terminal.ptyExit", ([id]) => id === ptyId, "the pseudoterminal's exit");
    assert.equal(code, 7);
    assert.deepEqual(notes(front, "terminal.ptyWrite").filter(([id]) => id === ptyId).map(([, d]) => d), ["hello from custom custom\r\n", "ABC"]);
    assert.deepEqual(notes(front, "terminal.ptyName").filter(([id]) => id === ptyId), [[ptyId, "custom custom (open)"]]);
    front.notify("tasks.ended", "task-1", 7);
    await until(async () => (await run("seen")).events.includes("end:custom"), "the end event");
    const seen = await run("seen");
    assert.deepEqual(seen.sizes, [{ columns: 80, rows: 24 }, { columns: 100, rows: 30 }]);
    assert.deepEqual(seen.input, ["abc", "q"]);
    assert.deepEqual(seen.events, ["start:custom", "code:7", "end:custom"]);
    await assert.rejects(front.request("tasks.startCustom", "task-2", "h-999", {}), /no custom execution is known as h-999/);
  });
});

test("fetchTasks and executeTask go through the workbench; a run's terminate asks it to end the run", async () => {
  const calls = [];
  const workbenchTask = { windowKey: "workspace:build", name: "build", source: "Workspace", definition: { type: "shell" }, scope: "workspace", execution: { kind: "shell", commandLine: "make", options: {} }, isBackground: false, presentation: {}, problemMatchers: ["$gcc"] };
  await withProbe(async (front, run) => {
    assert.deepEqual(await run("fetch"), [{ name: "build", source: "Workspace", line: "make" }]);
    assert.equal(await run("execute"), 1);
    await until(() => calls.some(([m]) => m === "tasks.terminate"), "the terminate request");
    // The "fetch" command fetches once, "execute" fetches again before executing.
    assert.deepEqual(calls.map(([m]) => m), ["tasks.fetch", "tasks.fetch", "tasks.execute", "tasks.terminate"]);
    assert.deepEqual(calls[2][1].windowKey, "workspace:build");
    assert.equal(calls[2][1].handle, undefined, "the workbench's own task keeps its key, not a handle");
    assert.deepEqual(calls[3].slice(1), ["task-9"]);
  }, {
    "tasks.fetch": (filter) => (calls.push(["tasks.fetch", filter]), [workbenchTask]),
    "tasks.execute": (dto) => (calls.push(["tasks.execute", dto]), "task-9"),
    "tasks.terminate": (id) => void calls.push(["tasks.terminate", id]),
  });
});

test("an extension's shell terminal and pseudoterminal: create, text, show, dispose; the workbench's terminals are announced", async () => {
  const calls = [];
  await withProbe(async (front, run) => {
    assert.deepEqual(await run("shell"), { pid: 4321, id: true });
    await until(() => calls.length === 4, "four terminal calls");
    const [create, text, show, dispose] = calls;
    assert.deepEqual(create.slice(0, 2), ["terminal.create", create[1]]);
    assert.equal(create[2], probe.id);
    assert.deepEqual(create[3], { name: "Probe shell", pty: false, shellPath: "/bin/sh", shellArgs: ["-i"], cwd: "/tmp", env: { A: "1" }, hideFromUser: false });
    // The shell takes the workbench's id for its session.
    assert.deepEqual(text, ["terminal.sendText", "s-5", "echo one\necho two", true]);
    assert.deepEqual(show, ["terminal.show", "s-5"]);
    assert.deepEqual(dispose, ["terminal.dispose", "s-5"]);

    assert.equal(await run("pty"), "Probe pty");
    await until(() => calls.length === 5, "the pseudoterminal's create");
    const ptyId = calls[4][1];
    assert.equal(calls[4][3].pty, true);
    front.notify("terminal.ptyOpen", ptyId, 120, 30);
    await front.waitFor("terminal.ptyWrite", ([id]) => id === ptyId, "its first write");

    front.notify("terminal.opened", { id: "s-77", name: "bash", pid: 99, extensionId: null });
    await until(async () => (await run("names")).includes("bash"), "the announced terminal");
    front.notify("terminal.closed", "s-77", 3);
    await until(async () => (await run("seen")).events.includes("close:bash:3"), "its close");
    assert.ok((await run("seen")).events.includes("open:Probe shell"));
  }, {
    "terminal.create": (id, ext, options) => (calls.push(["terminal.create", id, ext, options]), options.pty ? { id, name: options.name, extensionId: ext } : { id: "s-5", name: options.name, pid: 4321 }),
    "terminal.sendText": (...a) => void calls.push(["terminal.sendText", ...a]),
    "terminal.show": (...a) => void calls.push(["terminal.show", ...a]),
    "terminal.dispose": (...a) => void calls.push(["terminal.dispose", ...a]),
  });
});
