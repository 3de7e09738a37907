import { Command, Paperclip, X } from "lucide-react";
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { choose, confirm } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { buildExport, exportFileName, secretsNotice, type ExportFormat } from "./conversationExport";
import { reviewOfferText, reviewTask } from "./review";
import { scanSecrets } from "./secretScan";
import { checkMessage, codePointLength, MESSAGE_LIMIT } from "./composerText";
import { KestrixPopover } from "./KestrixPopover";
import { LaunchPopover } from "./LaunchPopover";
import { effortHint, type LaunchControls, type LaunchKey } from "./launchControls";
import { QueuePanel } from "./QueuePanel";
import { SettingPills } from "./SettingPills";
import { enterAction, sendKey } from "./composerKeys";
import { useFittingPlaceholder } from "../ui/useFittingPlaceholder";
import { placeholderTexts } from "./placeholder";
import { RunCard } from "./RunCard";
import { OptionsToggle } from "./OptionsToggle";
import { registerKestrixToggle } from "./kestrixToggles";
import { ActionsMenu } from "./ActionsMenu";
import { orderActions, type ComposerAction } from "./actionsMenu";
import { composerActions, type OtherSession } from "./composerActions";
import { composeMessage, type ChipContent, type ContextChip } from "./contextChips";
import { DEFAULT_SETTINGS, loadKestrixSettings, runConfig, saveKestrixSettings, type KestrixSettings } from "./kestrixSettings";
import type { PaneEntry } from "../ipc/composerTypes";
import { deliverMessage, queueMessage } from "./deliver";
import { StatusLine } from "./StatusLine";
import { RunningAgentsList } from "./RunningAgentsList";
import type { RunningAgent } from "./runningAgents";
import "./composer.css";
import { DictationButton } from "../ui/dictationButton";

// The message box under an agent's terminal: send now, queue for when the agent is idle, interrupt,
// the pane's queue and history, and verified runs.

interface Props {
  /** The pane id: the queue's target. */
  target: string;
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
  /** The first workspace root: paths inside it are mentioned relative, and its KESTRIX settings apply. */
  folder?: string | null;
  /** The pane's own actions for the menu (its terminal, launch settings, the launcher); they open the composer's launch popovers with the function they are given. */
  paneActions?: (openLaunch: (kind: LaunchKey) => void) => ComposerAction[];
  /** The agent as the pane's title names it, for the placeholder. */
  title?: string;
  /** Plain Enter sends (Shift+Enter adds a line); off, Ctrl+Enter sends. */
  enterToSend?: boolean;
  /** KESTRIX is on for this pane: Send starts a verified run. */
  kestrix?: boolean;
  onKestrix?: (on: boolean) => void;
  /** The agent's model, effort and mode, with the pane's restart that changes them. */
  launch?: LaunchControls | null;
  /** The other sessions whose terminal output can be attached. */
  otherSessions?: () => OtherSession[];
  /** When the pane's agent started, for its running time. */
  startedMs?: number | null;
  /** The workbench's running agents, with what their rows do; without it the line shows no count. */
  running?: { agents: readonly RunningAgent[]; reveal: (sessionId: number) => void; stop: (sessionId: number) => void } | null;
  /** The engine's colour: the message box's focus colour. */
  engineColour?: string;
}

/** The one popover open over the composer. */
type Popover = "actions" | "attach" | "kestr" | "agents" | LaunchKey | null;

/** The pane kept the message in the input (the user declined its question). */
class Kept extends Error {}

/** A message that did not go out for a reason the user can act on: amber, not red. */
class Warning extends Error {
  constructor(
    text: string,
    readonly sendAnyway = false,
  ) {
    super(text);
  }
}

type NoticeKind = "info" | "warning" | "error";
type Notice = { text: string; kind: NoticeKind; sendAnyway?: boolean } | null;

