import { api } from "../ipc/api";
import { errorMessage, isErrorKind } from "../ipc/errors";
import { setting } from "../settings/useSettings";
import { useSessions } from "../sessions/useSessions";
import type { SessionView, TerminalInfo } from "../sessions/types";
import { createStore, type Store } from "../store/store";
import { notify } from "../ui/notify";
import { createEmulator, type Emulator } from "../components/emulator";
import { withRememberedLaunch } from "./launchSettings";
import { readParams, setPaneTitle, updateParams, type SessionParams } from "../sessions/paneParams";
import { dropQueryAnswers, isTypedInput } from "./replayFilter";
import { EmulatorFeed } from "./emulatorFeed";
import { terminalFrames } from "./frameOutput";
import { terminalFits, type Fittable } from "./fitPass";
import { OrderedWrites } from "./orderedWrites";
import { mapSession, unmapSession } from "./sessionPaneMap";

// One session pane's terminal: the emulator, the session it launched or attached to, and the
// traffic between them. The view draws its phase; everything else happens here.

export type Phase =
  | { kind: "starting" }
  | { kind: "live" }
  | { kind: "exited"; code: number | null }
  | { kind: "disconnected" }
  | { kind: "error"; message: string };

type TerminalEvent = { event: "data" | "replay"; data: string } | { event: "exit"; code: number | null };

const OUTCOME_TEXT = {
  sameSession: "Same session resumed",
  newWithHistory: "New session created with visible history",
  newWithoutState: "New session started without transferred state",
} as const;

const SETTLE_FRAMES = 10;
const STOP_CHECKS = 30;
const STOP_CHECK_MS = 100;

export const ALREADY_OPEN = "This session is already open in another pane.";

/** Whether the program runs a session with this id that started at this time. */
async function sessionStartedAt(id: number, startedMs: number): Promise<boolean> {
  try {
    const sessions = (await api.terminals.terminalList()) as TerminalInfo[];
    return sessions.some((s) => s.id === id && s.startedMs === startedMs);
  } catch {
    // Without the list the attach itself decides, as it did before stamps.
    return true;
  }
}

export class PaneTerminal {
  readonly phase: Store<{ phase: Phase }> = createStore({ phase: { kind: "starting" } as Phase });
  emulator: Emulator | null = null;
  sessionId: number | null = null;
  conversationStarted = false;
  private owns = false;
  private disposed = false;
  private pendingReplays = 0;
  private buffered: string[] = [];
  private readonly writes = new OrderedWrites((data) =>
    this.sessionId === null || this.disposed ? Promise.resolve() : api.terminals.terminalWrite({ id: this.sessionId, data }),
  );
  private readonly feed = new EmulatorFeed((data, done) => {
    if (this.disposed || !this.emulator) return done();
    this.emulator.term.write(data, done);
  });
  /** Output joins the emulator once per frame, this pane's first while it has the keyboard, and at once after a key; keys never wait for it. */
  readonly output = terminalFrames.open(
    (data, done) => this.feed.push(data, done),
    () => {
      const input = this.emulator?.term.textarea;
      return input !== undefined && input === input.ownerDocument.activeElement;
    },
  );
  private sizeWanted = false;
  private sizing = false;
  private launching = false;
  private earlyExit: { code: number | null } | null = null;
  private pendingRelaunch: { resume: boolean } | null = null;
  private replacedSession: number | null = null;
  private unwatchSize: (() => void) | null = null;
  private readonly fittable: Fittable = {
    propose: () => (this.container.clientWidth === 0 || this.container.clientHeight === 0 ? undefined : this.emulator?.fit.proposeDimensions()),
    current: () => ({ cols: this.emulator?.term.cols ?? 0, rows: this.emulator?.term.rows ?? 0 }),
    resize: (cols, rows) => {
      if (!this.disposed) this.emulator?.term.resize(cols, rows);
    },
  };

  constructor(
    readonly paneId: string,
    private readonly initialParams: Record<string, unknown>,
    private readonly container: HTMLElement,
  ) {}

