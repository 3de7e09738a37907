// @vitest-environment node
import { beforeEach, describe, expect, it } from "vitest";
import { hostStateStore } from "../../src/services/extensions/hostState";
import { ExtensionHost, type ExtensionDescription } from "../../src/exthost/host";
import { fakeBackend, fakeSetup, settle } from "./fakeBackend";

// The host's lifecycle against a fake back end whose host answers in the test.

const withCode: ExtensionDescription = { id: "Acme.Tools", dir: "/ext/acme.tools-1.0.0", manifest: { name: "tools", main: "./out/main.js" } };
const themeOnly: ExtensionDescription = { id: "acme.theme", dir: "/ext/acme.theme-1.0.0", manifest: { name: "theme", contributes: { themes: [] } } };

function running(extensions = [withCode], respond?: (m: string, a: unknown[]) => unknown) {
  const backend = fakeBackend(respond ?? ((m) => (m === "init" ? [{ id: "Acme.Tools", state: "active", activationMs: 12 }] : null)));
  const { setup, seen, clock } = fakeSetup(backend, () => extensions);
  return { backend, host: new ExtensionHost(setup), seen, clock, setup };
}

beforeEach(() => hostStateStore.set({ state: "off", message: null, node: null, statuses: {}, startedAt: null }));

describe("starting", () => {
  it.each<[string, ExtensionDescription[], boolean, string, number]>([
    ["themes only stays off", [themeOnly], false, "off", 0],
    ["themes only with evenWithoutCode starts", [themeOnly], true, "running", 1],
    ["an extension with a main starts", [withCode, themeOnly], false, "running", 1],
    ["a blank main counts as none", [{ ...withCode, manifest: { main: "  " } }], false, "off", 0],
  ])("%s", async (_name, extensions, even, state, starts) => {
    const { host, backend } = running(extensions, () => []);
    await host.start("startup", even);
    expect(hostStateStore.get().state).toBe(state);
    expect(backend.starts).toBe(starts);
  });

  it("sends init with the workspace, configuration, extensions' folders and paths, and stores the statuses by lower-case id", async () => {
    const { host, backend, seen } = running();
    const rpc = await host.start("startup");
    expect(rpc).not.toBeNull();
    const init = backend.sent.find((s) => s.message.m === "init")!;
    expect(init.generation).toBe(1);
    expect(init.message.a[0]).toMatchObject({
      appName: "ZUVOFORGE", appVersion: "1.2.3", vscodeVersion: "1.110.0", appRoot: "/opt/zuvo", dataDir: "/home/u/.zuvo",
      sessionId: "session-1", language: "en", shell: "/bin/bash", logLevel: 3, webviewPort: 4711, languages: ["c", "python"],
      extensions: [withCode], config: { user: { "editor.tabSize": 2 }, workspace: {} },
    });
    const state = hostStateStore.get();
    expect(state.state).toBe("running");
    expect(state.statuses["acme.tools"]).toMatchObject({ state: "active", activationMs: 12 });
    expect(seen.logs).toContain("[info] Starting the extension host (startup): Node v20.20.2 at /usr/bin/node");
    expect(seen.afterStarts).toBe(1);
  });

  it("a restart stops the host and starts it again, or leaves it off once no extension has code", async () => {
    let extensions = [withCode];
    const backend = fakeBackend(() => []);
    const host = new ExtensionHost(fakeSetup(backend, () => extensions).setup);
    await host.start("startup");
    expect(await host.restart("restarted by the user")).not.toBeNull();
    expect([backend.starts, backend.stops]).toEqual([2, 1]);
    extensions = [themeOnly];
    expect(await host.restart("an extension was disabled or removed")).toBeNull();
    expect(hostStateStore.get().state).toBe("off");
    expect([backend.starts, backend.stops]).toEqual([2, 2]);
  });

  it("concurrent starts share one, and a running host is answered as it is", async () => {
    const { host, backend } = running();
    const [a, b] = await Promise.all([host.start("one"), host.start("two")]);
    expect(a).toBe(b);
    expect(await host.ensure("three")).toBe(a);
    expect(backend.starts).toBe(1);
  });

  it.each<[string, { path: string | null; version: string | null; problem: string | null }, string]>([
    ["too old", { path: "/usr/bin/node", version: "v18.19.0", problem: "Extensions need Node.js 20 or newer; /usr/bin/node is v18.19.0." }, "Extensions need Node.js 20 or newer; /usr/bin/node is v18.19.0."],
    ["missing", { path: null, version: null, problem: null }, "Node.js was not found."],
  ])("a Node.js that is %s leaves no-node with the problem and starts nothing", async (_name, probe, message) => {
    const { host, backend, seen } = running();
    backend.nodeAnswer = probe;
    expect(await host.start("startup")).toBeNull();
    expect(hostStateStore.get()).toMatchObject({ state: "no-node", message });
    expect(seen.logs).toEqual([`[error] ${message}`]);
    expect(backend.starts).toBe(0);
  });

  it("a failing init leaves failed with the message, closes the connection and stops the back end's host", async () => {
    const { host, backend, seen } = running([withCode], (m) => {
      if (m === "init") throw new Error("The extension host was already initialised.");
    });
    expect(await host.start("startup")).toBeNull();
    expect(hostStateStore.get()).toMatchObject({ state: "failed", message: "The extension host was already initialised." });
    expect(seen.logs).toContain("[error] The extension host could not start: The extension host was already initialised.");
    expect(backend.stops).toBe(1);
    expect(seen.stopped).toBe(1);
    expect(host.current()).toBeNull();
  });
});

