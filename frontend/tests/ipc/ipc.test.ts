import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";

async function freshClient(key: string | null) {
  vi.resetModules();
  (window as unknown as Record<string, unknown>).__ZUVO_INVOKE_KEY__ = key ?? undefined;
  const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => new Response("null", { status: 200 }));
  vi.stubGlobal("fetch", fetchMock);
  const transport = await import("../../src/ipc/transport");
  transport.takeInvokeKey();
  const { api } = await import("../../src/ipc/api");
  return { api, fetchMock, transport };
}

afterEach(() => vi.unstubAllGlobals());

describe("the command client", () => {
  it("has a typed wrapper for exactly the commands of the back end's table, each reaching its own command", async () => {
    const table = readFileSync(resolve(__dirname, "../../../src/commands/command_table.cpp"), "utf8");
    const commands = [...table.matchAll(/\{"([a-z0-9_]+)",\s*(?:true|false)\}/g)].map((m) => m[1]);
    expect(commands).toContain("terminal_snapshot");

    // Calls every wrapper against a transport that answers at once, and records what each one asks for.
    vi.resetModules();
    vi.doMock("../../src/ipc/transport", async (importOriginal) => ({
      ...(await importOriginal<object>()),
      ensureSocket: async () => undefined,
      invoke: async () => null,
      invokeRaw: async () => null,
    }));
    try {
      const { api } = await import("../../src/ipc/api");
      const reached = new Map<string, string[]>();
      for (const [group, wrappers] of Object.entries(api)) {
        for (const [name, wrapper] of Object.entries(wrappers as Record<string, (...args: unknown[]) => unknown>)) {
          const counts: Record<string, number> = {};
          window.__zuvoIpcCounts = counts;
          await Promise.resolve(wrapper({}, () => {}, {})).catch(() => undefined);
          for (const command of Object.keys(counts)) reached.set(command, [...(reached.get(command) ?? []), `${group}.${name}`]);
          expect(Object.keys(counts), `${group}.${name}`).toHaveLength(1);
        }
      }
      expect(commands.filter((c) => !reached.has(c)), "commands without a wrapper").toEqual([]);
      expect([...reached.keys()].filter((c) => !commands.includes(c)), "wrappers of no command").toEqual([]);
      const shared = [...reached].filter(([, wrappers]) => wrappers.length > 1);
      expect(shared).toEqual([]);
      expect(reached.get("terminal_snapshot")).toEqual(["terminals.terminalSnapshot"]);
    } finally {
      window.__zuvoIpcCounts = undefined;
      vi.doUnmock("../../src/ipc/transport");
    }
  });

  it("asks for a terminal's snapshot by id and hands back its text as sent", async () => {
    const { api, fetchMock } = await freshClient("k");
    const replay = "\u001b[1mbuild\u001b[0m ok\r\n$ ";
    fetchMock.mockResolvedValueOnce(new Response(JSON.stringify(replay), { status: 200 }));
    await expect(api.terminals.terminalSnapshot({ id: 7 })).resolves.toBe(replay);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("/ipc/terminal_snapshot");
    expect(JSON.parse(init.body as string)).toEqual({ id: 7 });
  });

  it("takes the key once, removes it from the page and sends it with every call; optional arguments go as null", async () => {
    const { api, fetchMock } = await freshClient("secret-key");
    expect((window as unknown as Record<string, unknown>).__ZUVO_INVOKE_KEY__).toBeUndefined();
    await api.core.prefsSet({ key: "a" });
    await api.extensions.extInstall({ id: "x" });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("/ipc/prefs_set");
    expect((init.headers as Record<string, string>)["X-Zuvo-Key"]).toBe("secret-key");
    expect(JSON.parse(init.body as string)).toEqual({ key: "a", value: null });
    expect(JSON.parse(fetchMock.mock.calls[1][1].body as string)).toEqual({ id: "x", version: null });
  });

  it("rejects with the failure value for 400 and a refusal for 403", async () => {
    const { api, fetchMock, transport } = await freshClient("k");
    fetchMock.mockResolvedValueOnce(new Response('{"kind":"NotFound","message":"no such file"}', { status: 400 }));
    await expect(api.workspace.fsStat({ path: "/x" })).rejects.toEqual({ kind: "NotFound", message: "no such file" });
    fetchMock.mockResolvedValueOnce(new Response('"invalid args `path` for command `fs_stat`"', { status: 400 }));
    await expect(api.workspace.fsStat({ path: "/x" })).rejects.toBe("invalid args `path` for command `fs_stat`");
    fetchMock.mockResolvedValueOnce(new Response("refused", { status: 403 }));
    await expect(api.workspace.fsStat({ path: "/x" })).rejects.toBeInstanceOf(transport.BridgeRefusal);
  });

  it("counts calls when the page asks for it, and sends chat files as raw bytes", async () => {
    const { api, fetchMock } = await freshClient("k");
    window.__zuvoIpcCounts = {};
    await api.updates.updateStatus();
    await api.updates.updateStatus();
    await api.chat.chatFilePut(new Uint8Array([1, 2, 3]), "a b.png");
    expect(window.__zuvoIpcCounts).toEqual({ update_status: 2, chat_file_put: 1 });
    const init = fetchMock.mock.calls[2][1];
    expect((init.headers as Record<string, string>)["x-zuvo-name"]).toBe("a%20b.png");
    expect(init.body).toBeInstanceOf(Uint8Array);
    delete window.__zuvoIpcCounts;
  });

  it("refuses without the desktop shell", async () => {
    const { api, fetchMock, transport } = await freshClient(null);
    expect(transport.insideDesktopShell()).toBe(false);
    await expect(api.updates.updateStatus()).rejects.toThrow("desktop shell");
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe("channels", () => {
  it("hands messages over in index order, closes after the end marker and survives a throwing handler", async () => {
    vi.resetModules();
    const { Channel, batchChannel } = await import("../../src/ipc/channel");
    const seen: unknown[] = [];
    const errors: unknown[] = [];
    const onError = (e: unknown) => errors.push(e);
    process.on("uncaughtException", onError);
    const channel = new Channel<string>((m) => {
      seen.push(m);
      if (m === "b") throw new Error("handler failed");
    });
    expect(JSON.stringify({ onEvent: channel })).toBe(`{"onEvent":"__CHANNEL__:${channel.id}"}`);
    channel.receive(2, "c");
    channel.receive(3, "", true);
    expect(seen).toEqual([]);
    channel.receive(0, "a");
    expect(seen).toEqual(["a"]);
    expect(channel.closed).toBe(false);
    channel.receive(1, "b");
    expect(seen).toEqual(["a", "b", "c"]);
    expect(channel.closed).toBe(true);
    await new Promise((r) => setTimeout(r, 0));
    process.off("uncaughtException", onError);
    expect(errors).toHaveLength(1);

    const events: unknown[] = [];
    const batch = batchChannel<number>((e) => events.push(e));
    batch.receive(1, [3]);
    batch.receive(0, [1, 2]);
    expect(events).toEqual([1, 2, 3]);
  });

  it("errorMessage reads command errors, thrown errors and plain values", async () => {
    const { errorMessage, isAppError } = await import("../../src/ipc/errors");
    expect(isAppError({ kind: "Io", message: "x" })).toBe(true);
    expect(isAppError({ message: "x" })).toBe(false);
    expect(isAppError(null)).toBe(false);
    expect([errorMessage({ kind: "Io", message: "disk full" }), errorMessage(new Error("boom")), errorMessage("plain"), errorMessage(42)]).toEqual(["disk full", "boom", "plain", "42"]);
  });
});
