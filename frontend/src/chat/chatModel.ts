// The conversation of a headless agent session as a pure model: one reducer folds the agent's
// stream-json messages and the pane's own events into it. It rebuilds history, replays and live
// output alike, so it takes the event's time instead of reading a clock.

export type Tone = "info" | "warning" | "error" | "success";
export type ToolStatus = "pending" | "running" | "asking" | "done" | "error" | "denied";

export interface Ask {
  requestId: string;
  canAlways: boolean;
  title: string | null;
  description: string | null;
}

export type ChatItem =
  | { kind: "user"; key: string; text: string; at: number; local: boolean; images?: string[] }
  | { kind: "text"; key: string; text: string; streaming: boolean }
  | { kind: "thinking"; key: string; text: string; streaming: boolean; startedAt: number | null; endedAt: number | null }
  | {
      kind: "tool"; key: string; id: string; name: string; input: Record<string, unknown>; status: ToolStatus;
      output: string | null; structured: unknown; ask: Ask | null; startedAt: number | null; endedAt: number | null; parent: string | null;
    }
  | { kind: "note"; key: string; tone: Tone; text: string }
  | { kind: "command"; key: string; command: string | null; text: string; tone: Tone; terminal: boolean }
  | {
      kind: "turn"; key: string; durationMs: number | null; costUsd: number | null; inputTokens: number | null;
      outputTokens: number | null; isError: boolean | null;
    };

type UserItem = Extract<ChatItem, { kind: "user" }>;
type ToolItem = Extract<ChatItem, { kind: "tool" }>;

interface Block {
  key: string;
  type: "text" | "thinking" | "tool_use";
  done: boolean;
}

export interface ChatModel {
  items: ChatItem[];
  index: Map<string, number>;
  toolIndex: Map<string, number>;
  conversationId: string | null;
  model: string | null;
  mode: string | null;
  streamingId: string | null;
  partialJson: Map<string, string>;
  blocks: Map<string, Block[]>;
  seq: number;
  turnOpen: boolean;
  queued: UserItem[];
  activity: string | null;
}

export type ChatEventData = Record<string, unknown> & { type: string };