export function Composer(props: Props) {
  const { target, sessionId, pane, onChanged, onFolderMessage, exportInfo, agent, onStartReview, bracketedPaste, folder = null, paneActions, otherSessions } = props;
  const { title = "the agent", enterToSend = true, kestrix = false, onKestrix, launch = null } = props;
  const { startedMs = null, running = null, engineColour } = props;
  const state = pane?.composer ?? null;
  const run = pane?.kestr ?? null;
  // Not live: no session here, or its agent is not running.
  const live = sessionId !== null && !!state?.running;
  const working = live && state?.screen?.state === "busy";
  const [text, setText] = useState("");
  const [notice, setNotice] = useState<Notice>(null);
  const [busy, setBusy] = useState(false);
  const [showHistory, setShowHistory] = useState(false);
  const [optionsOpen, setOptionsOpen] = useState(false);
  const [open, setOpen] = useState<Popover>(null);
  const [chips, setChips] = useState<ContextChip[]>([]);
  const chipCounter = useRef(0);
  const [settings, setSettings] = useState<KestrixSettings>(DEFAULT_SETTINGS);
  const [dismissedRun, setDismissedRun] = useState<number | null>(null);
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

  // The folder's KESTRIX settings, read again whenever the pane's folder changes.
  useEffect(() => {
    let current = true;
    void loadKestrixSettings(folder)
      .then((stored) => current && setSettings(stored))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [folder]);

  const message = composeMessage(text, chips);
  const length = codePointLength(message);
  const refresh = onChanged;

  // Keeps a text that did not go out, so a new draft never loses it.
  const keepForRecall = (sent: string) => {
    if (!recall.current.includes(sent)) recall.current.push(sent);
  };
  const clearIfUnchanged = (sent: string, sentChips: ContextChip[]) => {
    setText((now) => (now === sent ? "" : now));
    setChips((now) => now.filter((c) => !sentChips.includes(c)));
  };
  const addChip = (chip: ChipContent) => {
    chipCounter.current += 1;
    const id = `ctx-${chipCounter.current}`;
    setChips((now) => [...now, { ...chip, id }]);
  };

  const checked = () => {
    const check = checkMessage(message, bracketedPaste());
    if (!check.ok) setNotice({ text: check.notice, kind: "error" });
    return check.ok ? check.text : null;
  };

  const queue = (message: string, interrupt: boolean) => queueMessage(target, message, interrupt);

  const act = async (work: (message: string) => Promise<void>) => {
    const composed = checked();
    if (composed === null || busy) return;
    const typed = text;
    const sentChips = chips;
    setBusy(true);
    setNotice(null);
    try {
      await work(composed);
      clearIfUnchanged(typed, sentChips);
    } catch (e) {
      if (e instanceof Kept) return;
      keepForRecall(typed);
      setNotice(e instanceof Warning ? { text: e.message, kind: "warning", sendAnyway: e.sendAnyway } : { text: errorMessage(e), kind: "error" });
    } finally {
      setBusy(false);
      refresh();
    }
  };

  // With KESTRIX on, Send gives the message to a verified run instead.
  const startKestrix = () =>
    act(async (task) => {
      // The folder's settings as stored now: another pane of the folder may have changed them.
      const chosen = await loadKestrixSettings(folder).catch(() => settings);
      setSettings(chosen);
      if (!chosen.command.trim()) {
        setOpen("kestr");
        throw new Warning("Set KESTRIX's verification command first.");
      }
      if (sessionId === null || state?.running === false) throw new Warning("KESTRIX needs the agent running in this pane.");
      await api.composer.kestrixStart({ target, text: task, config: runConfig(chosen) });
      setDismissedRun(null);
    });

  const send = (force: boolean) =>
    kestrix && !force
      ? startKestrix()
      : act(async (typed) => {
      let message = typed;
      // Only the user's own words name a folder: attached paths also start with "@".
      if (!force && onFolderMessage && text.trim().startsWith("@")) {
        const started = (state?.history ?? []).some((m) => m.state === "sent");
        const answer = await onFolderMessage(message, started);
        if (answer && "kept" in answer) throw new Kept();
        if (answer && "handled" in answer) return;
        if (answer) message = answer.replacement.trim();
        if (!message) return;
      }
      const delivery = await deliverMessage(target, message, force);
      if (delivery.kind === "queued") setNotice({ text: "The agent is working: queued for when it is done.", kind: "info" });
      if (delivery.kind === "refused") throw new Warning(delivery.text, delivery.sendAnyway);
    });

  // The review choice is the folder's: read when the run has passed, so a change made in another
  // pane of the folder counts.
  useEffect(() => {
    if (!run || run.phase !== "passed" || !onStartReview || offeredRun.current === run.startedMs) return;
    offeredRun.current = run.startedMs;
    const name = agent?.name ?? "the agent";
    void loadKestrixSettings(folder)
      .then(async (stored) => {
        if (!stored.review) return;
        if (await confirm("Start an independent review?", reviewOfferText(name, run.config.command, !!agent?.hasModes), { confirmLabel: "Start reviewer" })) onStartReview(reviewTask(run));
      })
      .catch((e) => setNotice({ text: errorMessage(e), kind: "error" }));
  }, [run, agent, onStartReview, folder]);

  // Interrupting only means something while the agent works; otherwise it is a send.
  const interruptAndSend = () => (working ? act((m) => queue(m, true)) : send(false));

  // Saving keeps the settings with the folder and turns KESTRIX on for this pane.
  const useKestrix = (chosen: KestrixSettings) => {
    setSettings(chosen);
    setOpen(null);
    onKestrix?.(true);
    box.current?.focus();
    void saveKestrixSettings(folder, chosen).catch((e) => setNotice({ text: `The KESTRIX settings were not kept: ${errorMessage(e)}`, kind: "error" }));
  };
  // Turning KESTRIX on without a command asks for one first.
  const toggleKestrix = () => {
    if (kestrix) return onKestrix?.(false);
    if (!settings.command.trim()) return setOpen("kestr");
    onKestrix?.(true);
  };

  const kestrixToggle = useRef(toggleKestrix);
  kestrixToggle.current = toggleKestrix;
  const offersKestrix = onKestrix !== undefined;
  useEffect(() => (offersKestrix ? registerKestrixToggle(props.target, () => kestrixToggle.current()) : undefined), [offersKestrix, props.target]);

  const applyLaunch = (changes: Partial<Record<LaunchKey, string | null>>) => {
    setOpen(null);
    void launch?.apply(changes).catch((e) => setNotice({ text: errorMessage(e), kind: "error" }));
  };

  // Export: the format, the agent's screen, the scan for likely secrets, then the save dialog.
  const exportConversation = async (format: ExportFormat) => {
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
      setNotice({ text: errorMessage(e), kind: "error" });
    }
  };

  const interrupt = () =>
    api.composer.composerInterrupt({ target }).then(
      () => setNotice({ text: "Esc sent: the agent stops its current work.", kind: "info" }),
      (e) => setNotice({ text: errorMessage(e), kind: "error" }),
    );
  const setPaused = (paused: boolean) => api.composer.composerPause({ target, paused }).finally(refresh);
  const cancelRun = () => api.composer.kestrixCancel({ target }).catch((e) => setNotice({ text: errorMessage(e), kind: "error" })).finally(refresh);

  const menuActions = (): ComposerAction[] => {
    const own = composerActions({
      folder,
      chips,
      addChip,
      clearChips: () => setChips([]),
      say: (said) => setNotice({ text: said, kind: "info" }),
      otherSessions: () => otherSessions?.() ?? [],
      historyShown: showHistory,
      toggleHistory: () => setShowHistory(!showHistory),
      exportAs: exportConversation,
      live: !!state?.running,
      screen: state?.screen?.state ?? null,
      paused: !!state?.paused,
      setPaused,
      interrupt,
      kestrix,
      toggleKestrix,
      openKestrixSettings: () => setOpen("kestr"),
      runActive: run?.phase === "working" || run?.phase === "verifying",
      cancelRun,
      openAgents: running ? () => setOpen("agents") : null,
    });
    // A failing action says so in the notice line, like every other composer command.
    const failed = (e: unknown) => setNotice({ text: errorMessage(e), kind: "error" });
    const guarded = (action: ComposerAction): ComposerAction => ({
      ...action,
      run: action.run && (() => Promise.resolve().then(action.run).catch(failed)),
      picker: action.picker && { ...action.picker, choose: (item) => Promise.resolve().then(() => action.picker!.choose(item)).catch(failed) },
    });
    return orderActions([...own, ...(paneActions?.(setOpen) ?? [])]).map(guarded);
  };
  const closePopover = () => {
    setOpen(null);
    box.current?.focus();
  };
  const toggle = (which: Popover) => setOpen(open === which ? null : which);

  const pending = state?.pending ?? [];
  const history = state?.history ?? [];
  const showRun = run && run.startedMs !== dismissedRun;
  const key = sendKey(enterToSend);
  const placeholder = useFittingPlaceholder(box, placeholderTexts({ title, key, kestrix, working }));

  return (
    <div className="zv-composer" data-testid="composer" data-options={optionsOpen || undefined} style={engineColour ? ({ "--zv-composer-focus": engineColour } as CSSProperties) : undefined}>
      {showRun && (
        <RunCard
          run={run}
          onCancel={() => void cancelRun()}
          onDismiss={() => setDismissedRun(run.startedMs)}
        />
      )}
      {pending.length > 0 && state && <QueuePanel state={state} setPaused={setPaused} onChanged={refresh} />}
      {pending.length === 0 && state?.hold && <div className="zv-composer-hold-line">{state.hold}</div>}
      {chips.length > 0 && (
        <div className="zv-composer-chips" data-testid="composer-chips">
          {chips.map((chip) => (
            <span key={chip.id} className="zv-composer-chip" data-kind={chip.kind} title={chip.text.slice(0, 400)}>
              {chip.label}
              <button type="button" className="zv-icon-btn" aria-label={`Remove ${chip.label}`} onClick={() => setChips((now) => now.filter((c) => c.id !== chip.id))}>
                <X size={11} />
              </button>
            </span>
          ))}
        </div>
      )}
      <div className="zv-composer-line">
      <textarea
        ref={box}
        className="zv-composer-input"
        data-working={working || undefined}
        aria-label="Message to the agent"
        placeholder={placeholder}
        rows={Math.min(6, Math.max(2, text.split("\n").length))}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "k" && e.ctrlKey && !e.shiftKey && !e.altKey && !e.metaKey) {
            e.preventDefault();
            setOpen("actions");
            return;
          }
          const action = enterAction(e, enterToSend);
          if (action) {
            e.preventDefault();
            if (action === "send") void send(false);
            else if (action === "queue") void act((m) => queue(m, false));
            else void interruptAndSend();
          } else if (e.key === "ArrowUp" && !text && recall.current.length) {
            e.preventDefault();
            setText(recall.current.pop()!);
          }
        }}
      />
      <div className="zv-composer-bar zv-composer-toolbar">
        <OptionsToggle open={optionsOpen} onToggle={() => setOptionsOpen(!optionsOpen)} />
        <button type="button" className="zv-icon-btn" title="Attach context" aria-label="Attach context" aria-expanded={open === "attach"} onClick={() => toggle("attach")}>
          <Paperclip size={15} />
        </button>
        <button type="button" className="zv-icon-btn" title="Actions and commands (Ctrl+K)" aria-label="Actions and commands (Ctrl+K)" aria-expanded={open === "actions"} onClick={() => toggle("actions")}>
          <Command size={15} />
        </button>
        <SettingPills
          launch={launch}
          open={open}
          toggle={toggle}
          kestrix={onKestrix ? { on: kestrix, command: settings.command, toggle: toggleKestrix, openSettings: () => setOpen("kestr") } : null}
        />
        <span className="zv-composer-sends">
          <DictationButton focusInput={() => box.current?.focus()} />
          <span className="zv-composer-count" data-over={length > MESSAGE_LIMIT || undefined}>
            {length.toLocaleString()} / {MESSAGE_LIMIT.toLocaleString()}
          </span>
          {working && (
            <button type="button" className="zv-btn" title="Stop the agent's current work (Esc)" onClick={() => void interrupt()}>
              Esc
            </button>
          )}
          {working && (
            <button type="button" className="zv-btn" title="Stop the agent's current work, then send this first (Alt+Shift+Enter)" disabled={busy} onClick={() => void interruptAndSend()}>
              Interrupt &amp; send
            </button>
          )}
          <button type="button" className="zv-btn" title="Alt+Enter" disabled={busy} onClick={() => void act((m) => queue(m, false))}>
            Queue
          </button>
          <button type="button" className="zv-btn zv-btn-primary" title={`Send (${key})`} disabled={busy || (!text.trim() && chips.length === 0)} onClick={() => void send(false)}>
            Send
          </button>
        </span>
      </div>
      </div>
      <StatusLine
        live={live}
        screen={state?.screen?.state ?? null}
        notice={
          notice && (
            <span className="zv-composer-notice" role="status" data-kind={notice.kind}>
              {notice.text}
              {notice.sendAnyway && (
                <button type="button" className="zv-btn" onClick={() => void send(true)}>Send anyway</button>
              )}
            </span>
          )
        }
        startedMs={startedMs}
        runningCount={running ? running.agents.length : null}
        agentsOpen={open === "agents"}
        onAgents={() => toggle("agents")}
        historyCount={history.length}
        historyShown={showHistory}
        onHistory={() => setShowHistory(!showHistory)}
      />
      {open === "kestr" && <KestrixPopover initial={settings} effortHint={effortHint(launch)} onUse={useKestrix} onClose={closePopover} />}
      {launch && (open === "model" || open === "effort" || open === "mode") && <LaunchPopover kind={open} launch={launch} onPick={applyLaunch} onClose={closePopover} />}
      {(open === "actions" || open === "attach") && (
        <ActionsMenu
          actions={open === "attach" ? menuActions().filter((a) => a.category === "Context" || a.category === "Skills") : menuActions()}
          onClose={closePopover}
        />
      )}
      {running && open === "agents" && (
        <RunningAgentsList
          agents={running.agents}
          onReveal={(id) => {
            setOpen(null);
            running.reveal(id);
          }}
          onStop={running.stop}
          onClose={closePopover}
        />
      )}
      {showHistory && history.length === 0 && <p className="zv-composer-history-empty">Nothing sent from this composer yet.</p>}
      {showHistory && history.length > 0 && (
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
