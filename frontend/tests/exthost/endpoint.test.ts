// @vitest-environment node
import { describe, expect, it } from "vitest";
import { CancelToken } from "../../src/exthost/cancellation";
import { Endpoint, RemoteError, type HostMessage } from "../../src/exthost/endpoint";

// The endpoint against a recorded wire: what it sends, how answers settle, how handlers run.

function wired() {
  const batches: any[][] = [];
  const logs: string[] = [];
  let failSends = false;
  const rpc = new Endpoint(
    async (messages) => {
      if (failSends) throw new Error("not found: the extension host is not running");
      batches.push(messages.map((m) => JSON.parse(m)));
    },
    (level, text) => logs.push(`[${level}] ${text}`),
  );
  const sent = () => batches.flat();
  return { rpc, batches, sent, logs, failNext: () => (failSends = true) };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("requests we make", () => {
  it("numbers requests from 1 and sends what one turn queued as one batch, in order", async () => {
    const { rpc, batches } = wired();
    void rpc.call("a", 1);
    rpc.notify("b", "x");
    void rpc.call("c");
    await tick();
    expect(batches).toEqual([[{ t: "q", id: 1, m: "a", a: [1] }, { t: "n", m: "b", a: ["x"] }, { t: "q", id: 2, m: "c", a: [] }]]);
  });

  it.each<[string, HostMessage, unknown]>([
    ["a value", { t: "r", id: 1, v: { ok: 1 } }, { ok: 1 }],
    ["no value as null", { t: "r", id: 1 }, null],
  ])("settles with %s", async (_name, answer, expected) => {
    const { rpc } = wired();
    const pending = rpc.call("m");
    rpc.receive(answer);
    await expect(pending).resolves.toEqual(expected);
  });

  it("turns an error answer into an error with the remote name, code and stack, Error by default", async () => {
    const { rpc } = wired();
    const named = rpc.call("m");
    const plain = rpc.call("m");
    rpc.receive({ t: "r", id: 1, e: { message: "no such file", name: "FileNotFound", code: "ENOENT", stack: "at x" } });
    rpc.receive({ t: "r", id: 2, e: { message: "bad" } });
    const first = (await named.catch((e) => e)) as RemoteError;
    expect(first).toBeInstanceOf(RemoteError);
    expect([first.message, first.name, first.code, first.stack]).toEqual(["no such file", "FileNotFound", "ENOENT", "at x"]);
    const second = (await plain.catch((e) => e)) as RemoteError;
    expect([second.message, second.name]).toEqual(["bad", "Error"]);
  });

  it("ignores an answer to an id it never asked", async () => {
    const { rpc } = wired();
    const pending = rpc.call("m");
    rpc.receive({ t: "r", id: 7, v: "stray" });
    rpc.receive({ t: "r", id: 1, v: "mine" });
    await expect(pending).resolves.toBe("mine");
  });

  it("cancels: a cancelled token fails at once without sending; a later cancel sends {t:c} and fails with Canceled", async () => {
    const { rpc, sent } = wired();
    const early = new CancelToken();
    early.cancel();
    await expect(rpc.callWithToken("m", early)).rejects.toMatchObject({ name: "Canceled", message: "Canceled" });
    const token = new CancelToken();
    const pending = rpc.callWithToken("provide.hover", token, "file:///a.c");
    await tick();
    token.cancel();
    await expect(pending).rejects.toMatchObject({ name: "Canceled" });
    rpc.receive({ t: "r", id: 1, v: "late" });
    await tick();
    expect(sent()).toEqual([{ t: "q", id: 1, m: "provide.hover", a: ["file:///a.c"] }, { t: "c", id: 1 }]);
  });
});

describe("requests and notifications from the host", () => {
  it("answers a handler's value, null for none, and spreads the arguments before the token", async () => {
    const { rpc, sent } = wired();
    const seen: unknown[][] = [];
    rpc.on("sum", (a: number, b: number, token: CancelToken) => {
      seen.push([a, b, token instanceof CancelToken]);
      return a + b;
    });
    rpc.on("nothing", () => undefined);
    rpc.receive({ t: "q", id: 5, m: "sum", a: [2, 3] });
    rpc.receive({ t: "q", id: 6, m: "nothing", a: [] });
    await tick();
    expect(seen).toEqual([[2, 3, true]]);
    expect(sent()).toEqual([{ t: "r", id: 5, v: 5 }, { t: "r", id: 6, v: null }]);
  });

  it.each<[string, unknown, unknown]>([
    ["an Error with its code", Object.assign(new Error("gone"), { code: "E1" }), { message: "gone", name: "Error", code: "E1" }],
    ["a text as itself", "plain words", { message: "plain words" }],
    ["another value as its JSON", { why: 1 }, { message: '{"why":1}' }],
  ])("answers a thrown %s", async (_name, thrown, expected) => {
    const { rpc, sent } = wired();
    rpc.on("fail", () => {
      throw thrown;
    });
    rpc.receive({ t: "q", id: 1, m: "fail", a: [] });
    await tick();
    expect(sent()[0]).toMatchObject({ t: "r", id: 1, e: expected });
  });

  it("answers an unknown method with UnknownMethod and tells onUnknown, for requests and notifications", async () => {
    const { rpc, sent } = wired();
    const unknown: string[] = [];
    rpc.onUnknown = (m) => unknown.push(m);
    rpc.receive({ t: "q", id: 3, m: "nope", a: [] });
    rpc.receive({ t: "n", m: "quiet", a: [] });
    await tick();
    expect(unknown).toEqual(["nope", "quiet"]);
    expect(sent()).toEqual([{ t: "r", id: 3, e: { message: "Unknown method: nope", name: "UnknownMethod" } }]);
  });

  it("a cancellation from the host cancels the running handler's token, and its answer still goes back", async () => {
    const { rpc, sent } = wired();
    let finish: () => void = () => {};
    let cancelled = false;
    rpc.on("slow", (token: CancelToken) => {
      token.onCancel(() => (cancelled = true));
      return new Promise((resolve) => (finish = () => resolve("done")));
    });
    rpc.receive({ t: "q", id: 9, m: "slow", a: [] });
    rpc.receive({ t: "c", id: 9 });
    expect(cancelled).toBe(true);
    finish();
    await tick();
    expect(sent()).toEqual([{ t: "r", id: 9, v: "done" }]);
  });

  it("a notification handler that throws or rejects answers nothing and breaks nothing", async () => {
    const { rpc, sent } = wired();
    rpc.on("boom", () => {
      throw new Error("x");
    });
    rpc.on("later", async () => Promise.reject(new Error("y")));
    rpc.receive({ t: "n", m: "boom", a: [] });
    rpc.receive({ t: "n", m: "later", a: [] });
    await tick();
    expect(sent()).toEqual([]);
  });
});

describe("closing and failed sends", () => {
  it("fails waiting requests with the reason, cancels running handlers, then refuses calls and drops notifications", async () => {
    const { rpc, sent } = wired();
    let handlerToken: CancelToken | null = null;
    rpc.on("hang", (token: CancelToken) => {
      handlerToken = token;
      return new Promise(() => {});
    });
    rpc.receive({ t: "q", id: 1, m: "hang", a: [] });
    const waiting = rpc.call("m");
    rpc.close("The extension host stopped");
    await expect(waiting).rejects.toThrow("The extension host stopped");
    expect(handlerToken!.isCancelled).toBe(true);
    await expect(rpc.call("again")).rejects.toThrow("The extension host stopped");
    rpc.notify("ignored");
    await tick();
    expect(sent()).toEqual([]);
  });

  it("logs a failed send of an open connection and drops that batch", async () => {
    const { rpc, logs, failNext } = wired();
    failNext();
    rpc.notify("x");
    await tick();
    expect(logs).toEqual(["[error] Could not send to the extension host: not found: the extension host is not running"]);
  });
});