export function emptyChatModel(): ChatModel {
  return {
    items: [], index: new Map(), toolIndex: new Map(), conversationId: null, model: null, mode: null, streamingId: null,
    partialJson: new Map(), blocks: new Map(), seq: 0, turnOpen: false, queued: [], activity: null,
  };
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string | null => (typeof v === "string" ? v : null);
const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

// ---- item upkeep (the model is written in place: callers pass a copy) ----

function positionOf(m: ChatModel, key: string): number {
  const hint = m.index.get(key);
  if (hint !== undefined && m.items[hint]?.key === key) return hint;
  for (let i = m.items.length - 1; i >= 0; i--) {
    if (m.items[i].key === key) {
      m.index.set(key, i);
      return i;
    }
  }
  return -1;
}

function put(m: ChatModel, item: ChatItem): void {
  const at = positionOf(m, item.key);
  if (at >= 0) {
    m.items[at] = item;
    return;
  }
  m.items.push(item);
  m.index.set(item.key, m.items.length - 1);
  if (item.kind === "tool") m.toolIndex.set(item.id, m.items.length - 1);
}

function removeAt(m: ChatModel, at: number): void {
  m.items.splice(at, 1);
  m.index.clear();
  m.toolIndex.clear();
}

function toolPosition(m: ChatModel, id: string): number {
  const hint = m.toolIndex.get(id);
  if (hint !== undefined) {
    const item = m.items[hint];
    if (item?.kind === "tool" && item.id === id) return hint;
  }
  for (let i = m.items.length - 1; i >= 0; i--) {
    const item = m.items[i];
    if (item.kind === "tool" && item.id === id) {
      m.toolIndex.set(id, i);
      return i;
    }
  }
  return -1;
}

function setTool(m: ChatModel, at: number, change: Partial<ToolItem>): void {
  m.items[at] = { ...(m.items[at] as ToolItem), ...change };
}

function newKey(m: ChatModel, prefix: string): string {
  return `${prefix}:${m.seq}`;
}

function note(m: ChatModel, tone: Tone, text: string): void {
  put(m, { kind: "note", key: newKey(m, "note"), tone, text });
}

// Trailing local user items become the agent's (it took them).
function settleTrailingLocal(m: ChatModel): void {
  for (let i = m.items.length - 1; i >= 0; i--) {
    const item = m.items[i];
    if (item.kind !== "user") continue;
    if (!item.local) break;
    m.items[i] = { ...item, local: false };
  }
}

// ---- commands ----

const SLASH = /^\/[A-Za-z][\w:.-]*(\s|$)/;
const isSlash = (text: string) => SLASH.test(text.trim());

function placeCommand(m: ChatModel, name: string | null, text: string, tone: Tone, terminal: boolean): void {
  const last = m.items[m.items.length - 1];
  if (last?.kind === "user" && !last.local && !last.images?.length && isSlash(last.text)) {
    m.items[m.items.length - 1] = { kind: "command", key: last.key, command: last.text.trim(), text, tone, terminal };
    return;
  }
  for (let i = m.items.length - 1; i >= 0; i--) {
    const item = m.items[i];
    if (item.kind !== "user") continue;
    if (!item.local) break;
    if (isSlash(item.text)) {
      m.items[i] = { kind: "command", key: item.key, command: item.text.trim(), text, tone, terminal };
      return;
    }
  }
  const queued = m.queued.findIndex((q) => q.local && isSlash(q.text));
  if (queued >= 0) {
    const [entry] = m.queued.splice(queued, 1);
    put(m, { kind: "command", key: entry.key, command: entry.text.trim(), text, tone, terminal });
    return;
  }
  put(m, { kind: "command", key: newKey(m, "cmd"), command: name, text, tone, terminal });
}

const TAG = (name: string) => new RegExp(`<${name}>([\\s\\S]*?)</${name}>`, "g");

function localCommandOutput(text: string): { text: string; stderr: boolean } | null {
  const trimmed = text.trim();
  const stripped = trimmed.replace(TAG("local-command-stdout"), "").replace(TAG("local-command-stderr"), "").trim();
  if (stripped !== "" || trimmed === "") return null;
  const parts: string[] = [];
  let stderr = false;
  for (const match of trimmed.matchAll(/<local-command-(stdout|stderr)>([\s\S]*?)<\/local-command-\1>/g)) {
    if (match[1] === "stderr") stderr = true;
    if (match[2].trim()) parts.push(match[2].trim());
  }
  return { text: parts.join("\n"), stderr };
}

function commandTagText(text: string): string | null {
  const trimmed = text.trimStart();
  if (!trimmed.startsWith("<command-message>") && !trimmed.startsWith("<command-name>")) return null;
  const name = /<command-name>([\s\S]*?)<\/command-name>/.exec(trimmed)?.[1]?.trim() ?? "";
  const args = /<command-args>([\s\S]*?)<\/command-args>/.exec(trimmed)?.[1]?.trim() ?? "";
  const bare = name.replace(/^\//, "");
  return `/${bare}${args ? ` ${args}` : ""}`;
}

function tokens(n: number): string {
  return n >= 1000 ? `${(n / 1000).toFixed(1)}k` : String(n);
}

// ---- events ----

function reduceSystem(m: ChatModel, e: Obj, time: number): void {
  switch (e.subtype) {
    case "init":
      if (str(e.session_id)) m.conversationId = str(e.session_id);
      if (str(e.model)) m.model = str(e.model);
      if (str(e.permissionMode)) m.mode = str(e.permissionMode);
      return;
    case "status":
      m.activity = e.status === "compacting" ? "Compacting the conversation" : null;
      return;
    case "compact_boundary": {
      const meta = isObj(e.compact_metadata) ? e.compact_metadata : {};
      const pre = num(meta.pre_tokens);
      const post = num(meta.post_tokens);
      note(m, "info", pre !== null && post !== null
        ? `The conversation was compacted: ${tokens(pre)} → ${tokens(post)} tokens.`
        : "The conversation was compacted.");
      return;
    }
    case "local_command": {
      const output = localCommandOutput(str(e.content) ?? "");
      if (!output) return;
      const run = isObj(e.commandRun) ? e.commandRun : null;
      const name = run && str(run.command) ? `/${str(run.command)}${str(run.args) ? ` ${str(run.args)}` : ""}` : null;
      const outcome = isObj(e.commandOutcome) ? e.commandOutcome : null;
      if (outcome?.kind === "unavailable_headless") {
        placeCommand(m, name, `${name ?? "This command"} is only available in the terminal view.`, "warning", true);
      } else {
        placeCommand(m, name, output.text, output.stderr ? "error" : "info", false);
      }
      return;
    }
    case "zuvo_note": {
      const tone = e.tone === "error" || e.tone === "warning" ? e.tone : "info";
      note(m, tone, str(e.text) ?? "");
      return;
    }
  }
  void time;
}

function resultText(content: unknown): string {
  if (typeof content === "string") return content;
  if (!Array.isArray(content)) return "";
  return content
    .map((part) => (isObj(part) && part.type === "image" ? "[image]" : isObj(part) ? str(part.text) ?? "" : ""))
    .join("\n");
}

const DENIED = /doesn't want to proceed with this tool use|was rejected|user denied|declined/i;

function acceptUserItem(m: ChatModel, item: UserItem, replay: boolean): void {
  const text = item.text.trim();
  for (let i = m.items.length - 1; i >= 0; i--) {
    const candidate = m.items[i];
    if (candidate.kind !== "user" || !candidate.local) continue;
    const local = candidate.text.trim();
    if (local === text || text.endsWith(local)) {
      m.items[i] = { ...candidate, local: false, images: candidate.images?.length ? candidate.images : item.images };
      m.turnOpen = true;
      return;
    }
  }
  const queued = m.queued.findIndex((q) => q.local && (q.text.trim() === text || text.endsWith(q.text.trim())));
  if (queued >= 0) {
    const [entry] = m.queued.splice(queued, 1);
    item = { ...item, key: entry.key, images: item.images?.length ? item.images : entry.images };
  }
  if (replay || !m.turnOpen) {
    put(m, item);
    m.turnOpen = true;
  } else {
    m.queued.push(item);
  }
}

function reduceUser(m: ChatModel, e: Obj, time: number): void {
  const message = isObj(e.message) ? e.message : {};
  const content = message.content;
  const sub = str(e.parent_tool_use_id) !== null;
  const hidden = e.isSynthetic === true || e.isMeta === true;
  const history = num(e.timestampMs) !== null;
  const at = num(e.timestampMs) ?? time;
  const key = str(e.uuid) ?? newKey(m, "user");
  const whole = typeof content === "string" ? content : null;
  const origin = isObj(e.origin) ? e.origin : null;

  if (!sub && whole !== null && (origin?.kind === "task-notification" || whole.trimStart().startsWith("<task-notification>"))) {
    const summaries = [...whole.matchAll(/<summary>([\s\S]*?)<\/summary>/g)].map((x) => x[1].trim()).filter(Boolean);
    const status = /<status>([\s\S]*?)<\/status>/.exec(whole)?.[1] ?? "";
    const tone: Tone = /fail|error/i.test(status) ? "error" : /kill|stop|cancel/i.test(status) ? "warning" : "success";
    note(m, tone, summaries.length ? summaries.join(" · ") : "A background task finished");
    if (!history) m.turnOpen = true;
    return;
  }
  if (whole !== null) {
    const output = localCommandOutput(whole);
    if (output) {
      placeCommand(m, null, output.text, output.stderr ? "error" : "info", false);
      return;
    }
    if (!whole.trim() || hidden || sub) return;
    acceptUserItem(m, { kind: "user", key, text: commandTagText(whole) ?? whole, at, local: false }, history);
    return;
  }
  if (!Array.isArray(content)) return;
  const texts: string[] = [];
  const images: string[] = [];
  for (const block of content) {
    if (!isObj(block)) continue;
    if (block.type === "image" && !hidden && isObj(block.source) && block.source.type === "base64") {
      const media = str(block.source.media_type) ?? "";
      if (/^image\/(png|jpeg|gif|webp)$/.test(media)) images.push(`data:${media};base64,${str(block.source.data) ?? ""}`);
    } else if (block.type === "text") {
      const text = str(block.text) ?? "";
      if (text.startsWith("[Request interrupted by user")) note(m, "warning", "Interrupted");
      else if (!hidden) texts.push(text);
    } else if (block.type === "tool_result") {
      const at2 = toolPosition(m, str(block.tool_use_id) ?? "");
      if (at2 < 0) continue;
      const output = resultText(block.content);
      const status: ToolStatus = block.is_error === true ? (DENIED.test(output) ? "denied" : "error") : "done";
      const prior = m.items[at2] as ToolItem;
      setTool(m, at2, { output, status, structured: e.tool_use_result ?? prior.structured, endedAt: time, ask: null });
    }
  }
  if (sub || (!texts.length && !images.length)) return;
  const joined = texts.join("\n");
  acceptUserItem(m, { kind: "user", key, text: commandTagText(joined) ?? joined, at, local: false, images: images.length ? images : undefined }, history);
}

function blocksOf(m: ChatModel, id: string): Block[] {
  let list = m.blocks.get(id);
  if (!list) {
    list = [];
    m.blocks.set(id, list);
  }
  return list;
}

function reduceAssistant(m: ChatModel, e: Obj, time: number): void {
  const message = isObj(e.message) ? e.message : {};
  const id = str(message.id) ?? newKey(m, "msg");
  const content = Array.isArray(message.content) ? message.content : [];
  const parent = str(e.parent_tool_use_id);
  const textParts = content.filter((b): b is Obj => isObj(b) && b.type === "text").map((b) => str(b.text) ?? "");
  if (!parent && message.model === "<synthetic>" && ("local_command_source" in e || "local_command_run" in e || "local_command_outcome" in e)) {
    const outcome = isObj(e.local_command_outcome) ? e.local_command_outcome : null;
    if (outcome?.kind === "unavailable_headless") placeCommand(m, null, "This command is only available in the terminal view.", "warning", true);
    else placeCommand(m, null, textParts.join("\n"), outcome?.kind === "error" ? "error" : "info", false);
    return;
  }
  const blocks = blocksOf(m, id);
  let n = 0;
  for (const raw of content) {
    if (!isObj(raw)) continue;
    const type = raw.type === "redacted_thinking" ? "thinking" : raw.type;
    if (type !== "text" && type !== "thinking" && type !== "tool_use") continue;
    if (parent && type !== "tool_use") continue;
    let key: string;
    const known = type === "tool_use" ? toolPosition(m, str(raw.id) ?? "") : -1;
    if (known >= 0) {
      key = m.items[known].key;
      const own = blocks.find((b) => b.key === key);
      if (own) own.done = true;
    } else {
      const streamed = blocks.find((b) => b.type === type && !b.done);
      if (streamed) {
        streamed.done = true;
        key = streamed.key;
      } else {
        key = `${id}:c${n}`;
        blocks.push({ key, type, done: true });
      }
    }
    n++;
    if (type === "text") {
      put(m, { kind: "text", key, text: str(raw.text) ?? "", streaming: false });
    } else if (type === "thinking") {
      const at = positionOf(m, key);
      const prior = at >= 0 && m.items[at].kind === "thinking" ? (m.items[at] as Extract<ChatItem, { kind: "thinking" }>) : null;
      put(m, {
        kind: "thinking", key, text: str(raw.thinking) ?? prior?.text ?? "", streaming: false,
        startedAt: prior?.startedAt ?? null, endedAt: prior ? prior.endedAt ?? time : null,
      });
    } else {
      const at = positionOf(m, key);
      const prior = at >= 0 && m.items[at].kind === "tool" ? (m.items[at] as ToolItem) : null;
      const input = isObj(raw.input) ? raw.input : {};
      put(m, {
        kind: "tool", key, id: str(raw.id) ?? key, name: str(raw.name) ?? "Tool", input,
        status: prior ? (prior.status === "pending" ? "running" : prior.status) : "running",
        output: prior?.output ?? null, structured: prior?.structured, ask: prior?.ask ?? null, startedAt: prior?.startedAt ?? time,
        endedAt: prior?.endedAt ?? null, parent,
      });
      m.toolIndex.set(str(raw.id) ?? key, positionOf(m, key));
      m.partialJson.delete(key);
    }
  }
  if (m.streamingId === id) m.streamingId = null;
}

function reduceStream(m: ChatModel, e: Obj, time: number): void {
  if (str(e.parent_tool_use_id)) return;
  const event = isObj(e.event) ? e.event : {};
  if (event.type === "message_start") {
    const message = isObj(event.message) ? event.message : {};
    m.streamingId = str(message.id) ?? `msg${m.seq}`;
    return;
  }
  const id = m.streamingId;
  if (!id) return;
  const key = `${id}:${num(event.index) ?? 0}`;
  if (event.type === "content_block_start") {
    const block = isObj(event.content_block) ? event.content_block : {};
    const type = block.type === "redacted_thinking" ? "thinking" : block.type;
    if (type !== "text" && type !== "thinking" && type !== "tool_use") return;
    blocksOf(m, id).push({ key, type, done: false });
    if (type === "text") put(m, { kind: "text", key, text: "", streaming: true });
    else if (type === "thinking") put(m, { kind: "thinking", key, text: "", streaming: true, startedAt: time, endedAt: null });
    else put(m, {
      kind: "tool", key, id: str(block.id) ?? key, name: str(block.name) ?? "Tool", input: {}, status: "pending", output: null,
      structured: undefined, ask: null, startedAt: time, endedAt: null, parent: null,
    });
  } else if (event.type === "content_block_delta") {
    const delta = isObj(event.delta) ? event.delta : {};
    const at = positionOf(m, key);
    if (at < 0) return;
    const item = m.items[at];
    if (delta.type === "text_delta" && item.kind === "text") m.items[at] = { ...item, text: item.text + (str(delta.text) ?? "") };
    else if (delta.type === "thinking_delta" && item.kind === "thinking") m.items[at] = { ...item, text: item.text + (str(delta.thinking) ?? "") };
    else if (delta.type === "input_json_delta" && item.kind === "tool") {
      const text = (m.partialJson.get(key) ?? "") + (str(delta.partial_json) ?? "");
      m.partialJson.set(key, text);
      try {
        const parsed: unknown = JSON.parse(text);
        if (isObj(parsed)) m.items[at] = { ...item, input: parsed };
      } catch {
        // Incomplete so far: the last complete input stays.
      }
    }
  } else if (event.type === "content_block_stop") {
    const at = positionOf(m, key);
    if (at < 0) return;
    const item = m.items[at];
    if (item.kind === "text") m.items[at] = { ...item, streaming: false };
    else if (item.kind === "thinking") m.items[at] = { ...item, streaming: false, endedAt: time };
  }
}

function reduceControl(m: ChatModel, e: Obj, time: number): void {
  if (e.type === "control_cancel_request") {
    const requestId = str(e.request_id);
    for (let i = m.items.length - 1; i >= 0; i--) {
      const item = m.items[i];
      if (item.kind === "tool" && item.status === "asking" && item.ask?.requestId === requestId) {
        m.items[i] = { ...item, status: "running", ask: null };
      }
    }
    return;
  }
  const request = isObj(e.request) ? e.request : {};
  if (request.subtype !== "can_use_tool") return;
  const requestId = str(e.request_id) ?? "";
  const suggestions = request.permission_suggestions;
  const ask: Ask = {
    requestId, canAlways: Array.isArray(suggestions) && suggestions.length > 0, title: str(request.title), description: str(request.description),
  };
  const toolId = str(request.tool_use_id);
  const at = toolId ? toolPosition(m, toolId) : -1;
  if (at >= 0) {
    setTool(m, at, { status: "asking", ask });
    return;
  }
  put(m, {
    kind: "tool", key: `tool:${toolId ?? requestId}`, id: toolId ?? requestId, name: str(request.tool_name) ?? "Tool",
    input: isObj(request.input) ? request.input : {}, status: "asking", output: null, structured: undefined, ask, startedAt: time,
    endedAt: null, parent: null,
  });
}

function commandSinceLastTurn(m: ChatModel): boolean {
  for (let i = m.items.length - 1; i >= 0; i--) {
    if (m.items[i].kind === "turn") return false;
    if (m.items[i].kind === "command") return true;
  }
  return false;
}

function reduceResult(m: ChatModel, e: Obj, time: number): void {
  // The tools of this turn that never reported an end are over with it.
  for (let i = m.items.length - 1; i >= 0; i--) {
    const item = m.items[i];
    if (item.kind === "turn") break;
    if (item.kind === "tool" && (item.status === "running" || item.status === "pending")) m.items[i] = { ...item, status: "done", endedAt: time };
  }
  const last = m.items[m.items.length - 1];
  const local = "local_command" in e || (e.num_turns === 0 && commandSinceLastTurn(m));
  if (!local) {
    const usage = isObj(e.usage) ? e.usage : null;
    const input = usage ? (num(usage.input_tokens) ?? 0) + (num(usage.cache_read_input_tokens) ?? 0) + (num(usage.cache_creation_input_tokens) ?? 0) : null;
    put(m, {
      kind: "turn", key: newKey(m, "turn"), durationMs: num(e.duration_ms), costUsd: num(e.total_cost_usd), inputTokens: input,
      outputTokens: usage ? num(usage.output_tokens) : null, isError: typeof e.is_error === "boolean" ? e.is_error : null,
    });
  } else if (last?.kind === "command" && last.command === null && str(e.local_command)) {
    m.items[m.items.length - 1] = { ...last, command: `/${str(e.local_command)}` };
  }
  if (e.is_error === true) {
    const errors = Array.isArray(e.errors) ? e.errors.filter((x): x is string => typeof x === "string") : [];
    const text = errors.length ? errors.join("; ") : str(e.result) || str(e.subtype) || "";
    note(m, "error", `The turn ended with an error: ${text}`);
  }
  m.streamingId = null;
  m.turnOpen = false;
  m.activity = null;
  const next = m.queued.findIndex((q) => !q.local);
  if (next >= 0) {
    const [entry] = m.queued.splice(next, 1);
    put(m, entry);
    m.turnOpen = true;
  }
}

function reduceLocal(m: ChatModel, e: Obj, time: number): void {
  switch (e.type) {
    case "zuvo_sent": {
      const images = Array.isArray(e.images) ? e.images.filter((x): x is string => typeof x === "string") : undefined;
      const item: UserItem = { kind: "user", key: str(e.key) ?? newKey(m, "sent"), text: str(e.text) ?? "", at: time, local: true, images };
      if (m.turnOpen) m.queued.push(item);
      else {
        put(m, item);
        m.turnOpen = true;
      }
      return;
    }
    case "zuvo_unsent": {
      const key = str(e.key) ?? "";
      const at = positionOf(m, key);
      if (at >= 0) {
        removeAt(m, at);
        m.turnOpen = false;
      } else {
        m.queued = m.queued.filter((q) => q.key !== key);
      }
      return;
    }
    case "zuvo_answered":
      for (let i = 0; i < m.items.length; i++) {
        const item = m.items[i];
        if (item.kind === "tool" && item.status === "asking" && item.ask?.requestId === e.requestId) {
          m.items[i] = { ...item, ask: null, status: e.allow === true ? "running" : "denied" };
        }
      }
      return;
    case "zuvo_idle":
      m.queued = m.queued.filter((q) => !q.local);
      settleTrailingLocal(m);
      return;
    case "zuvo_exited":
      settleTrailingLocal(m);
      m.turnOpen = false;
      m.streamingId = null;
      for (const entry of m.queued) put(m, { ...entry, local: false });
      m.queued = [];
      return;
    case "zuvo_command": {
      const tone = (["info", "warning", "error", "success"] as const).find((t) => t === e.tone) ?? "info";
      put(m, { kind: "command", key: str(e.key) ?? newKey(m, "cmd"), command: str(e.command), text: str(e.text) ?? "", tone, terminal: e.terminal === true });
      return;
    }
  }
}

function reset(m: ChatModel): void {
  const fresh = emptyChatModel();
  const queued = [...m.queued];
  const clear = queued.findIndex((q) => q.local && ["/clear", "/reset", "/new"].includes(q.text.trim()));
  if (clear >= 0) queued.splice(clear, 1);
  Object.assign(m, fresh, { conversationId: m.conversationId, model: m.model, mode: m.mode, seq: m.seq, turnOpen: m.turnOpen, queued });
  note(m, "info", "Conversation cleared: a new conversation starts here.");
}

// Folds one event into `m`, which the caller owns (a copy of the previous model).
function fold(m: ChatModel, event: ChatEventData, time: number): void {
  m.seq += 1;
  switch (event.type) {
    case "system": return reduceSystem(m, event, time);
    case "user": return reduceUser(m, event, time);
    case "assistant": return reduceAssistant(m, event, time);
    case "stream_event": return reduceStream(m, event, time);
    case "control_request":
    case "control_cancel_request": return reduceControl(m, event, time);
    case "conversation_reset": return reset(m);
    case "result": return reduceResult(m, event, time);
    default: return reduceLocal(m, event, time);
  }
}

function copy(m: ChatModel): ChatModel {
  return {
    ...m, items: [...m.items], index: new Map(m.index), toolIndex: new Map(m.toolIndex), partialJson: new Map(m.partialJson),
    blocks: new Map([...m.blocks].map(([k, v]) => [k, v.map((b) => ({ ...b }))])), queued: [...m.queued],
  };
}

export function chatReduce(model: ChatModel, event: ChatEventData, time: number): ChatModel {
  const next = copy(model);
  fold(next, event, time);
  return next;
}

// One copy for the whole batch, so a burst costs one re-render.
export function chatReduceAll(model: ChatModel, events: ChatEventData[], times: number[]): ChatModel {
  if (events.length === 0) return model;
  const next = copy(model);
  events.forEach((event, i) => fold(next, event, times[i] ?? times[times.length - 1]));
  return next;
}

export function chatFromHistory(events: ChatEventData[], now: number): ChatModel {
  const model = emptyChatModel();
  for (const event of events) fold(model, event, typeof event.timestampMs === "number" ? event.timestampMs : now);
  return model;
}

export function pendingAsks(model: ChatModel): ToolItem[] {
  return model.items.filter((i): i is ToolItem => i.kind === "tool" && i.status === "asking" && i.ask !== null);
}

export function lastReply(items: ChatItem[]): string | null {
  let start = 0;
  for (let i = items.length - 1; i >= 0; i--) {
    if (items[i].kind === "user" && items.slice(i + 1).some((x) => x.kind === "text")) {
      start = i + 1;
      break;
    }
  }
  const texts = items.slice(start).filter((x): x is Extract<ChatItem, { kind: "text" }> => x.kind === "text").map((x) => x.text.trim()).filter(Boolean);
  return texts.length ? texts.join("\n\n") : null;
}