  params(): SessionParams {
    return readParams(this.paneId, this.initialParams);
  }

  private setPhase(phase: Phase): void {
    if (!this.disposed) this.phase.set({ phase });
  }

  /** Makes the terminal and attaches or starts its session; `ready` runs once the terminal can take keys. */
  async open(ready?: () => void): Promise<void> {
    const params = this.params();
    this.emulator = await createEmulator(this.container, { agentCursor: false });
    if (this.disposed) {
      this.emulator.dispose();
      return;
    }
    const term = this.emulator.term;
    term.onData((data) => this.input(data));
    term.onResize(({ cols, rows }) => this.resized(cols, rows));
    this.container.dataset.cols = String(term.cols);
    this.container.dataset.rows = String(term.rows);
    this.unwatchSize = terminalFits.watch(this.container, this.fittable);
    ready?.();
    if (params.sessionId != null) await this.attach(params.sessionId, params.sessionStartedMs ?? null);
    else if (params.launch) {
      updateParams(this.paneId, await withRememberedLaunch(params as unknown as Record<string, unknown>));
      await this.launch(this.params().resume, false);
    } else this.setPhase({ kind: "disconnected" });
  }

  /**
   * Waits until the container stops changing size (a pane that just opened is still being laid out),
   * then fits the terminal in the page's shared pass. The sizes come from the page's resize observer:
   * reading them from the layout here would lay the page out again for every opening pane, every frame.
   */
  private async settleSize(): Promise<void> {
    let last: string | undefined;
    for (let i = 0; i < SETTLE_FRAMES; i++) {
      await new Promise((r) => requestAnimationFrame(() => r(null)));
      const size = terminalFits.observedSize(this.container);
      if (!size) continue;
      if (size === last) break;
      last = size;
    }
    if (!this.disposed && this.emulator) await terminalFits.fit(this.fittable);
  }

  private handle = (raw: unknown): void => {
    if (this.disposed || !this.emulator) return;
    const event = raw as TerminalEvent;
    if (event.event === "replay") {
      this.pendingReplays += 1;
      this.output.push(event.data, () => {
        this.pendingReplays -= 1;
      });
    } else if (event.event === "data") {
      this.output.push(event.data);
    } else if (event.event === "exit") {
      if (this.sessionId === null) {
        this.earlyExit = { code: event.code };
        return;
      }
      this.exited(event.code);
    }
  };

  private exited(code: number | null): void {
    if (this.sessionId !== null) useSessions.markExited(this.sessionId, code);
    this.setPhase({ kind: "exited", code });
    const relaunch = this.pendingRelaunch;
    if (relaunch) {
      this.pendingRelaunch = null;
      void this.launch(relaunch.resume, true);
    }
  }

  /** The pane's session is gone (it ended with the program that ran it): forget its id. */
  private forgetSession(): void {
    updateParams(this.paneId, { sessionId: null, sessionStartedMs: null });
    this.setPhase({ kind: "disconnected" });
  }

  private async attach(id: number, startedMs: number | null): Promise<void> {
    // An id saved by an earlier run may now name another session: the start time tells them apart.
    if (startedMs !== null && !(await sessionStartedAt(id, startedMs))) {
      if (!this.disposed) this.forgetSession();
      return;
    }
    if (this.disposed) return;
    if (!mapSession(id, this.paneId)) {
      this.setPhase({ kind: "error", message: ALREADY_OPEN });
      return;
    }
    this.launching = true;
    this.earlyExit = null;
    try {
      const answer = (await api.terminals.terminalAttach({ id }, this.handle)) as { meta: TerminalInfo; replay: string };
      if (this.disposed) {
        void api.terminals.terminalDetach({ id }).catch(() => undefined);
        return;
      }
      this.sessionId = id;
      this.owns = true;
      if (answer.replay) this.handle({ event: "replay", data: answer.replay });
      const session = answer.meta as SessionView;
      useSessions.upsert(session);
      // The session may have ended while the answer was on its way.
      const early = this.earlyExit as { code: number | null } | null;
      if (early) return this.exited(early.code);
      if (session.running) this.flushBuffered();
      this.setPhase(session.running ? { kind: "live" } : { kind: "exited", code: session.exitCode });
      if (session.running) this.sendSize();
    } catch (error) {
      unmapSession(id, this.paneId);
      if (isErrorKind(error, "Terminal")) this.forgetSession();
      else this.setPhase({ kind: "error", message: errorMessage(error) });
    } finally {
      this.launching = false;
    }
  }

