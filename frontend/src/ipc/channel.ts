import { onSocketMessage, type SocketMessage } from "./transport";

// A channel is created by the page and handed to a command as its `onEvent` argument. The native
// side numbers its messages from 0 and ends with a marker carrying the index after the last one;
// messages can overtake each other, so early ones wait for their turn.

const CHANNEL_PREFIX = "__CHANNEL__:";
const open = new Map<number, Channel<unknown>>();
let nextId = 1;
let unhook: (() => void) | null = null;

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
    this.id = nextId++;
    open.set(this.id, this as Channel<unknown>);
    unhook ??= onSocketMessage(route);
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
    open.delete(this.id);
    this.early.clear();
  }
}

/** A channel whose messages are lists of events, handed to the handler one by one. */
export function batchChannel<T>(handler: (event: T) => void): Channel<T[] | T> {
  return new Channel<T[] | T>((message) => {
    if (Array.isArray(message)) for (const event of message) handler(event);
    else handler(message);
  });
}
