import { MessageSquare, Search, Square, Play } from "lucide-react";
import { useEffect, useRef, useState, type RefObject } from "react";
import { dockApi } from "../dock/dock";
import type { PaneProps } from "../dock/paneTypes";
import { lastFolderName } from "../sessions/activityTimeline";
import { offerResume } from "../sessions/resumeOffer";
import { Composer } from "../composer/Composer";
import { useAgentActivity } from "../sessions/useAgentActivity";
import { stopSession, useSessions } from "../sessions/useSessions";
import { useSettings } from "../settings/useSettings";
import { createStore, useStore } from "../store/store";
import { extensionThemeStore } from "../theme/extensionTheme";
import { registerAgentPane } from "./agentControls";
import { chatViewTip, hasChatView, moveToChatView } from "./chatMove";
import { terminalMessageTarget } from "./agentMessageTarget";
import { registerMessageTarget } from "../panes/messageTargets";
import { registerPasteTarget } from "../panes/pasteTargets";
import { FindBar } from "./FindBar";
import { folderMessage } from "./folderMove";
import { openReviewer } from "./reviewer";
import { composerPaneActions } from "./composerPaneActions";
import { composerLaunch } from "./composerLaunch";
import { useInputBoxCover } from "./useInputBoxCover";
import { PaneKeyboard } from "./paneKeyboard";
import { paneTitle, readParams, updateParams } from "../sessions/paneParams";
import { firstRoot } from "../workspace/workspaceStore";
import { useTrust } from "../workspace/trust";
import { PaneTerminal, type Phase } from "./paneTerminal";
import { wantedRenderer } from "../components/emulator";
import { terminalTheme } from "../theme/terminalTheme";
import { engineColour } from "../sessions/engineColour";
import { statusBadge } from "./sessionHeader";
import { runningAgentRows } from "./runningAgentRows";
import { revealSession } from "../sessions/revealSession";
import "./terminal.css";
import { nextActivityChange } from "../sessions/agentStatus";
import { useRenderAt } from "../ui/useRenderAt";
import { errorMessage } from "../ipc/errors";
import { notify } from "../ui/notify";

// The terminal view of a session pane: header, emulator, overlays and the find bar.

function installKeys(pane: PaneTerminal, openFind: () => void, covered: () => boolean, toComposer: () => boolean): void {
  const term = pane.emulator!.term;
  term.attachCustomKeyEventHandler((e) => {
    // While the agent's own input box is covered, typing belongs in the composer.
    const printable = e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey;
    const paste = e.ctrlKey && !e.shiftKey && !e.altKey && e.code === "KeyV";
    if (e.type === "keydown" && (printable || paste) && covered() && toComposer()) return false;
    if (e.type !== "keydown" || !e.ctrlKey || e.altKey || e.metaKey) return true;
    if (e.shiftKey && e.code === "KeyF") {
      e.preventDefault();
      openFind();
      return false;
    }
    if (e.code === "KeyC" && (e.shiftKey || term.hasSelection())) {
      e.preventDefault();
      const text = term.getSelection();
      term.clearSelection();
      if (text) void navigator.clipboard?.writeText(text).catch(() => undefined);
      return false;
    }
    if (e.code === "KeyV" && !e.shiftKey) {
      e.preventDefault();
      void navigator.clipboard
        ?.readText()
        .then((text) => text && term.paste(text))
        .catch(() => undefined);
      return false;
    }
    return true;
  });
}