  /** Starts the pane's program; `announce` shows how a relaunch or a chosen resume went. */
  async launch(resume: boolean, announce: boolean): Promise<void> {
    // One start at a time: the resume offer and the overlay's buttons can ask together.
    if (this.disposed || !this.emulator || this.launching) return;
    const params = this.params();
    this.setPhase({ kind: "starting" });
    this.launching = true;
    this.earlyExit = null;
    try {
      await this.settleSize();
      const { cols, rows } = this.emulator.term;
      let info: TerminalInfo;
      if (params.kind === "agent") {
        info = (await api.agents.agentLaunch(
          {
            agentId: params.agentId ?? "",
            cwd: params.cwd,
            cols,
            rows,
            resume,
            profileId: params.profileId ?? null,
            task: resume ? null : (params.task ?? null),
            mode: params.mode ?? null,
            effort: params.effort ?? null,
            model: params.model ?? null,
            conversationId: resume ? (params.conversationId ?? null) : null,
            fork: !!params.fork && resume,
            worktreeId: params.worktreeId ?? null,
          },
          this.handle,
        )) as TerminalInfo;
      } else {
        const shell = params.shell || setting<string>("terminal.shell") || null;
        info = (await api.terminals.terminalSpawn({ shell, cwd: params.cwd, cols, rows, observe: false }, this.handle)) as TerminalInfo;
      }
      if (this.disposed) {
        void api.terminals.terminalDetach({ id: info.id }).catch(() => undefined);
        return;
      }
      if (announce || (resume && params.kind === "agent") || params.fork) {
        const outcome = resume ? (info.launchOutcome ?? "newWithoutState") : "newWithoutState";
        notify(outcome === "newWithoutState" ? "warning" : "info", `${params.title ?? info.title}: ${OUTCOME_TEXT[outcome]}.`);
      }
      if (this.sessionId !== null) unmapSession(this.sessionId, this.paneId);
      this.sessionId = info.id;
      this.owns = true;
      mapSession(info.id, this.paneId);
      const replaced = this.replacedSession;
      this.replacedSession = null;
      if (replaced !== null) void api.terminals.terminalRemove({ id: replaced }).catch(() => undefined).then(() => useSessions.refresh());
      // The start carried the size read above; a resize while it was in flight goes after it.
      if (info.running && (this.emulator.term.cols !== cols || this.emulator.term.rows !== rows)) this.sendSize();
      this.flushBuffered();
      if (params.kind === "shell" && params.task) this.write(`${params.task}\r`);
      useSessions.upsert(info as SessionView);
      updateParams(this.paneId, {
        sessionId: info.id,
        sessionStartedMs: info.startedMs,
        agentId: info.agentId ?? params.agentId,
        launch: false,
        resume: false,
        task: null,
        fork: false,
        conversationId: info.conversationId ?? (resume ? params.conversationId : null) ?? null,
      });
      if (params.kind === "shell") setPaneTitle(this.paneId, info.title);
      this.conversationStarted = resume;
      // The exit may have arrived before the answer that named the session.
      const early = this.earlyExit as { code: number | null } | null;
      if (early) this.exited(early.code);
      else this.setPhase(info.running ? { kind: "live" } : { kind: "exited", code: info.exitCode });
    } catch (error) {
      this.setPhase({ kind: "error", message: errorMessage(error) });
      // A resumed conversation (a chat moved to its terminal, say) may have worked in the worktree.
      if (params.kind === "agent" && params.launch && !params.resume && params.worktreeId) this.dropLaunchWorktree(params.worktreeId);
    } finally {
      this.launching = false;
    }
  }

