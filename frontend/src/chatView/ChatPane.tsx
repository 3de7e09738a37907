import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { PaneProps } from "../dock/paneTypes";
import { api } from "../ipc/api";
import { useStore } from "../store/store";
import { paneTitle, readParams, setPaneTitle, updateParams, type SessionParams } from "../sessions/paneParams";
import { startAgents } from "../services/agentLauncher";
import { markRestarted } from "../sessions/useAgentActivity";
import { publishChatTurns } from "../sessions/chatTurns";
import { conversationTurns } from "./conversationTurns";
import { confirm } from "../ui/dialogs";
import { firstRoot } from "../workspace/workspaceStore";
import { folderDecision } from "./chatFolder";
import { loadMentionLists } from "./mentionSources";
import { notify } from "../ui/notify";
import { baseName } from "../base/pathKeys";
import { imageAttachment, type Attachment } from "./attachments";
import { registerMessageTarget, reportTurnFinished } from "../panes/messageTargets";
import { noteVoiceTargetUsed, registerVoiceTarget } from "../panes/voiceTargets";
import { activatePane, mayTakeKeyboard } from "../dock/tabActions";
import { lastReply, pendingAsks } from "../chat/chatModel";
import { ChatSession, type ChatStartRequest, type ChatState } from "./chatSession";
import { startPaneChat } from "./chatStart";
import { chatCommands, withSkillCommands } from "./chatCommands";
import { composerSkills, withSkillText } from "../composer/skillSource";
import { commandAction, statusText, type CommandAction, type Menu } from "./commandAction";
import { controlAnswer, pickControl, sessionModels, statusRows } from "./chatControls";
import { Composer } from "./Composer";
import { composeMessage } from "./composeMessage";
import { Transcript, type Viewed } from "./Transcript";
import "./chat.css";

// The session pane of an agent in the chat view: header, transcript and composer over one
// headless session, which it starts or attaches to per the pane's params.

const AGENT_NAMES: Record<string, string> = { claude: "Claude Code", codex: "Codex" };

const STATUS: Record<ChatState, string> = {
  starting: "Starting", idle: "Ready", working: "Working", needsAnswer: "Needs your answer", exited: "Exited", error: "Failed",
};

function startRequest(params: SessionParams, resume: boolean): ChatStartRequest {
  return {
    agentId: params.agentId ?? "claude", cwd: params.cwd, resume, profileId: params.profileId ?? null, task: resume ? null : (params.task ?? null),
    mode: params.mode ?? null, effort: params.effort ?? null, model: params.model ?? null, conversationId: params.conversationId ?? null,
    fork: params.fork === true, worktreeId: params.worktreeId ?? null,
  };
}

function sendTo(chat: ChatSession, text: string, attachments: Attachment[], engine: string): Promise<string | null> {
  const message = composeMessage(text, attachments, engine);
  return chat.send(message.text, message.images, message.documents);
}

/** Ids start at 1 again with every run: a restored pane attaches only to the session it started. */
async function attachOwn(chat: ChatSession, id: number, startedMs: number | null): Promise<boolean> {
  const sessions = (await api.chat.agentChatList().catch(() => null)) as { id: number; startedMs: number }[] | null;
  if (sessions && !sessions.some((s) => s.id === id && (startedMs === null || s.startedMs === startedMs))) {
    chat.view.update({ state: "exited" });
    return false;
  }
  return chat.attach(id);
}

