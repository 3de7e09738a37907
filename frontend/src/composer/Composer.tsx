import { ArrowUp, Download, Pause, Play, ShieldCheck, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { choose, confirm } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { buildExport, exportFileName, secretsNotice, type ExportFormat } from "./conversationExport";
import { reviewOfferText, reviewTask } from "./review";
import { scanSecrets } from "./secretScan";
import { checkMessage, codePointLength, MESSAGE_LIMIT } from "./composerText";
import { DEFAULT_CONFIG, KestrixPopover } from "./KestrixPopover";
import { loadKestrix, saveKestrix } from "./kestrixSettings";
import { RunCard } from "./RunCard";
import type { ComposerMessage, KestrixConfig, PaneEntry, SendOutcome } from "../ipc/composerTypes";
import "./composer.css";

// The message box under an agent's terminal: send now, queue for when the agent is idle, interrupt,
// the pane's queue and history, and verified runs.

interface Props {
  /** The pane id: the queue's target. */
  target: string;
  /** The first root of the open workspace: the folder whose KESTRIX settings apply; null without one. */
  root?: string | null;
  sessionId: number | null;
  /** The pane's composer state and run, as the agent activity last read them. */
  pane: Omit<PaneEntry, "target"> | null;
  /** Asks for a fresh read of the pane states after a change. */
  onChanged: () => void;
  /**
   * The pane's answer to a message starting with "@": none when it names no folder, a text to send
   * instead, or handled (the input clears) or kept (the input stays) when the pane dealt with it.
   */
  onFolderMessage?: (message: string, conversationStarted: boolean) => Promise<{ replacement: string } | { handled: true } | { kept: true } | null>;
  /** The pane's title, engine and workspace folder, for a conversation export. */
  exportInfo?: () => { title: string; engine: string | null; workspace: string | null };
  /** The agent's name and whether it has permission modes, for the review offer. */
  agent?: { name: string; hasModes: boolean };
  /** Starts the independent reviewer with its task. */
  onStartReview?: (task: string) => void;
  /** Whether the agent's terminal has bracketed paste on; null when not known yet. */
  bracketedPaste: () => boolean | null;
}

/** The pane kept the message in the input (the user declined its question). */
class Kept extends Error {}

type Notice = { text: string; sendAnyway?: boolean } | null;

export function Composer({ target, root = null, sessionId, pane, onChanged, onFolderMessage, exportInfo, agent, onStartReview, bracketedPaste }: Props) {
  const state = pane?.composer ?? null;
  const run = pane?.kestr ?? null;
  const [text, setText] = useState("");
  const [notice, setNotice] = useState<Notice>(null);
  const [busy, setBusy] = useState(false);
  const [showHistory, setShowHistory] = useState(false);
  const [popover, setPopover] = useState(false);
  const [config, setConfig] = useState<KestrixConfig>(DEFAULT_CONFIG);
  const [dismissedRun, setDismissedRun] = useState<number | null>(null);
  const [review, setReview] = useState(false);
  // The run (by its start) already offered a review: once per run.
  const offeredRun = useRef<number | null>(null);
  const recall = useRef<string[]>([]);
  const box = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    void api.composer
      .composerBind({ target, sessionId })
      .catch(() => undefined)
      .finally(onChanged);
    // The binding follows the pane's session only; a new callback is no new binding.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [target, sessionId]);

  // The folder's KESTRIX settings open the popover; a run started from it keeps them for the folder.
  useEffect(() => {
    let live = true;
    void loadKestrix(root).then(({ review: offer, ...stored }) => {
      if (!live) return;
      setConfig(stored);
      setReview(offer);
    });
    return () => {
      live = false;
    };
  }, [root]);

  const length = codePointLength(text);
  const refresh = onChanged;

  // Keeps a text that did not go out, so a new draft never loses it.
  const keepForRecall = (sent: string) => {
    if (!recall.current.includes(sent)) recall.current.push(sent);
  };
  const clearIfUnchanged = (sent: string) => setText((now) => (now === sent ? "" : now));

  const checked = () => {
    const check = checkMessage(text, bracketedPaste());
    if (!check.ok) setNotice({ text: check.notice });
    return check.ok ? check.text : null;
  };

  const queue = async (message: string, interrupt: boolean) => {
    const queued = (await api.composer.composerQueue({ target, text: message, interrupt })) as ComposerMessage;
    if (interrupt) await api.composer.composerMove({ id: queued.id, index: 0 });
  };

  const act = async (work: (message: string) => Promise<void>) => {
    const message = checked();
    if (message === null || busy) return;
    const typed = text;
    setBusy(true);
    setNotice(null);
    try {
      await work(message);
      clearIfUnchanged(typed);
    } catch (e) {
      if (e instanceof Kept) return;
      keepForRecall(typed);
      setNotice({ text: errorMessage(e), sendAnyway: (e as { sendAnyway?: boolean }).sendAnyway });
    } finally {
      setBusy(false);
      refresh();
    }
  };

  const send = (force: boolean) =>
    act(async (typed) => {
      let message = typed;
      if (!force && onFolderMessage && message.startsWith("@")) {
        const started = (state?.history ?? []).some((m) => m.state === "sent");
        const answer = await onFolderMessage(message, started);
        if (answer && "kept" in answer) throw new Kept();
        if (answer && "handled" in answer) return;
        if (answer) message = answer.replacement.trim();
        if (!message) return;
      }
      const outcome = (await api.composer.composerSend({ target, text: message, force })) as SendOutcome;
      if (outcome.sent) return;
      if (outcome.screen.state === "busy") {
        await queue(message, false);
        setNotice({ text: "The agent is working: queued for when it is done." });
        return;
      }
      if (outcome.screen.state === "dialog") throw new Error(`The agent is asking something in its terminal; answer it first (${outcome.screen.reason}).`);
      throw Object.assign(new Error(`ZUVO cannot see the agent's input prompt (${outcome.screen.reason}).`), { sendAnyway: true });
    });

  useEffect(() => {
    if (!run || run.phase !== "passed" || !review || !onStartReview || offeredRun.current === run.startedMs) return;
    offeredRun.current = run.startedMs;
    const name = agent?.name ?? "the agent";
    void confirm("Start an independent review?", reviewOfferText(name, run.config.command, !!agent?.hasModes), { confirmLabel: "Start reviewer" }).then((yes) => {
      if (yes) onStartReview(reviewTask(run));
    });
  }, [run, review, agent, onStartReview]);

  const startRun = (chosen: KestrixConfig, withReview: boolean) => {
    setConfig(chosen);
    setReview(withReview);
    setPopover(false);
    void saveKestrix(root, { ...chosen, review: withReview }).catch(() => undefined);
    void act(async (task) => {
      await api.composer.kestrixStart({ target, text: task, config: chosen });
    });
  };

  // Export: the format, the agent's screen, the scan for likely secrets, then the save dialog.
  const exportConversation = async () => {
    const format = (await choose("Export conversation", "Save the messages sent from here and the agent's screen as:", [
      { label: "Cancel", value: "cancel" },
      { label: "Markdown", value: "md", primary: true },
      { label: "JSON", value: "json" },
      { label: "Text", value: "txt" },
    ])) as ExportFormat | "cancel" | null;
    if (!format || format === "cancel") return;
    try {
      const screen = sessionId === null ? [] : ((await api.terminals.terminalScreen({ id: sessionId }).catch(() => [])) as string[]);
      const info = exportInfo?.() ?? { title: "Agent", engine: state?.engine ?? null, workspace: null };
      const messages = [...(state?.history ?? []), ...(state?.pending ?? [])];
      const content = buildExport({ ...info, sessionId, messages, screen, now: Date.now() }, format);
      const scan = scanSecrets(content);
      const found = Object.keys(scan.counts).length > 0;
      const choice = await choose("Export conversation", secretsNotice(scan.counts), [
        { label: "Cancel", value: "cancel" },
        { label: "Export as is", value: "as-is", danger: found },
        { label: "Redact and export", value: "redact", primary: true },
      ]);
      if (choice !== "as-is" && choice !== "redact") return;
      const path = await api.search.exportSave({ defaultName: exportFileName(info.title, format), content: choice === "redact" ? scan.text : content });
      if (path) notify("info", `Exported to ${path}`);
    } catch (e) {
      setNotice({ text: errorMessage(e) });
    }
  };

  const pending = state?.pending ?? [];
  const history = state?.history ?? [];
  const showRun = run && run.startedMs !== dismissedRun;

  return (
    <div className="zv-composer" data-testid="composer">
      {showRun && (
        <RunCard
          run={run}
          onCancel={() => void api.composer.kestrixCancel({ target }).catch((e) => setNotice({ text: errorMessage(e) })).finally(refresh)}
          onDismiss={() => setDismissedRun(run.startedMs)}
        />
      )}
      {pending.length > 0 && (
        <div className="zv-composer-queue" data-testid="composer-queue">
          <div className="zv-composer-queue-head">
            <span>{pending.length} queued</span>
            {state?.hold && <span className="zv-composer-hold" title={state.hold}>{state.hold}</span>}
            <span className="zv-session-spacer" />
            <button
              type="button"
              className="zv-icon-btn"
              title={state?.paused ? "Resume the queue" : "Pause the queue"}
              aria-label={state?.paused ? "Resume the queue" : "Pause the queue"}
              onClick={() => void api.composer.composerPause({ target, paused: !state?.paused }).finally(refresh)}
            >
              {state?.paused ? <Play size={14} /> : <Pause size={14} />}
            </button>
          </div>
          <ol>
            {pending.map((m, index) => (
              <li key={m.id} data-interrupt={m.interrupt || undefined}>
                <span className="zv-composer-queued-text" title={m.text}>{m.text}</span>
                {index > 0 && (
                  <button type="button" className="zv-icon-btn" title="Send this next" aria-label="Send this next" onClick={() => void api.composer.composerMove({ id: m.id, index: 0 }).finally(refresh)}>
                    <ArrowUp size={13} />
                  </button>
                )}
                <button type="button" className="zv-icon-btn" title="Remove from the queue" aria-label="Remove from the queue" onClick={() => void api.composer.composerCancel({ id: m.id }).finally(refresh)}>
                  <X size={13} />
                </button>
              </li>
            ))}
          </ol>
        </div>
      )}
      {pending.length === 0 && state?.hold && <div className="zv-composer-hold-line">{state.hold}</div>}
      <textarea
        ref={box}
        className="zv-composer-input"
        aria-label="Message to the agent"
        placeholder="Message the agent — Enter sends, Shift+Enter adds a line, Ctrl+Enter queues"
        rows={Math.min(6, Math.max(2, text.split("\n").length))}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.shiftKey) {
            e.preventDefault();
            if (e.ctrlKey || e.metaKey) void act((m) => queue(m, false));
            else void send(false);
          } else if (e.key === "ArrowUp" && !text && recall.current.length) {
            e.preventDefault();
            setText(recall.current.pop()!);
          }
        }}
      />
      <div className="zv-composer-bar">
        <span className="zv-composer-count" data-over={length > MESSAGE_LIMIT || undefined}>
          {length.toLocaleString()} / {MESSAGE_LIMIT.toLocaleString()}
        </span>
        {notice && (
          <span className="zv-composer-notice" role="status">
            {notice.text}
            {notice.sendAnyway && (
              <button type="button" className="zv-btn" onClick={() => void send(true)}>Send anyway</button>
            )}
          </span>
        )}
        <span className="zv-session-spacer" />
        {history.length > 0 && (
          <button type="button" className="zv-btn" aria-expanded={showHistory} onClick={() => setShowHistory(!showHistory)}>
            History ({history.length})
          </button>
        )}
        <button type="button" className="zv-btn" title="Stop the agent's current work (Esc)" onClick={() => void api.composer.composerInterrupt({ target }).catch((e) => setNotice({ text: errorMessage(e) }))}>
          Esc
        </button>
        <button type="button" className="zv-btn" title="Stop the agent's current work, then send this first" disabled={busy} onClick={() => void act((m) => queue(m, true))}>
          Interrupt &amp; send
        </button>
        <button type="button" className="zv-btn" title="Ctrl+Enter" disabled={busy} onClick={() => void act((m) => queue(m, false))}>
          Queue
        </button>
        <button type="button" className="zv-icon-btn" title="Export conversation" aria-label="Export conversation" onClick={() => void exportConversation()}>
          <Download size={15} />
        </button>
        <button type="button" className="zv-icon-btn" title="Verified run (KESTRIX)" aria-label="Verified run" aria-expanded={popover} onClick={() => setPopover(!popover)}>
          <ShieldCheck size={15} />
        </button>
        <button type="button" className="zv-btn zv-btn-primary" disabled={busy} onClick={() => void send(false)}>
          Send
        </button>
      </div>
      {popover && <KestrixPopover initial={config} initialReview={review} canStart={!!text.trim()} onStart={startRun} onClose={() => setPopover(false)} />}
      {showHistory && (
        <ol className="zv-composer-history" data-testid="composer-history">
          {history.map((m) => (
            <li key={m.id} data-state={m.state}>
              <span className="zv-composer-state">{m.state}</span>
              <span className="zv-composer-queued-text" title={m.lastError ?? m.text}>{m.text}</span>
              {m.lastError && <span className="zv-composer-error">{m.lastError}</span>}
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}
