import { onSocketMessage, onSocketReconnect, sendSocket, type SocketMessage } from "./transport";

// A channel is created by the page and handed to a command as its `onEvent` argument. The native
// side numbers its messages from 0 and ends with a marker carrying the index after the last one;
// messages can overtake each other, so early ones wait for their turn.

const CHANNEL_PREFIX = "__CHANNEL__:";
const open = new Map<number, Channel<unknown>>();
// Ids are picked by the page and must not collide with another page's of the same launch.
let nextId = Math.floor(Math.random() * 0x7fff0000) + 1;
let unhook: (() => void) | null = null;

function claimAll(): void {
  for (const id of open.keys()) void sendSocket({ claim: id }).catch(() => undefined);
}

function route(message: SocketMessage): void {
  if (!("channel" in message)) return;
  open.get(message.channel)?.receive(message.index, message.message, message.end === true);
}

export class Channel<T> {
  readonly id: number;
  private expected = 0;
  private readonly early = new Map<number, T>();
  private endIndex: number | null = null;

  constructor(private readonly handler: (message: T) => void) {
    this.id = nextId >>> 0;
    nextId = (nextId + 1) % 0xffffffff || 1;
    open.set(this.id, this as Channel<unknown>);
    if (!unhook) {
      unhook = onSocketMessage(route);
      onSocketReconnect(claimAll);
    }
    void sendSocket({ claim: this.id }).catch(() => undefined);
  }

  /** What travels in the argument object. */
  toJSON(): string {
    return `${CHANNEL_PREFIX}${this.id}`;
  }

  get closed(): boolean {
    return !open.has(this.id);
  }

  receive(index: number, message: T, end = false): void {
    if (end) this.endIndex = index;
    else if (index >= this.expected) this.early.set(index, message);
    while (this.early.has(this.expected)) {
      const next = this.early.get(this.expected) as T;
      this.early.delete(this.expected);
      this.expected += 1;
      try {
        this.handler(next);
      } catch (error) {
        // A failing handler must not stop the messages that follow.
        queueMicrotask(() => {
          throw error;
        });
      }
    }
    if (this.endIndex !== null && this.expected >= this.endIndex) this.close();
  }

  close(): void {
    if (!open.delete(this.id)) return;
    this.early.clear();
    if (this.endIndex === null) void sendSocket({ release: this.id }).catch(() => undefined);
  }
}

/** A channel whose messages are lists of events, handed to the handler one by one. */
export function batchChannel<T>(handler: (event: T) => void): Channel<T[] | T> {
  return new Channel<T[] | T>((message) => {
    if (Array.isArray(message)) for (const event of message) handler(event);
    else handler(message);
  });
}
