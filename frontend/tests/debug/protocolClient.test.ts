// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { DapClient, responseErrorText, timeoutFor } from "../../src/debug/protocolClient";
import { FakeAdapter } from "./fakeAdapter";

const handlers = () => ({ event: vi.fn(), request: vi.fn(async (_command: string) => ({ ok: 1 })), closed: vi.fn() });

describe("the protocol client", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ["launch", null],
    ["attach", null],
    ["terminate", 2000],
    ["disconnect", 2000],
    ["evaluate", 30000],
    ["threads", 30000],
  ])("gives %s a time-out of %s ms", (command, ms) => {
    expect(timeoutFor(command)).toBe(ms);
  });

  it.each([
    ["evaluate", 30_000, 'the debug adapter did not answer "evaluate" within 30 s'],
    ["disconnect", 2_000, 'the debug adapter did not answer "disconnect" within 2 s'],
  ])("fails %s left unanswered after its time-out", async (command, ms, text) => {
    vi.useFakeTimers();
    const client = new DapClient(new FakeAdapter({ [command]: () => "never" }), handlers());
    const answer = client.request(command, {});
    const caught = answer.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(ms - 1);
    let settled = false;
    void caught.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await caught).toBe(text);
  });

  it("never times out a launch", async () => {
    vi.useFakeTimers();
    const adapter = new FakeAdapter({ launch: () => "never" });
    const client = new DapClient(adapter, handlers());
    const answer = client.request("launch", {});
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    adapter.reply(adapter.sent[0], { success: true, body: { done: true } });
    expect(await answer).toEqual({ done: true });
  });

  it.each([
    [{ success: false, body: { error: { format: "cannot read {path}: {why} {missing}", variables: { path: "/a", why: "denied" } } }, message: "x" }, "cannot read /a: denied {missing}"],
    [{ success: false, message: "no such thread" }, "no such thread"],
    [{ success: false }, "the debug adapter refused the request"],
  ])("words a failed answer (%j)", async (response, text) => {
    expect(responseErrorText(response)).toBe(text);
    const adapter = new FakeAdapter({ threads: () => "never" });
    const client = new DapClient(adapter, handlers());
    const answer = client.request("threads");
    adapter.reply(adapter.sent[0], response);
    await expect(answer).rejects.toThrow(text);
  });

  it("numbers requests, answers the adapter's requests and fails everything once closed", async () => {
    const adapter = new FakeAdapter({ threads: () => "never" });
    const h = handlers();
    h.request.mockImplementation(async (command: string) => {
      if (command === "bad") throw new Error("refused here");
      return { ok: 1 };
    });
    const client = new DapClient(adapter, h);
    const first = client.request("threads").catch((e: Error) => e.message);
    const second = client.request("threads").catch((e: Error) => e.message);
    expect(adapter.sent.map((m) => m.seq)).toEqual([1, 2]);
    adapter.request("runInTerminal", { args: ["x"] });
    adapter.request("bad", {});
    adapter.event("output", { output: "hi" });
    await new Promise((r) => setTimeout(r, 0));
    expect(adapter.sent.slice(2)).toEqual([
      { seq: 3, type: "response", request_seq: 1000, command: "runInTerminal", success: true, body: { ok: 1 } },
      { seq: 4, type: "response", request_seq: 1001, command: "bad", success: false, message: "refused here" },
    ]);
    expect(h.event).toHaveBeenCalledWith("output", { output: "hi" });
    adapter.end("exit 3");
    expect(await first).toBe("the debug adapter ended");
    expect(await second).toBe("the debug adapter ended");
    expect(h.closed).toHaveBeenCalledWith("exit 3", undefined);
    await expect(client.request("threads")).rejects.toThrow("the debug session has ended");
  });
});
