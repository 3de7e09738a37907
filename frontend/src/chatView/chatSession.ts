import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { createStore, type Store } from "../store/store";
import { chatFromHistory, chatReduceAll, emptyChatModel, type ChatEventData, type ChatModel } from "../chat/chatModel";

// One chat pane's session: starts or attaches to the headless agent, folds its events into the model
// once per frame, and carries the composer's messages, answers and controls to it.

export type ChatState = "starting" | "idle" | "working" | "needsAnswer" | "exited" | "error";

export interface ChatView {
  model: ChatModel;
  state: ChatState;
  error: string | null;
  exitCode: number | null;
  /** Set when the session was stopped on purpose: a phrase after "was stopped". */
  stoppedBy: string | null;
  /** What the agent reported about itself: its commands, models, account. */
  info: unknown;
}

export interface ChatImage {
  mediaType: string;
  data: string;
}

export interface ChatStartRequest {
  agentId: string;
  cwd: string | null;
  resume: boolean;
  profileId: number | null;
  task: string | null;
  mode: string | null;
  effort: string | null;
  model: string | null;
  conversationId: string | null;
  fork: boolean;
  worktreeId: string | null;
}

interface SessionInfo {
  id: number;
  startedMs: number;
  state: string;
  exitCode: number | null;
  stoppedBy?: string | null;
  running: boolean;
  info?: unknown;
}

type WireEvent =
  | { event: "message"; data: ChatEventData }
  | { event: "stderr"; text: string }
  | { event: "state"; state: string }
  | { event: "info"; info: unknown }
  | { event: "exit"; code: number | null; stoppedBy?: string };

const STATES: ChatState[] = ["starting", "idle", "working", "needsAnswer", "exited"];
const STOP_CHECKS = 30;
const STOP_CHECK_MS = 100;

export class ChatSession {
  readonly view: Store<ChatView> = createStore<ChatView>({ model: emptyChatModel(), state: "starting", error: null, exitCode: null, stoppedBy: null, info: null });
  id: number | null = null;
  private pending: ChatEventData[] = [];
  private times: number[] = [];
  private frame: number | null = null;
  private sent = 0;
  private disposed = false;
  // While the attach answer is on its way, live events wait: the replay goes first.
  private attaching = false;

  /** Starts the agent; the session's id and start time come back for the pane to attach to later. */
  async start(request: ChatStartRequest): Promise<SessionInfo | null> {
    try {
      // The answer carries the state the session had when it was made; a state event can overtake
      // it on the channel, and is newer.
      let stateEvents = 0;
      const info = (await api.chat.agentChatStart(request as never, (e) => {
        if ((e as WireEvent).event === "state") stateEvents++;
        this.receive(e as WireEvent);
      })) as SessionInfo;
      this.id = info.id;
      if (info.info) this.view.update({ info: info.info });
      if (this.disposed) void api.chat.agentChatDetach({ id: info.id }).catch(() => undefined);
      if (stateEvents === 0) this.setState(info.state);
      return info;
    } catch (error) {
      this.view.update({ state: "error", error: errorMessage(error) });
      return null;
    }
  }

  /** Shows a resumed conversation's recorded history before the agent starts; without it, nothing. */
  async loadHistory(cwd: string | null, conversationId: string, agentId: string): Promise<void> {
    const request = { conversationId, agentId, ...(cwd ? { cwd } : {}) } as { cwd: string; conversationId: string; agentId: string };
    const events = await api.chat.agentChatHistory(request).catch(() => null);
    if (!Array.isArray(events) || events.length === 0 || this.disposed || this.id !== null) return;
    this.view.update({ model: chatFromHistory(events as ChatEventData[], Date.now()) });
  }

  /** Attaches to a running (or exited) session: its replay first, then live events. */
  async attach(id: number): Promise<boolean> {
    this.attaching = true;
    try {
      const answer = (await api.chat.agentChatAttach({ id }, (e) => this.receive(e as WireEvent))) as { meta: SessionInfo; replay: WireEvent[] };
      this.id = id;
      if (answer.meta.info) this.view.update({ info: answer.meta.info });
      const live = this.pending.splice(0);
      const liveTimes = this.times.splice(0);
      for (const event of answer.replay) this.receive(event);
      this.pending.push(...live);
      this.times.push(...liveTimes);
      this.setState(answer.meta.state);
      if (!answer.meta.running) this.view.update({ state: "exited", exitCode: answer.meta.exitCode, stoppedBy: answer.meta.stoppedBy ?? null });
      this.attaching = false;
      this.flush();
      return true;
    } catch (error) {
      this.attaching = false;
      this.view.update({ state: "error", error: errorMessage(error) });
      return false;
    }
  }

