// @vitest-environment node
import { describe, expect, it } from "vitest";
import { chatFromHistory, chatReduce, chatReduceAll, emptyChatModel, lastReply, pendingAsks, type ChatEventData, type ChatModel } from "../../src/chat/chatModel";

const T = 1_700_000_000_000;

function fold(events: ChatEventData[], start = emptyChatModel()): ChatModel {
  return events.reduce((m, e, i) => chatReduce(m, e, T + i), start);
}

const init: ChatEventData = { type: "system", subtype: "init", session_id: "s-1", model: "opus", permissionMode: "default" };
const echo = (text: string, extra: Record<string, unknown> = {}): ChatEventData => ({
  type: "user", uuid: `u-${text}`, message: { role: "user", content: [{ type: "text", text }] }, parent_tool_use_id: null, ...extra,
});
const stream = (event: Record<string, unknown>): ChatEventData => ({ type: "stream_event", event, parent_tool_use_id: null });
const result = (extra: Record<string, unknown> = {}): ChatEventData => ({
  type: "result", subtype: "success", is_error: false, duration_ms: 1200, total_cost_usd: 0.01, num_turns: 1,
  usage: { input_tokens: 10, cache_read_input_tokens: 5, cache_creation_input_tokens: 1, output_tokens: 7 }, ...extra,
});

// Two streamed blocks of one message, then the final message: what the fake claude writes.
const streamedTurn: ChatEventData[] = [
  init,
  { type: "zuvo_sent", key: "k1", text: "explain" },
  echo("explain"),
  stream({ type: "message_start", message: { id: "m1" } }),
  stream({ type: "content_block_start", index: 0, content_block: { type: "thinking" } }),
  stream({ type: "content_block_delta", index: 0, delta: { type: "thinking_delta", thinking: "hm" } }),
  stream({ type: "content_block_stop", index: 0 }),
  stream({ type: "content_block_start", index: 1, content_block: { type: "text" } }),
  stream({ type: "content_block_delta", index: 1, delta: { type: "text_delta", text: "Hel" } }),
  stream({ type: "content_block_delta", index: 1, delta: { type: "text_delta", text: "lo" } }),
  { type: "assistant", message: { id: "m1", content: [{ type: "thinking", thinking: "hm." }, { type: "text", text: "Hello." }] }, parent_tool_use_id: null },
  result(),
];

