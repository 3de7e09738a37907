// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { JsonRpcEndpoint, RpcError, traceText } from "../../src/languages/jsonRpc";

// The endpoint alone: what goes out, in which order, and how answers, time-outs and cancellation end
// a request.

function endpoint(write: (text: string) => Promise<unknown> = async () => null) {
  const sent: any[] = [];
  const trace: string[] = [];
  const rpc = new JsonRpcEndpoint(
    async (text) => {
      await write(text);
      sent.push(JSON.parse(text));
    },
    (line) => trace.push(line),
    (line) => trace.push(line),
  );
  return { rpc, sent, trace };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => vi.useRealTimers());

describe("requests", () => {
  it("numbers requests and settles each with its own answer, whatever the order of the answers", async () => {
    const { rpc, sent } = endpoint();
    const a = rpc.request("a", { x: 1 });
    const b = rpc.request("b");
    await flush();
    expect(sent).toEqual([{ jsonrpc: "2.0", id: 1, method: "a", params: { x: 1 } }, { jsonrpc: "2.0", id: 2, method: "b" }]);
    rpc.receive(JSON.stringify({ jsonrpc: "2.0", id: 2, error: { code: -32602, message: "bad params", data: { why: 1 } } }));
    rpc.receive(JSON.stringify({ jsonrpc: "2.0", id: 1, result: "A" }));
    await expect(a).resolves.toBe("A");
    const failure = await b.catch((e: RpcError) => e);
    expect(failure).toMatchObject({ code: -32602, message: "bad params", data: { why: 1 } });
  });

  it("sends one message at a time, in order, even when a write is slow", async () => {
    let release!: () => void;
    const slow = new Promise((r) => (release = () => r(null)));
    const { rpc, sent } = endpoint((text) => (JSON.parse(text).method === "first" ? slow : Promise.resolve(null)));
    void rpc.notify("first");
    void rpc.notify("second");
    void rpc.request("third").catch(() => undefined);
    await flush();
    expect(sent).toEqual([]);
    release();
    await flush();
    expect(sent.map((m) => m.method)).toEqual(["first", "second", "third"]);
  });

  it("times out with the method and the time", async () => {
    vi.useFakeTimers();
    const { rpc } = endpoint();
    const answer = rpc.request("slow", undefined, { timeoutMs: 500 }).catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(500);
    expect(await answer).toBe("slow timed out after 500 ms");
  });

  it("cancels: the server is told with $/cancelRequest and the request fails as cancelled; a late answer is ignored", async () => {
    const { rpc, sent } = endpoint();
    const controller = new AbortController();
    const answer = rpc.request("long", {}, { signal: controller.signal }).catch((e: RpcError) => [e.code, e.message]);
    await flush();
    controller.abort();
    expect(await answer).toEqual([-32800, "cancelled"]);
    await flush();
    expect(sent.map((m) => [m.method, m.params])).toEqual([["long", {}], ["$/cancelRequest", { id: 1 }]]);
    rpc.receive(JSON.stringify({ jsonrpc: "2.0", id: 1, result: "late" }));

    const already = new AbortController();
    already.abort();
    expect(await rpc.request("never", {}, { signal: already.signal }).catch((e: RpcError) => e.code)).toBe(-32800);
  });

  it("a closed endpoint fails waiting and later requests", async () => {
    const { rpc } = endpoint();
    const waiting = rpc.request("w").catch((e: Error) => e.message);
    rpc.close("language server exited");
    expect(await waiting).toBe("language server exited");
    expect(await rpc.request("x").catch((e: Error) => e.message)).toBe("connection closed");
  });
});

describe("what the other side sends", () => {
  it("answers requests through handlers: a result, null for none, -32601 without a handler, -32603 when one throws", async () => {
    const { rpc, sent } = endpoint();
    rpc.onRequest("sum", (p) => (p as number[]).reduce((a, b) => a + b, 0));
    rpc.onRequest("nothing", () => undefined);
    rpc.onRequest("broken", () => {
      throw new Error("no good");
    });
    for (const [id, method, params] of [[1, "sum", [1, 2]], ["s", "nothing"], [3, "missing"], [4, "broken"]] as const)
      rpc.receive(JSON.stringify({ jsonrpc: "2.0", id, method, params }));
    await flush();
    // Answers leave as their handlers finish, so in any order.
    expect(sent).toHaveLength(4);
    expect(sent).toEqual(expect.arrayContaining([
      { jsonrpc: "2.0", id: 1, result: 3 },
      { jsonrpc: "2.0", id: "s", result: null },
      { jsonrpc: "2.0", id: 3, error: { code: -32601, message: "Unhandled method missing" } },
      { jsonrpc: "2.0", id: 4, error: { code: -32603, message: "no good" } },
    ]));
  });

  it("hands notifications to their handler and drops what is not JSON with a note", () => {
    const { rpc, trace } = endpoint();
    const seen: unknown[] = [];
    rpc.onNotification("n", (p) => seen.push(p));
    rpc.receive(JSON.stringify({ jsonrpc: "2.0", method: "n", params: { a: 1 } }));
    rpc.receive("{oops");
    expect(seen).toEqual([{ a: 1 }]);
    expect(trace.at(-1)).toBe("[zuvo] dropped a message that is not JSON: {oops");
  });

  it("traces both directions, cut at 4000 characters", async () => {
    const { rpc, trace } = endpoint();
    void rpc.notify("x", "y".repeat(5000));
    await flush();
    expect(trace[0].startsWith('→ {"jsonrpc":"2.0","method":"x"')).toBe(true);
    expect(trace[0]).toHaveLength(2 + 4000 + 1);
    expect(trace[0].endsWith("…")).toBe(true);
    expect(traceText("short")).toBe("short");
  });
});