  private setState(state: string): void {
    // The messages that came before the state are drawn with it, so the header never reads idle
    // while a tool's card still shows it running.
    this.flush();
    const known = STATES.find((s) => s === state);
    if (known && this.view.get().state !== "exited") this.view.update({ state: known });
  }

  private receive(event: WireEvent): void {
    switch (event.event) {
      case "message":
        this.queue(event.data);
        break;
      case "stderr":
        if (event.text.trim()) this.queue({ type: "zuvo_command", command: null, text: event.text.trim(), tone: "warning", terminal: false });
        break;
      case "state":
        this.setState(event.state);
        if (event.state === "idle") this.queue({ type: "zuvo_idle" });
        break;
      case "info":
        this.view.update({ info: event.info });
        break;
      case "exit":
        this.queue({ type: "zuvo_exited" });
        this.view.update({ state: "exited", exitCode: event.code, stoppedBy: event.stoppedBy ?? null });
        break;
      default:
        break;
    }
  }

  private queue(event: ChatEventData): void {
    this.pending.push(event);
    this.times.push(Date.now());
    if (this.frame === null && !this.disposed && !this.attaching) this.frame = requestAnimationFrame(() => this.flush());
  }

  /** Folds everything received since the last frame in one step, so a burst redraws once. */
  flush(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    if (this.pending.length === 0 || this.attaching) return;
    const events = this.pending.splice(0);
    const times = this.times.splice(0);
    this.view.update({ model: chatReduceAll(this.view.get().model, events, times) });
  }

  private local(event: ChatEventData): void {
    this.queue(event);
    this.flush();
  }

  /** An answer of the pane's own to a command, shown as a command item. */
  note(command: string, text: string, tone: "info" | "warning" | "error" | "success", terminal = false): void {
    this.local({ type: "zuvo_command", command, text, tone, terminal });
  }

  /** Sends a message; null when it went out, else the refusal (the message is taken back from the transcript). */
  async send(text: string, images: ChatImage[], documents: string[] = []): Promise<string | null> {
    if (this.id === null) return "The agent has not started yet.";
    const key = `sent:${++this.sent}`;
    this.local({ type: "zuvo_sent", key, text, images: images.map((i) => `data:${i.mediaType};base64,${i.data}`) });
    try {
      await api.chat.agentChatSend({ id: this.id, text, images, documents });
      return null;
    } catch (error) {
      this.local({ type: "zuvo_unsent", key });
      return errorMessage(error);
    }
  }

  async answer(requestId: string, allow: boolean, always: boolean): Promise<string | null> {
    if (this.id === null) return null;
    try {
      await api.chat.agentChatAnswer({ id: this.id, requestId, allow, always, message: null });
      this.local({ type: "zuvo_answered", requestId, allow });
      return null;
    } catch (error) {
      return errorMessage(error);
    }
  }

  /** Runs one control command; its refusal, or null. */
  async control(run: (id: number) => Promise<unknown>): Promise<string | null> {
    if (this.id === null) return "The agent has not started yet.";
    try {
      await run(this.id);
      return null;
    } catch (error) {
      return errorMessage(error);
    }
  }

  /**
   * Ends the session for good (the pane moves on): a running agent is stopped and awaited, so the
   * next one does not start beside it, then the session is removed.
   */
  async stopAndRemove(): Promise<void> {
    const id = this.id;
    if (id === null) return;
    await api.chat.agentChatStop({ id }).catch(() => undefined);
    for (let check = 0; check < STOP_CHECKS; check++) {
      const list = (await api.chat.agentChatList().catch(() => null)) as SessionInfo[] | null;
      if (!list?.some((s) => s.id === id && s.running)) break;
      await new Promise((resolve) => setTimeout(resolve, STOP_CHECK_MS));
    }
    await api.chat.agentChatRemove({ id }).catch(() => undefined);
  }

  dispose(): void {
    this.disposed = true;
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    if (this.id !== null) void api.chat.agentChatDetach({ id: this.id }).catch(() => undefined);
  }
}