describe("chatReduce", () => {
  it("replaces streamed blocks in place and closes the turn", () => {
    const m = fold(streamedTurn);
    expect(m.conversationId).toBe("s-1");
    expect(m.items.map((i) => i.kind)).toEqual(["user", "thinking", "text", "turn"]);
    const [user, thinking, text, turn] = m.items;
    expect(user).toMatchObject({ key: "k1", local: false, text: "explain" });
    expect(thinking).toMatchObject({ key: "m1:0", text: "hm.", streaming: false });
    expect(text).toMatchObject({ key: "m1:1", text: "Hello.", streaming: false });
    expect(turn).toMatchObject({ durationMs: 1200, inputTokens: 16, outputTokens: 7, isError: false });
    expect(m.turnOpen).toBe(false);
    expect(lastReply(m.items)).toBe("Hello.");
  });

  it("keeps the last complete tool input while the JSON streams", () => {
    const m = fold([
      stream({ type: "message_start", message: { id: "m2" } }),
      stream({ type: "content_block_start", index: 0, content_block: { type: "tool_use", id: "t1", name: "Bash" } }),
      stream({ type: "content_block_delta", index: 0, delta: { type: "input_json_delta", partial_json: '{"command":' } }),
    ]);
    expect(m.items[0]).toMatchObject({ kind: "tool", status: "pending", input: {} });
    const done = chatReduce(m, stream({ type: "content_block_delta", index: 0, delta: { type: "input_json_delta", partial_json: '"ls"}' } }), T);
    expect(done.items[0]).toMatchObject({ input: { command: "ls" } });
    const half = chatReduce(done, stream({ type: "content_block_delta", index: 0, delta: { type: "input_json_delta", partial_json: "x" } }), T);
    expect(half.items[0]).toMatchObject({ input: { command: "ls" } });
  });

  it("a permission question before its tool_use makes the tool, which then keeps asking", () => {
    const ask: ChatEventData = {
      type: "control_request", request_id: "req-1",
      request: { subtype: "can_use_tool", tool_name: "Bash", input: { command: "rm x" }, tool_use_id: "t9", permission_suggestions: [{ type: "addRules" }] },
    };
    let m = fold([ask]);
    expect(pendingAsks(m)).toHaveLength(1);
    expect(m.items[0]).toMatchObject({ key: "tool:t9", status: "asking", ask: { requestId: "req-1", canAlways: true } });
    m = chatReduce(m, { type: "assistant", message: { id: "m3", content: [{ type: "tool_use", id: "t9", name: "Bash", input: { command: "rm x" } }] }, parent_tool_use_id: null }, T);
    expect(m.items).toHaveLength(1);
    expect(m.items[0]).toMatchObject({ key: "tool:t9", status: "asking" });
    const denied = chatReduce(m, { type: "zuvo_answered", requestId: "req-1", allow: false }, T);
    expect(denied.items[0]).toMatchObject({ status: "denied", ask: null });
    const cancelled = chatReduce(m, { type: "control_cancel_request", request_id: "req-1" }, T);
    expect(cancelled.items[0]).toMatchObject({ status: "running", ask: null });
  });

  it("a /compact result adds no turn row", () => {
    const m = fold([
      { type: "zuvo_sent", key: "c1", text: "/compact" },
      { type: "system", subtype: "compact_boundary", compact_metadata: { pre_tokens: 48210, post_tokens: 900 } },
      { type: "system", subtype: "local_command", content: "<local-command-stdout>Compacted</local-command-stdout>" },
      result({ num_turns: 0 }),
    ]);
    expect(m.items.some((i) => i.kind === "turn")).toBe(false);
    expect(m.items).toContainEqual(expect.objectContaining({ kind: "note", text: "The conversation was compacted: 48.2k → 900 tokens." }));
    expect(m.items).toContainEqual(expect.objectContaining({ kind: "command", key: "c1", command: "/compact", text: "Compacted" }));
  });

  it("a message sent during a turn waits for its result; unsent and idle drop what was not taken", () => {
    let m = fold([{ type: "zuvo_sent", key: "a", text: "first" }, echo("first")]);
    m = chatReduce(m, { type: "zuvo_sent", key: "b", text: "second" }, T);
    expect(m.items.map((i) => i.key)).toEqual(["a"]);
    expect(m.queued.map((q) => q.key)).toEqual(["b"]);
    const taken = chatReduceAll(m, [echo("second"), result()], [T, T]);
    expect(taken.items.filter((i) => i.kind === "user").map((i) => i.key)).toEqual(["a", "b"]);
    expect(taken.turnOpen).toBe(true);
    const idle = chatReduce(m, { type: "zuvo_idle" }, T);
    expect(idle.queued).toEqual([]);
    const unsent = chatReduce(fold([{ type: "zuvo_sent", key: "x", text: "hello" }]), { type: "zuvo_unsent", key: "x" }, T);
    expect(unsent.items).toEqual([]);
    expect(unsent.turnOpen).toBe(false);
    const exited = chatReduce(m, { type: "zuvo_exited" }, T);
    expect(exited.items.map((i) => [i.key, i.kind === "user" && i.local])).toEqual([["a", false], ["b", false]]);
  });

  it("conversation_reset keeps the session's facts and drops the queued /clear", () => {
    let m = fold([...streamedTurn, { type: "zuvo_sent", key: "w", text: "work" }, { type: "zuvo_sent", key: "c", text: "/clear" }]);
    m = chatReduce(m, { type: "conversation_reset", trigger: "clear" }, T);
    expect(m.items).toEqual([expect.objectContaining({ kind: "note", text: "Conversation cleared: a new conversation starts here." })]);
    expect(m.conversationId).toBe("s-1");
    expect(m.queued).toEqual([]);
  });

  it("folding one history twice gives equal models", () => {
    const history = streamedTurn
      .filter((e) => e.type !== "stream_event" && !e.type.startsWith("zuvo_"))
      .map((e, i) => ({ ...e, timestampMs: T + i * 1000 }));
    const a = chatFromHistory(history, 1);
    const b = chatFromHistory(history, 2);
    expect(a.items).toEqual(b.items);
    expect(a.items.map((i) => i.kind)).toEqual(["user", "thinking", "text", "turn"]);
  });

  it("an error result says why and ends running tools", () => {
    const m = fold([
      { type: "assistant", message: { id: "m5", content: [{ type: "tool_use", id: "t5", name: "Read", input: {} }] }, parent_tool_use_id: null },
      { type: "result", subtype: "error_during_execution", is_error: true, errors: ["boom", "bust"] },
    ]);
    expect(m.items[0]).toMatchObject({ kind: "tool", status: "done" });
    expect(m.items).toContainEqual(expect.objectContaining({ kind: "note", tone: "error", text: "The turn ended with an error: boom; bust" }));
  });
});
