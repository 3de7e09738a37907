import { afterEach, describe, expect, it, vi } from "vitest";

// A WebSocket the test drives by hand: it records what the page sends and opens, answers or closes
// when told to.
class FakeSocket {
  static made: FakeSocket[] = [];
  binaryType = "blob";
  sent: unknown[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }
  send(text: string): void {
    this.sent.push(JSON.parse(text));
  }
  open(): void {
    this.onopen?.();
  }
  accept(): void {
    this.onmessage?.({ data: JSON.stringify({ ready: true }) });
  }
  push(message: unknown): void {
    this.onmessage?.({ data: JSON.stringify(message) });
  }
  drop(): void {
    this.onclose?.();
  }
}

async function freshTransport() {
  vi.resetModules();
  FakeSocket.made = [];
  (window as unknown as Record<string, unknown>).__ZUVO_INVOKE_KEY__ = "the-key";
  vi.stubGlobal("WebSocket", FakeSocket);
  const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => new Response("null", { status: 200 }));
  vi.stubGlobal("fetch", fetchMock);
  const transport = await import("../../src/ipc/transport");
  const events = await import("../../src/ipc/events");
  return { transport, events, fetchMock };
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the bridge transport", () => {
  it("words a refusal of the bridge by its text, without the JSON quotes", async () => {
    const { transport, fetchMock } = await freshTransport();
    const cases = [
      { status: 403, body: '"fs_stat is not available to this page"', message: "fs_stat is not available to this page" },
      { status: 413, body: '"the request body is larger than 1024 bytes"', message: "the request body is larger than 1024 bytes" },
      { status: 403, body: "", message: "fs_stat was refused (403)" },
      { status: 502, body: "<html>bad gateway</html>", message: "<html>bad gateway</html>" },
    ];
    for (const c of cases) {
      fetchMock.mockResolvedValueOnce(new Response(c.body, { status: c.status }));
      const failure = await transport.invoke("fs_stat", { path: "/x" }).catch((e: unknown) => e);
      expect(failure).toBeInstanceOf(transport.BridgeRefusal);
      expect((failure as Error).message).toBe(c.message);
      expect((failure as InstanceType<typeof transport.BridgeRefusal>).status).toBe(c.status);
    }
  });

  it("keeps trying when the socket fails before it is accepted, then listens again", async () => {
    vi.useFakeTimers();
    const { events } = await freshTransport();
    const seen: unknown[] = [];
    const subscribed = events.listen("fs-changed", (payload) => seen.push(payload));

    // The first socket closes before the key was accepted: nothing would ever reconnect it.
    expect(FakeSocket.made).toHaveLength(1);
    FakeSocket.made[0].open();
    expect(FakeSocket.made[0].sent).toEqual([{ key: "the-key" }]);
    FakeSocket.made[0].drop();
    await subscribed;

    await vi.advanceTimersByTimeAsync(1000);
    expect(FakeSocket.made).toHaveLength(2);
    const second = FakeSocket.made[1];
    second.open();
    second.accept();
    await vi.advanceTimersByTimeAsync(0);
    expect(second.sent).toEqual([{ key: "the-key" }, { listen: "fs-changed" }]);
    second.push({ event: "fs-changed", payload: { path: "/a" } });
    expect(seen).toEqual([{ path: "/a" }]);

    // A socket that drops after it was accepted comes back the same way.
    second.drop();
    await vi.advanceTimersByTimeAsync(1000);
    expect(FakeSocket.made).toHaveLength(3);
    FakeSocket.made[2].open();
    FakeSocket.made[2].accept();
    await vi.advanceTimersByTimeAsync(0);
    expect(FakeSocket.made[2].sent).toContainEqual({ listen: "fs-changed" });
  });

  it("opens no socket while start-up holds it, then subscribes what asked meanwhile; a failed hold lets it go too", async () => {
    for (const settle of ["resolve", "reject"] as const) {
      const { transport, events } = await freshTransport();
      let release!: () => void;
      let fail!: () => void;
      transport.holdSocketUntil(new Promise<void>((resolve, reject) => ((release = resolve), (fail = () => reject(new Error("no shell"))))));
      const seen: unknown[] = [];
      const subscribed = events.listen("fs-changed", (payload) => seen.push(payload));
      await Promise.resolve();
      expect(FakeSocket.made, settle).toHaveLength(0);

      if (settle === "resolve") release();
      else fail();
      await vi.waitFor(() => expect(FakeSocket.made, settle).toHaveLength(1));
      const socket = FakeSocket.made[0];
      socket.open();
      socket.accept();
      await subscribed;
      expect(socket.sent[0], settle).toEqual({ key: "the-key" });
      expect(socket.sent, settle).toContainEqual({ listen: "fs-changed" });
      socket.push({ event: "fs-changed", payload: { path: "/b" } });
      expect(seen, settle).toEqual([{ path: "/b" }]);
    }
  });
});