  /** The launcher made this worktree for a start that failed: nothing was worked in it, so it goes, forced. */
  private dropLaunchWorktree(id: string): void {
    updateParams(this.paneId, { launch: false });
    void api.worktrees.worktreeRemove({ id, force: true }).catch((error) => notify("error", `Remove worktree: ${errorMessage(error)}`));
  }

  private write(data: string): void {
    if (this.sessionId !== null) this.writes.push(data);
  }

  private flushBuffered(): void {
    const data = this.buffered.join("");
    this.buffered = [];
    if (data) this.write(data);
  }

  private input(raw: string): void {
    const data = this.pendingReplays > 0 ? dropQueryAnswers(raw) : raw;
    if (!data) return;
    if (isTypedInput(data)) this.conversationStarted = true;
    this.output.typed();
    if (this.sessionId === null || this.launching) this.buffered.push(data);
    else this.write(data);
  }

  private resized(cols: number, rows: number): void {
    this.container.dataset.cols = String(cols);
    this.container.dataset.rows = String(rows);
    if (this.sessionId !== null) this.sendSize();
  }

  /** Like writes, sizes go one at a time, and only the latest one waiting is sent. */
  private sendSize(): void {
    this.sizeWanted = true;
    if (this.sizing) return;
    this.sizing = true;
    void (async () => {
      while (this.sizeWanted && this.sessionId !== null && this.emulator && !this.disposed) {
        this.sizeWanted = false;
        const { cols, rows } = this.emulator.term;
        await api.terminals.terminalResize({ id: this.sessionId, cols, rows }).catch(() => undefined);
      }
      this.sizing = false;
    })();
  }

  /** Stops the program; the pane stays with its output. */
  async stop(): Promise<void> {
    if (this.sessionId === null) return;
    const session = useSessions.find(this.sessionId);
    await (session?.transport === "chat" ? api.chat.agentChatStop({ id: this.sessionId }) : api.terminals.terminalKill({ id: this.sessionId })).catch((error) =>
      notify("error", `Could not stop the process: ${errorMessage(error)}`),
    );
  }

  /** Kills the running session and starts again once it has exited (a restart or a move). */
  relaunchAfterExit(resume: boolean): void {
    if (this.sessionId === null) return;
    this.pendingRelaunch = { resume };
    this.replacedSession = this.sessionId;
    void api.terminals.terminalKill({ id: this.sessionId }).catch(() => undefined);
  }

  /**
   * Lets the session go for good (the pane moves to another view): a running one is killed and
   * awaited, so the next view does not start beside it; then it is unmapped and removed.
   */
  async release(): Promise<void> {
    const id = this.sessionId;
    if (id === null) return;
    this.pendingRelaunch = null;
    if (this.phase.get().phase.kind === "live") {
      await api.terminals.terminalKill({ id }).catch(() => undefined);
      for (let check = 0; check < STOP_CHECKS; check++) {
        const list = (await api.terminals.terminalList().catch(() => null)) as TerminalInfo[] | null;
        if (!list?.some((s) => s.id === id && s.running)) break;
        await new Promise((resolve) => setTimeout(resolve, STOP_CHECK_MS));
      }
    }
    unmapSession(id, this.paneId);
    this.sessionId = null;
    this.owns = false;
    await api.terminals.terminalRemove({ id }).catch(() => undefined);
    void useSessions.refresh();
  }

  focus(): void {
    this.emulator?.term.focus();
  }

  /** Types text into the session's input as the user would, without submitting it. */
  type(text: string): void {
    this.write(text);
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.output.dispose();
    this.unwatchSize?.();
    if (this.sessionId !== null) {
      unmapSession(this.sessionId, this.paneId);
      if (this.owns) void api.terminals.terminalDetach({ id: this.sessionId }).catch(() => undefined);
    }
    this.emulator?.dispose();
  }
}