export default function ChatPane(props: PaneProps) {
  const params = useMemo(() => readParams(props.id, props.params), [props.id, props.params]);
  const [session, setSession] = useState(() => new ChatSession());
  const view = useStore(session.view, (v) => v);
  const input = useRef<HTMLTextAreaElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const pinned = useRef(true);
  const [viewer, setViewer] = useState<Viewed | null>(null);
  const agentName = AGENT_NAMES[params.agentId ?? ""] ?? params.agentId ?? "Agent";

  // What a pane that moved to another folder still has to send once its new agent runs.
  const pendingSend = useRef<{ text: string; attachments: Attachment[] } | null>(null);

  // Whether this pane has tried a start: only the first may take away the worktree it was made for.
  const tried = useRef(false);
  const begin = useCallback(async (chat: ChatSession, resume: boolean) => {
    const current = readParams(props.id, props.params);
    const first = !tried.current;
    tried.current = true;
    await startPaneChat(chat, props.id, current, startRequest(current, resume), first);
  }, [props.id, props.params]);

  // One session per mount: attach to the pane's session when it has one, else start the agent.
  useEffect(() => {
    const chat = session;
    const current = readParams(props.id, props.params);
    // A pane whose agent is gone (a restart) still shows the conversation it kept.
    const showKept = () => (current.conversationId ? chat.loadHistory(current.cwd, current.conversationId, current.agentId ?? "claude") : Promise.resolve());
    if (current.sessionId !== null && current.sessionId !== undefined) void attachOwn(chat, current.sessionId, current.sessionStartedMs ?? null).then((attached) => (attached ? undefined : showKept()));
    else if (current.launch) {
      void (async () => {
        // A resumed conversation shows what was said before, then the agent's new output after it.
        if (current.resume && current.conversationId) await chat.loadHistory(current.cwd, current.conversationId, current.agentId ?? "claude");
        await begin(chat, current.resume);
        const queued = pendingSend.current;
        pendingSend.current = null;
        if (queued && chat.id !== null) {
          const refusal = await sendTo(chat, queued.text, queued.attachments, current.agentId ?? "");
          if (refusal) notify("error", `The message did not reach the agent: ${refusal}`);
        }
      })();
    }
    else {
      chat.view.update({ state: "exited" });
      void showKept();
    }
    return () => chat.dispose();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [session]);

  // Agent tracking hears the conversation: what was sent and how each turn ended.
  useEffect(() => {
    if (session.id !== null) publishChatTurns(session.id, conversationTurns(view.model));
  }, [session, view.model]);

  // The conversation id goes into the params, so the pane can resume it after a restart.
  const conversationId = view.model.conversationId;
  useEffect(() => {
    if (conversationId && conversationId !== params.conversationId) updateParams(props.id, { conversationId });
  }, [conversationId, params.conversationId, props.id]);

  const live = view.state === "idle" || view.state === "working" || view.state === "needsAnswer";
  const working = view.state === "working" || view.state === "needsAnswer" || view.model.turnOpen;

  useEffect(() => {
    const field = input.current;
    if ((live || view.state === "starting") && field && mayTakeKeyboard(props.id, field.closest(".zv-chat"))) field.focus({ preventScroll: true });
  }, [live, view.state, props.id]);

  // Follow the newest output while the user is at the bottom; leave them be when they scrolled up.
  // A question waiting for an answer keeps its buttons in view, however short the pane.
  const asking = useRef(false);
  asking.current = view.state === "needsAnswer";
  useLayoutEffect(() => {
    const el = scroller.current;
    if (el && pinned.current) el.scrollTop = el.scrollHeight;
    if (el && asking.current) revealQuestion(el);
  }, [view.model, view.state]);

  // A pane that grows or shrinks keeps the newest output in view when the user was following it.
  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const observer = new ResizeObserver(() => {
      if (pinned.current) el.scrollTop = el.scrollHeight;
      if (asking.current) revealQuestion(el);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // A live chat takes messages from the rest of the workbench: sent as the user would send them,
  // pictures attached to the next message in the composer.
  const attachFrom = useRef<((attachment: Attachment) => void) | null>(null);
  const attachPathFrom = useRef<((path: string) => Promise<void>) | null>(null);
  const targetInfo = useRef({ name: agentName, working });
  targetInfo.current = { name: props.title || agentName, working };
  useEffect(() => {
    if (!live) return;
    return registerMessageTarget({
      paneId: props.id,
      get name() {
        return targetInfo.current.name;
      },
      view: "chat",
      turnsAhead: () => (targetInfo.current.working ? 1 : 0),
      send: (text, images) => session.send(text, images.map((i) => ({ mediaType: i.mediaType, data: i.data })), []),
      attach: async (image) => {
        if (!attachFrom.current) throw new Error(`${targetInfo.current.name} has no message box open.`);
        attachFrom.current(imageAttachment(image.name, { mediaType: image.mediaType, data: image.data }));
      },
      attachFile: async (path) => {
        if (!attachPathFrom.current) throw new Error(`${targetInfo.current.name} has no message box open.`);
        await attachPathFrom.current(path);
      },
    });
  }, [live, session, props.id]);

  // Voice commands read the pane afresh for each phrase: its question, work, last answer and composer.
  const voiceView = useRef({ view, live, working, onSend: (_text: string, _attachments: Attachment[]): Promise<string | null> => Promise.resolve(null) });
  useEffect(() => registerVoiceTarget(props.id, () => {
    const { view: now, live: running, working: busy, onSend: send } = voiceView.current;
    const ask = pendingAsks(now.model)[0]?.ask ?? null;
    const field = input.current;
    return {
      name: targetInfo.current.name,
      ask: ask && { canAlways: ask.canAlways },
      answer: (allow, always) => ask && session.answer(ask.requestId, allow, always).then(failed("The answer did not reach the agent")),
      working: busy && running,
      stop: () => session.control((id) => api.chat.agentChatInterrupt({ id })).then(failed("The agent was not interrupted")),
      lastReply: lastReply(now.model.items),
      composer: field && running ? {
        element: field,
        ready: now.state !== "needsAnswer",
        // The composer's own Enter sends its text with its attachments and empties it.
        send: (text) => text === undefined
          ? field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", code: "Enter", keyCode: 13, bubbles: true, cancelable: true }))
          : send(text, []).then(failed("The message did not reach the agent")),
        command: (text) => send(text, []).then(failed(text)),
      } : null,
      focus: () => {
        activatePane(props.id);
        requestAnimationFrame(() => input.current?.focus({ preventScroll: true }));
      },
    };
  }), [session, props.id]);

  // The end of each turn is reported, so work that waits for the agent's turn can follow it.
  const wasWorking = useRef(false);
  useEffect(() => {
    if (wasWorking.current && view.state === "idle") reportTurnFinished(props.id);
    wasWorking.current = view.state === "working" || view.state === "needsAnswer";
  }, [view.state, props.id]);

  const failed = (action: string) => (error: string | null) => {
    if (error) notify("error", `${action}: ${error}`);
  };

  const moveToTerminal = async () => {
    if (session.id !== null && live) markRestarted({ id: props.id, title: paneTitle(props.id), engine: params.agentId }, session.id, "moved to the terminal view");
    await session.stopAndRemove();
    const known = readParams(props.id, props.params).conversationId ?? conversationId;
    updateParams(props.id, { view: "terminal", sessionId: null, sessionStartedMs: null, launch: true, resume: Boolean(known), conversationId: known ?? null, task: null });
  };

  // A fresh session object: the mount effect starts it, resuming the conversation when it is known.
  const restart = () => {
    const known = readParams(props.id, props.params).conversationId ?? conversationId;
    updateParams(props.id, { sessionId: null, sessionStartedMs: null, launch: true, resume: Boolean(known), conversationId: known ?? null });
    setSession(new ChatSession());
  };

  const engine = params.agentId ?? "";

  const openMenu = async (menu: Exclude<Menu, "commands">) => {
    const chosen = await pickControl(menu, { agentName, engine, info: view.info, current: params[menu] ?? null });
    if (chosen !== undefined) setControl(menu, chosen ?? "");
  };

  const runCommand = async (action: CommandAction): Promise<string | null> => {
    switch (action.kind) {
      case "send": return session.send(action.text, []);
      case "menu":
        if (action.menu !== "commands") void openMenu(action.menu);
        return null;
      case "set": {
        setControl(action.key, action.value ?? "");
        session.note(action.key, controlAnswer(action.key, action.value, engine, view.info), "info");
        return action.send ? session.send(action.send, []) : null;
      }
      case "refuse":
        session.note(action.command, action.text, "warning", action.terminal);
        return null;
      case "status": {
        const current = readParams(props.id, props.params);
        session.note("status", statusText(statusRows({ agentName, engine, params: current, info: view.info, state: STATUS[view.state], conversationId: current.conversationId ?? conversationId })), "info");
        return null;
      }
      case "clear": {
        const refusal = await session.control((id) => api.chat.agentChatClear({ id }));
        if (refusal) return refusal;
        updateParams(props.id, { conversationId: null });
        if (working) session.note("clear", `${agentName} starts a new conversation once the current message is done.`, "info");
        return null;
      }
      case "terminal":
        await moveToTerminal();
        return null;
      case "exit":
        return session.control((id) => api.chat.agentChatStop({ id }));
    }
  };

  /** "@folder task": the agent runs there; undefined when the message names no workspace folder. */
  const folderMessage = async (text: string, attachments: Attachment[]): Promise<string | null | undefined> => {
    const current = readParams(props.id, props.params);
    const root = firstRoot();
    if (current.worktreeId || !root || !text.startsWith("@")) return undefined;
    const decision = folderDecision(text, (await loadMentionLists(true)).folders, root, current.cwd);
    if (decision.kind === "none") return undefined;
    if (decision.kind === "here") return decision.rest || attachments.length > 0 ? sendTo(session, decision.rest, attachments, engine) : null;
    const talked = view.model.items.some((i) => i.kind === "user") || view.model.queued.length > 0;
    if (talked) {
      const images = attachments.some((a) => a.kind === "image") ? " (without its images)" : "";
      const yes = await confirm(`Start ${agentName} in ${decision.name}?`, `This conversation stays here. A new ${agentName} starts in ${decision.relative} with your message${images}.`, { confirmLabel: "Start There" });
      // Declined: the message goes back into the composer, with nothing to say about it.
      if (!yes) return "";
      await startAgents([{ agentId: engine, name: agentName, role: decision.name, cwd: decision.folder, task: decision.rest || null, profileId: current.profileId ?? null, mode: current.mode, effort: current.effort, model: current.model, view: "chat" }]);
      return null;
    }
    if (session.id !== null && live) markRestarted({ id: props.id, title: paneTitle(props.id), engine }, session.id, `moved to ${decision.name}`);
    await session.stopAndRemove();
    if (!current.profileId) setPaneTitle(props.id, `${agentName} · ${decision.name}`);
    const carry = attachments.length > 0;
    pendingSend.current = carry ? { text: decision.rest, attachments } : null;
    updateParams(props.id, { cwd: decision.folder, sessionId: null, sessionStartedMs: null, conversationId: null, launch: true, resume: false, fork: false, task: carry ? null : decision.rest || null });
    setSession(new ChatSession());
    return null;
  };

  const onSend = async (typed: string, attachments: Attachment[]): Promise<string | null> => {
    // "/<skill name>" hands the agent the skill's instructions with the rest of the message.
    const text = withSkillText(typed) ?? typed;
    const action = attachments.length === 0 ? commandAction(text, { engine, models: sessionModels(view.info).map((m) => m.value) }) : null;
    if (action) return runCommand(action);
    const moved = await folderMessage(text, attachments);
    if (moved !== undefined) return moved;
    return sendTo(session, text, attachments, engine);
  };

  function setControl(key: "model" | "mode" | "effort", value: string) {
    updateParams(props.id, { [key]: value || null });
    const run = key === "model" ? (id: number) => api.chat.agentChatSetModel({ id, model: value }) : key === "mode" ? (id: number) => api.chat.agentChatSetMode({ id, mode: value }) : (id: number) => api.chat.agentChatSetEffort({ id, effort: value });
    void session.control(run).then(failed(`The ${key} was not changed`));
  }

  voiceView.current = { view, live, working, onSend };
  const stopped = view.state === "exited" || view.state === "error";
  const agentCommands = useMemo(() => chatCommands(params.agentId ?? "", view.info), [params.agentId, view.info]);
  const commands = withSkillCommands(agentCommands, composerSkills());
  return (
    <div className="zv-chat" data-chat-state={view.state} onFocus={() => noteVoiceTargetUsed(props.id)} onClick={(e) => {
      // A click on empty space puts the caret back where the user types.
      if (e.target === e.currentTarget) input.current?.focus();
    }}>
      <div className="zv-chat-header">
        <span className={`zv-chat-dot zv-chat-engine-${params.agentId ?? "other"}`} />
        <span className="zv-chat-title">{props.title || agentName}</span>
        <span className={`zv-chat-state${working ? " zv-chat-pulse" : ""}`}>{STATUS[view.state]}</span>
        {params.cwd && <span className="zv-chat-folder" title={params.cwd}>{baseName(params.cwd)}</span>}
        <span className="zv-chat-spacer" />
        <button type="button" className="zv-btn" title="Terminal view: restarts the agent in its terminal and resumes this conversation" onClick={() => void moveToTerminal()}>Terminal view</button>
        {live && <button type="button" className="zv-btn" onClick={() => void session.control((id) => api.chat.agentChatStop({ id })).then(failed("The agent was not stopped"))}>Stop the agent</button>}
        {stopped && <button type="button" className="zv-btn" title="Start again and resume the conversation" onClick={restart}>Start again and resume the conversation</button>}
      </div>
      <div className="zv-chat-transcript" ref={scroller} onScroll={(e) => {
        const el = e.currentTarget;
        pinned.current = el.scrollHeight - el.scrollTop - el.clientHeight < 40;
      }}>
        <Transcript model={view.model} working={working && live} asking={view.state === "needsAnswer"} onAnswer={(requestId, allow, always) => {
          // The answered buttons go away: the caret returns to where the user types.
          input.current?.focus({ preventScroll: true });
          void session.answer(requestId, allow, always).then(failed("The answer did not reach the agent"));
        }} onImage={setViewer} onTerminal={() => void moveToTerminal()} />
        {stopped && (
          <div className="zv-chat-banner" role="status">
            {view.error ?? (view.stoppedBy ? `${agentName} was stopped ${view.stoppedBy}.` : `${agentName} has stopped${view.exitCode ? ` (exit code ${view.exitCode})` : ""}.`)}
          </div>
        )}
      </div>
      {view.state === "needsAnswer" && <div className="zv-visually-hidden" aria-live="polite">{`${agentName} asks for permission`}</div>}
      <Composer
        ref={input}
        agentId={params.agentId ?? ""}
        agentName={agentName}
        live={live || view.state === "starting"}
        working={working && live}
        model={params.model ?? null}
        mode={params.mode ?? null}
        effort={params.effort ?? null}
        commands={commands}
        worktree={Boolean(params.worktreeId)}
        onSend={onSend}
        onInterrupt={() => void session.control((id) => api.chat.agentChatInterrupt({ id })).then(failed("The agent was not interrupted"))}
        onModel={(v) => setControl("model", v)}
        onMode={(v) => setControl("mode", v)}
        onEffort={(v) => setControl("effort", v)}
        attachFrom={attachFrom}
        attachPathFrom={attachPathFrom}
      />
      {viewer && (
        <div className="zv-chat-viewer" role="dialog" aria-label={viewer.kind === "video" ? "Video" : "Image"} tabIndex={-1} onClick={() => setViewer(null)} onKeyDown={(e) => e.key === "Escape" && setViewer(null)}>
          {viewer.kind === "video"
            ? <video src={viewer.src} controls autoPlay crossOrigin="anonymous" onClick={(e) => e.stopPropagation()} />
            : <img src={viewer.src} alt="" />}
        </div>
      )}
    </div>
  );
}

/** Scrolls the transcript so the last open question's buttons stand at its foot. */
function revealQuestion(transcript: HTMLElement): void {
  const buttons = [...transcript.querySelectorAll(".zv-chat-ask-buttons")].pop();
  if (!buttons) return;
  const box = transcript.getBoundingClientRect();
  const at = buttons.getBoundingClientRect();
  if (at.bottom > box.bottom || at.top < box.top) transcript.scrollTop += at.bottom - box.bottom + 4;
}
