// The one place that knows how the page reaches the native side: HTTP requests per command and
// one WebSocket for channel messages and broadcast events. Everything else goes through `invoke`,
// `invokeRaw`, `onSocketMessage` and `sendSocket`.

const KEY_GLOBAL = "__ZUVO_INVOKE_KEY__";

let invokeKey: string | null = null;

/** Takes the key the window injected at document start, once, and removes it from the page. */
export function takeInvokeKey(): string | null {
  if (invokeKey !== null) return invokeKey;
  const w = window as unknown as Record<string, unknown>;
  const value = w[KEY_GLOBAL];
  if (typeof value === "string" && value.length > 0) invokeKey = value;
  try {
    delete w[KEY_GLOBAL];
  } catch {
    w[KEY_GLOBAL] = undefined;
  }
  return invokeKey;
}

/** True when the page runs inside the desktop shell (the key was handed to it). */
export function insideDesktopShell(): boolean {
  return takeInvokeKey() !== null;
}

/** A refusal by the bridge itself (key, origin, size): the command never ran. */
export class BridgeRefusal extends Error {
  constructor(
    readonly command: string,
    readonly status: number,
    text: string,
  ) {
    super(text || `${command} was refused (${status})`);
    this.name = "BridgeRefusal";
  }
}

async function post(command: string, body: BodyInit, headers: Record<string, string>): Promise<unknown> {
  const key = takeInvokeKey();
  if (key === null) throw new BridgeRefusal(command, 0, "ZUVOFORGE must run inside its desktop shell");
  const response = await fetch(`/ipc/${encodeURIComponent(command)}`, {
    method: "POST",
    headers: { "X-Zuvo-Key": key, ...headers },
    body,
  });
  const text = await response.text();
  if (response.status === 200) return text.length === 0 ? null : JSON.parse(text);
  if (response.status === 400) throw text.length === 0 ? null : parseOrText(text);
  // The bridge words its refusals as JSON strings; the message is their text, not the quotes.
  const reason = text.length === 0 ? "" : parseOrText(text);
  throw new BridgeRefusal(command, response.status, typeof reason === "string" ? reason : text);
}

function parseOrText(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

/** Runs one command with a JSON object of arguments; rejects with the command's failure value. */
export function invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return post(command, JSON.stringify(args), { "Content-Type": "application/json" });
}

/** Runs a command whose request body is raw bytes (file uploads). */
export function invokeRaw(command: string, bytes: BodyInit, headers: Record<string, string>): Promise<unknown> {
  return post(command, bytes, { "Content-Type": "application/octet-stream", ...headers });
}

// ---- the page's WebSocket -------------------------------------------------------------------

export type SocketMessage =
  | { channel: number; index: number; message: unknown; end?: boolean }
  | { event: string; payload: unknown };

type SocketListener = (message: SocketMessage) => void;

const listeners = new Set<SocketListener>();
let socket: WebSocket | null = null;
let opened: Promise<WebSocket> | null = null;
const RETRY_MS = 1000;
let retry: ReturnType<typeof setTimeout> | null = null;

/** Reconnects after a pause while anything still waits on the socket. */
function scheduleRetry(): void {
  if (retry !== null || listeners.size === 0) return;
  retry = setTimeout(() => {
    retry = null;
    void connect().catch(() => undefined);
  }, RETRY_MS);
}

// Start-up may hold the socket back until the window's first frame is drawn: creating it costs the
// page's main thread just when that frame is being made. Null: it opens at once when asked for.
let socketHold: Promise<void> | null = null;

/** Opens no socket until `ready` settles (either way); whatever asks for it meanwhile waits. */
export function holdSocketUntil(ready: Promise<unknown>): void {
  const hold = ready.then(
    () => undefined,
    () => undefined,
  );
  socketHold = hold;
  void hold.then(() => {
    if (socketHold === hold) socketHold = null;
  });
}

function connect(): Promise<WebSocket> {
  if (opened) return opened;
  opened = socketHold ? socketHold.then(openSocket) : openSocket();
  return opened;
}

function openSocket(): Promise<WebSocket> {
  return new Promise<WebSocket>((resolve, reject) => {
    const key = takeInvokeKey();
    if (key === null) {
      reject(new Error("ZUVOFORGE must run inside its desktop shell"));
      return;
    }
    const scheme = location.protocol === "https:" ? "wss:" : "ws:";
    const ws = new WebSocket(`${scheme}//${location.host}/ipc/ws`);
    ws.binaryType = "arraybuffer";
    ws.onopen = () => ws.send(JSON.stringify({ key }));
    ws.onmessage = (e) => {
      if (e.data instanceof ArrayBuffer) {
        // A binary channel message: channel id and index (4 bytes each, big-endian), then the bytes.
        if (e.data.byteLength < 8) return;
        const head = new DataView(e.data);
        const bytes = new Uint8Array(e.data, 8);
        for (const l of listeners) l({ channel: head.getUint32(0), index: head.getUint32(4), message: bytes });
        return;
      }
      if (typeof e.data !== "string") return;
      let parsed: unknown;
      try {
        parsed = JSON.parse(e.data);
      } catch {
        return;
      }
      if (!parsed || typeof parsed !== "object") return;
      if ((parsed as { ready?: unknown }).ready === true) {
        // The key was accepted: from here on the socket carries subscriptions and channels.
        socket = ws;
        resolve(ws);
        for (const resend of reconnectHooks) resend();
        return;
      }
      for (const l of listeners) l(parsed as SocketMessage);
    };
    ws.onclose = () => {
      const wasOpen = socket === ws;
      socket = null;
      opened = null;
      // Subscriptions and channels are sent again once a later attempt is accepted.
      if (!wasOpen) reject(new Error("the bridge's socket could not be opened"));
      scheduleRetry();
    };
  });
}

const reconnectHooks = new Set<() => void>();

/** Runs `hook` after every (re)connection, so subscriptions survive a dropped socket. */
export function onSocketReconnect(hook: () => void): () => void {
  reconnectHooks.add(hook);
  return () => reconnectHooks.delete(hook);
}

export function onSocketMessage(listener: SocketListener): () => void {
  listeners.add(listener);
  void connect().catch(() => undefined);
  return () => listeners.delete(listener);
}

/** Sends a control message (event listen/unlisten) once the socket is open. */
export async function sendSocket(message: Record<string, unknown>): Promise<void> {
  const ws = await connect();
  ws.send(JSON.stringify(message));
}

/** Opens the socket ahead of the first command that needs a channel. */
export function ensureSocket(): Promise<void> {
  return connect().then(() => undefined);
}