export function TerminalView({ id, params: initialParams, title }: PaneProps) {
  const host = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const [pane, setPane] = useState<PaneTerminal | null>(null);
  const [findOpen, setFindOpen] = useState(false);
  const [revealed, setRevealed] = useState(false);
  const params = readParams(id, initialParams);
  // Read by the key handler and the focus rule, which are installed once per pane.
  const coverRef = useRef<RefObject<boolean>>({ current: false });
  // Why dictated text cannot go into the terminal now, read when a take's text arrives.
  const pasteBlock = useRef((_pane: PaneTerminal): string | null => null);
  const composerInput = () => body.current?.closest(".zv-session-pane")?.querySelector<HTMLTextAreaElement>("[data-testid=composer] textarea") ?? null;
  const phase = useStore(pane?.phase ?? placeholderPhase, (s) => s.phase);
  const sessionId = typeof params.sessionId === "number" ? params.sessionId : null;
  const session = useSessions((s) => (sessionId === null ? undefined : s.sessions.find((x) => x.id === sessionId)));
  const agent = useSessions((s) => s.agents?.find((a) => a.id === params.agentId) ?? null);
  const record = useAgentActivity((s) => (sessionId === null ? undefined : s.agents[sessionId]));
  const paneState = useAgentActivity((s) => s.panes[id]);
  // Only the composer lists the other agents: a shell pane does not redraw when any session changes.
  const withComposer = params.kind === "agent" && sessionId !== null && params.composer !== false;
  const sessions = useSessions((s) => (withComposer ? s.sessions : NO_SESSIONS));
  const records = useAgentActivity((s) => (withComposer ? s.agents : NO_RECORDS));
  const streamMode = useSettings((s) => s.effective["stream.hideWork"] === true);
  const enterToSend = useSettings((s) => s.effective["composer.enterToSend"] !== false);
  // The badge and the running agents' activity read the clock: the pane redraws when one can change.
  const now = Date.now();
  const changes = [session, ...sessions].flatMap((s) => (s ? [nextActivityChange(s, now)] : [])).filter((at): at is number => at !== null);
  useRenderAt(changes.length ? Math.min(...changes) : null);
  const gpu = useSettings((s) => s.effective["terminal.gpuAcceleration"]);
  const fontSize = useSettings((s) => s.effective["terminal.fontSize"] as number);
  const fontFamily = useSettings((s) => s.effective["terminal.fontFamily"] as string);
  const theme = useSettings((s) => s.effective["workbench.theme"]);
  const themeVersion = useStore(extensionThemeStore, (s) => s.version);
  const trusted = useTrust((s) => s.state === "trusted");
  const [moving, setMoving] = useState(false);

  useEffect(() => {
    if (!streamMode) setRevealed(false);
  }, [streamMode]);

  // Settings and theme changes reach a running emulator without rebuilding it.
  useEffect(() => {
    const term = pane?.emulator?.term;
    if (!term) return;
    term.options.fontSize = fontSize || 13;
    term.options.fontFamily = fontFamily || "monospace";
    // The shell sets the theme's attribute in its own effect, which runs after this one.
    const frame = requestAnimationFrame(() => (term.options.theme = terminalTheme()));
    void wantedRenderer().then((kind) => pane?.emulator?.setRenderer(kind));
    return () => cancelAnimationFrame(frame);
  }, [pane, phase.kind === "starting", gpu, fontSize, fontFamily, theme, themeVersion]);

  useEffect(() => {
    const element = host.current!;
    const p = new PaneTerminal(id, initialParams, element);
    setPane(p);
    // The view can be made while the dock adds the pane, before the dock knows the pane: the panel
    // is looked up when it is needed.
    const panel = () => dockApi()?.getPanel(id);
    const keyboard = new PaneKeyboard(id, element, {
      isActive: () => panel()?.api.isActive === true,
      focusTerminal: () => {
        // While the agent's input box is covered, the user types in the composer.
        const input = coverRef.current.current ? composerInput() : null;
        if (input) input.focus();
        else p.focus();
      },
      deliver: (typed) => p.emulator?.term.input(typed, true),
    });
    void p
      .open(() => {
        installKeys(
          p,
          () => setFindOpen(true),
          () => coverRef.current.current,
          () => {
            const input = composerInput();
            input?.focus();
            return !!input;
          },
        );
        keyboard.terminalReady();
      })
      .catch((error: unknown) => {
        keyboard.stopWaiting();
        throw error;
      });
    const unregister = readParams(id, initialParams).kind === "agent" ? registerAgentPane(p) : () => undefined;
    // Dictated text goes in as a paste would (bracketed when the program asked for it).
    const unregisterPaste = registerPasteTarget(element, {
      paste: (text) => p.emulator?.term.paste(text),
      blocked: () => pasteBlock.current(p),
    });
    let off: { dispose(): void } | undefined;
    let disposed = false;
    const watchActive = () => {
      if (!disposed) off = panel()?.api.onDidActiveChange((e) => e.isActive && keyboard.takeFocus());
    };
    if (panel()) watchActive();
    else queueMicrotask(watchActive);
    return () => {
      disposed = true;
      keyboard.dispose();
      off?.dispose();
      unregister();
      unregisterPaste();
      p.dispose();
    };
    // The pane's terminal lives as long as the pane; later params are read through the dock.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);

  // A restored layout keeps the conversation the agent reports, so it can be resumed exactly.
  const hookConversation = session?.hook?.conversationId ?? null;
  useEffect(() => {
    if (hookConversation && agent?.resumeById && params.conversationId !== hookConversation) updateParams(id, { conversationId: hookConversation });
  }, [hookConversation, agent?.resumeById, params.conversationId, id]);

  const isAgent = params.kind === "agent";
  const composerShown = withComposer;
  const cover = useInputBoxCover(pane, composerShown && params.agentId === "claude", body);
  coverRef.current = cover.covered;
  const canResumeById = isAgent && !!agent?.resumeById && !!params.conversationId;
  // Counted once detection has said whether the agent can resume, so the toast knows which can.
  const agentsKnown = useSessions((s) => s.agents !== null);
  useEffect(() => {
    if (!pane || phase.kind !== "disconnected" || !isAgent || !agentsKnown) return;
    return offerResume(id, title || agent?.name || "Agent", canResumeById ? () => void pane.launch(true, true) : null);
  }, [pane, phase.kind, isAgent, agentsKnown, canResumeById, id, title, agent?.name]);

  pasteBlock.current = (p) => {
    if (p.phase.get().phase.kind !== "live") return "The terminal is not running";
    return record?.status === "needs-you" ? "The agent asks a question in its terminal: answer it there" : null;
  };

  const badge = statusBadge(phase, record, session, now);
  const heading = isAgent ? (params.profileId ? `${title} · ${agent?.name ?? params.agentId}` : (agent?.name ?? session?.title ?? title)) : (session?.title ?? title);

  // A running agent takes messages from the rest of the workbench; the target reads its name and
  // queue when asked, so it is registered once per running session.
  const targetInfo = useRef({ name: "", ahead: 0 });
  targetInfo.current = {
    name: params.profileId ? title : (agent?.name ?? title ?? "Agent"),
    ahead: (paneState?.composer?.pending.length ?? 0) + (record?.status === "working" ? 1 : 0),
  };
  useEffect(() => {
    if (!pane || !isAgent || sessionId === null || phase.kind !== "live") return;
    return registerMessageTarget(terminalMessageTarget(pane, () => targetInfo.current.name, () => targetInfo.current.ahead));
  }, [pane, isAgent, sessionId, phase.kind]);
  const cwd = session?.cwd ?? params.cwd ?? "";
  const live = phase.kind === "live" || phase.kind === "starting";
  const overlay = phase.kind === "disconnected" || phase.kind === "error";
  const covered = isAgent && streamMode && !revealed;

  return (
    <div className="zv-session-pane" data-phase={phase.kind} data-session-id={sessionId ?? ""}>
      <div className="zv-session-header">
        <span className={`zv-session-dot${badge.working ? " zv-breathing" : ""}`} style={{ background: engineColour(params.kind, params.agentId) }} />
        <span className="zv-session-title" title={heading}>{heading}</span>
        {isAgent && agent?.version && <span className="zv-session-version">{agent.version}</span>}
        <span className="zv-session-badge" title={badge.tip || undefined} data-status={record?.status ?? phase.kind}>
          {badge.label}
        </span>
        {params.worktreeId ? (
          <span className="zv-session-folder" title={`In its own git worktree: ${cwd}`}>worktree</span>
        ) : (
          cwd && <span className="zv-session-folder" title={cwd}>{lastFolderName(cwd)}</span>
        )}
        <span className="zv-session-spacer" />
        {isAgent && hasChatView(params.agentId) && (
          <button
            type="button"
            className="zv-icon-btn"
            data-action="chat-view"
            title={chatViewTip(trusted, !!params.conversationId)}
            aria-label="Chat view"
            disabled={!pane || moving}
            onClick={() => {
              if (!pane) return;
              setMoving(true);
              void moveToChatView(pane, agent?.name ?? params.agentId ?? "The agent").finally(() => setMoving(false));
            }}
          >
            <MessageSquare size={14} />
          </button>
        )}
        <button type="button" className="zv-icon-btn" title="Find (Ctrl+Shift+F)" aria-label="Find" onClick={() => setFindOpen(true)}>
          <Search size={14} />
        </button>
        {live ? (
          <button type="button" className="zv-icon-btn" title="Stop process" aria-label="Stop process" disabled={phase.kind !== "live"} onClick={() => void pane?.stop()}>
            <Square size={14} />
          </button>
        ) : (
          <button type="button" className="zv-icon-btn" title="Start again" aria-label="Start again" onClick={() => void pane?.launch(false, false)}>
            <Play size={14} />
          </button>
        )}
      </div>
      <div className="zv-session-body" ref={body}>
        <div ref={host} className="zv-terminal" tabIndex={-1} />
        {cover.rect && <div className="input-box-cover" aria-hidden="true" style={cover.rect} />}
        {findOpen && pane?.emulator && <FindBar emulator={pane.emulator} onClose={() => setFindOpen(false)} />}
        {overlay && pane && (
          <div className="zv-session-overlay">
            <div className="zv-session-overlay-card">
              <h3>{phase.kind === "error" ? "Could not start" : "Session not running"}</h3>
              <p>
                {phase.kind === "error"
                  ? phase.message
                  : "This pane was restored from a saved layout. Its process ended when ZUVOFORGE closed — nothing is running here yet."}
              </p>
              <div className="zv-session-overlay-buttons">
                <button type="button" className="zv-btn zv-btn-primary" onClick={() => void pane.launch(false, false)}>
                  {isAgent ? "Start new session" : "Start shell"}
                </button>
                {canResumeById ? (
                  <button type="button" className="zv-btn" title={`Resume this pane's conversation (${params.conversationId!.slice(0, 8)}…)`} onClick={() => void pane.launch(true, true)}>
                    Resume conversation
                  </button>
                ) : (
                  isAgent &&
                  agent?.resumeSupported && (
                    <button
                      type="button"
                      className="zv-btn"
                      title="Continue the most recent conversation in this folder (which may be another pane's)"
                      onClick={() => {
                        updateParams(id, { conversationId: null });
                        void pane.launch(true, true);
                      }}
                    >
                      Resume last
                    </button>
                  )
                )}
              </div>
            </div>
          </div>
        )}
        {covered && (
          <div className="zv-session-overlay stream-cover">
            <div className="zv-session-overlay-card">
              <h3>{record?.status === "needs-you" ? "This agent needs you" : "This agent's terminal is hidden"}</h3>
              <p>{record?.status === "needs-you" ? "It is asking something in its terminal, and stream mode has that covered." : "Stream mode is on, so what it does stays off the screen."}</p>
              <div className="zv-session-overlay-buttons">
                <button type="button" className="zv-btn" onClick={() => setRevealed(true)}>
                  Show this terminal
                </button>
              </div>
            </div>
          </div>
        )}
      </div>
      {composerShown && live && (
        <Composer
          target={id}
          sessionId={sessionId}
          pane={paneState ?? null}
          onChanged={() => void useAgentActivity.track()}
          onFolderMessage={(text, started) => (pane ? folderMessage(pane, text, started) : Promise.resolve(null))}
          exportInfo={() => ({ title: paneTitle(id) || title, engine: params.agentId, workspace: firstRoot() })}
          agent={agent ? { name: agent.name, hasModes: !!agent.modeArgs } : undefined}
          onStartReview={(task) => void openReviewer(readParams(id, initialParams), agent, task).catch((e) => notify("error", errorMessage(e)))}
          bracketedPaste={() => pane?.emulator?.term.modes.bracketedPasteMode ?? null}
          folder={firstRoot()}
          title={targetInfo.current.name}
          enterToSend={enterToSend}
          kestrix={params.kestr === true}
          onKestrix={(on) => updateParams(id, { kestr: on })}
          launch={isAgent && pane ? composerLaunch(pane, agent ?? undefined) : null}
          paneActions={(openLaunch) =>
            pane
              ? composerPaneActions({
                  openLaunch,
                  pane,
                  agent: agent ?? undefined,
                  title: paneTitle(id) || title,
                  sessionId,
                  live: phase.kind === "live",
                  screen: paneState?.composer?.screen?.state ?? null,
                  workspace: firstRoot(),
                  openFind: () => setFindOpen(true),
                })
              : []
          }
          startedMs={session?.startedMs ?? null}
          engineColour={engineColour(params.kind, params.agentId)}
          running={{
            agents: runningAgentRows(sessions, records, now),
            reveal: (shown) => {
              const target = useSessions.get().sessions.find((s) => s.id === shown);
              if (target) revealSession(target);
            },
            stop: (stopped) => {
              const target = useSessions.get().sessions.find((s) => s.id === stopped);
              if (target) void stopSession(target).catch((error) => notify("error", `Could not stop ${target.title}: ${errorMessage(error)}`));
            },
          }}
          otherSessions={() =>
            useSessions
              .get()
              .sessions.filter((s) => s.id !== sessionId)
              .map((s) => ({ id: s.id, title: s.title, running: s.running }))
          }
        />
      )}
    </div>
  );
}

const placeholderPhase = createStore<{ phase: Phase }>({ phase: { kind: "starting" } });
const NO_SESSIONS: ReturnType<typeof useSessions.get>["sessions"] = [];
const NO_RECORDS: ReturnType<typeof useAgentActivity.get>["agents"] = {};