describe("events of the channel", () => {
  it("writes log events to the channel at level output, and the host's log requests at their level", async () => {
    const { host, backend, seen } = running();
    await host.start("startup");
    backend.emit(1, { event: "log", data: "stderr line" });
    backend.hostSends({ t: "n", m: "log", a: ["warn", "careful"] });
    backend.hostSends({ t: "n", m: "extensions.status", a: [[{ id: "Acme.Tools", state: "failed", error: "boom" }]] });
    await settle();
    expect(seen.logs).toContain("[output] stderr line");
    expect(seen.logs).toContain("[warn] careful");
    expect(hostStateStore.get().statuses["acme.tools"]).toMatchObject({ state: "failed", error: "boom" });
  });

  it("drops unparsable frames and the messages of an older host's channel", async () => {
    const { host, backend, seen } = running();
    await host.start("startup");
    await host.restart("restarted by the user");
    const before = backend.sent.length;
    backend.emit(2, { event: "message", data: "{not json" });
    backend.hostSends({ t: "q", id: 1, m: "commands.list", a: [] }, 1);
    backend.hostSends({ t: "n", m: "log", a: ["info", "old host"] }, 1);
    await settle();
    expect(backend.sent.length).toBe(before);
    expect(seen.logs).not.toContain("[info] old host");
    expect(backend.starts).toBe(2);
  });

  it("logs a method the workbench does not have", async () => {
    const { host, backend, seen } = running();
    await host.start("startup");
    backend.hostSends({ t: "n", m: "chat.send", a: [] });
    await settle();
    expect(seen.logs).toContain("[warn] The extension host asked for chat.send, which this version of ZUVOFORGE does not have.");
  });
});

describe("exits", () => {
  it("restarts after each of three exits within five minutes and shows the notice after the fourth", async () => {
    const { host, backend, seen, clock } = running();
    await host.start("startup");
    for (let exit = 1; exit <= 4; exit++) {
      backend.emit(backend.starts, { event: "exit", code: 1 });
      expect(hostStateStore.get()).toMatchObject({ state: "crashed", message: "The extension host stopped unexpectedly (exit code 1)." });
      clock.now += 10_000;
      for (const timer of seen.timers.splice(0)) timer();
      await settle();
    }
    expect(backend.starts).toBe(4);
    expect(seen.notices).toBe(1);
    expect(seen.logs.filter((l) => l === "[error] The extension host exited with code 1.")).toHaveLength(4);
    expect(seen.logs.filter((l) => l.includes("(restart after a crash)"))).toHaveLength(3);
  });

  it("forgets exits older than five minutes", async () => {
    const { host, backend, seen, clock } = running();
    await host.start("startup");
    for (let exit = 1; exit <= 5; exit++) {
      backend.emit(backend.starts, { event: "exit", code: null });
      clock.now += 2 * 60 * 1000;
      for (const timer of seen.timers.splice(0)) timer();
      await settle();
    }
    expect(seen.notices).toBe(0);
    expect(backend.starts).toBe(6);
    expect(seen.logs).toContain("[error] The extension host exited.");
  });

  it("an exit after the user stopped the host restarts nothing; an exit of an old connection is ignored", async () => {
    const { host, backend, seen } = running();
    await host.start("startup");
    await host.stop();
    expect(hostStateStore.get()).toMatchObject({ state: "stopped", statuses: {} });
    backend.emit(1, { event: "exit", code: 0 });
    expect(seen.timers).toHaveLength(0);
    expect(seen.stopped).toBe(1);
    expect(backend.stops).toBe(1);
  });

  it("a waiting call fails with the reason when the host exits", async () => {
    const { host, backend } = running([withCode], (m) => (m === "init" ? [] : undefined));
    const rpc = (await host.start("startup"))!;
    backend.respond = () => new Promise(() => {});
    const waiting = rpc.call("commands.execute", "x");
    backend.emit(1, { event: "exit", code: 9 });
    await expect(waiting).rejects.toThrow("The extension host stopped");
  });
});
