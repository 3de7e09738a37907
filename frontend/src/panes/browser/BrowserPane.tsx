import { useCallback, useEffect, useRef, useState } from "react";
import { Camera, ExternalLink, ImageUp, RefreshCcwDot, Send, type LucideIcon } from "lucide-react";
import { api } from "../../ipc/api";
import { errorMessage } from "../../ipc/errors";
import { listenEffect } from "../../ipc/events";
import { dockApi } from "../../dock/dock";
import type { PaneProps } from "../../dock/paneTypes";
import { notify } from "../../ui/notify";
import { browserPaneTitle, parseBrowserAddress } from "./address";
import { browserFailureText } from "./failureText";
import { buttonName, decodeFrame, modifierBits } from "./frames";
import { CanvasPicture } from "./canvasPicture";
import { AuthPrompt, type AuthAsk } from "./AuthPrompt";
import { ProblemsList } from "./ProblemsList";
import { AgentStrip, paneAgent } from "./AgentStrip";
import { reportCounts, reportSummary, reportTotal } from "./pageReport";
import { noteBrowserPaneActive, registerBrowserPaneOps, type BrowserPaneOps, type Point } from "./browserPaneOps";
import { sendButtons, sendPageErrors, sendPageScreenshot } from "./sendToAgent";
import { dropReloadWatch } from "./reloadWatch";
import { InputQueue, registerPaneInput } from "./inputQueue";
import { followHandedChords, handedChords, pressHandedKey } from "./handedKeys";
import { clearPageReport, followPageReport, forgetPageReport, usePageReport } from "./pageReports";
import "./browser.css";

// A page of headless Chromium drawn into a canvas. Floating elements of the workbench (toasts,
// menus, dialogs) simply stack over the canvas, so the pane needs no holes, no coverage test and
// no still picture: it stays live under them. Every key the canvas gets goes to the page; the back
// end hands the workbench's own chords back as "key" events.

interface BrowserEvent {
  pane: string;
  kind: string;
  loading?: boolean;
  url?: string;
  title?: string;
  back?: boolean;
  forward?: boolean;
  type?: string;
  message?: string;
  defaultPrompt?: string;
  text?: string;
  origin?: string;
  realm?: string;
  proxy?: boolean;
  code?: string;
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
  focused?: boolean;
}

interface Dialog {
  type: string;
  message: string;
  prompt: string;
}

const RESTART_LIMIT = 3;

// Panes left by an earlier page of this launch go, and the chords pages hand back are set, once
// before the first pane of this page opens.
let reset: Promise<unknown> | null = null;
const resetOnce = () => (reset ??= api.browser.browserReset({ keys: handedChords() }).then(followHandedChords).catch(() => undefined));
// A restart or a remount opens the pane again only after the earlier instance's close went
// through: a close that lands during the open would take the new page down.
const closing = new Map<string, Promise<unknown>>();
const PLACE_GAP_MS = 80;
const PRESETS = [
  { label: "Fill pane", width: 0 },
  { label: "Tablet 768px", width: 768 },
  { label: "Mobile 390px", width: 390 },
];

export default function BrowserPane({ id, params }: PaneProps) {
  const initial = typeof params.url === "string" ? params.url : "";
  const agentsProfile = params.profile === "agents";
  const [shown, setShown] = useState(initial);
  const [typed, setTyped] = useState(initial);
  const [loading, setLoading] = useState(false);
  const [history, setHistory] = useState({ back: false, forward: false });
  const [failure, setFailure] = useState<string | null>(null);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const [generation, setGeneration] = useState(0);
  const [preset, setPreset] = useState(0);
  const [auth, setAuth] = useState<AuthAsk | null>(null);
  const [problemsOpen, setProblemsOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [sending, setSending] = useState(false);
  const [autoReload, setAutoReload] = useState(params.autoReload !== false);
  const autoReloadRef = useRef(autoReload);
  autoReloadRef.current = autoReload;
  useState(() => followPageReport(id));
  useEffect(() => () => forgetPageReport(id), [id]);
  const report = usePageReport(id);
  const canvas = useRef<HTMLCanvasElement>(null);
  const area = useRef<HTMLDivElement>(null);
  const address = useRef<HTMLInputElement>(null);
  const ends = useRef(0);
  const open = useRef(false);
  const titleRef = useRef("");
  // The listener reads the shown address here: re-subscribing on each address would drop the events
  // that arrive while the new subscription is being made (the history right after a navigation).
  const shownRef = useRef(shown);
  shownRef.current = shown;

  const retitle = useCallback(
    (url: string) => dockApi()?.getPanel(id)?.api.setTitle(browserPaneTitle(titleRef.current, url)),
    [id],
  );

  const show = useCallback(
    (url: string) => {
      if (document.activeElement !== address.current) setTyped(url);
      if (!/^https?:\/\//i.test(url)) return;
      setShown(url);
      dockApi()?.getPanel(id)?.api.updateParameters({ url });
      retitle(url);
    },
    [id, retitle],
  );

  const [queue] = useState(() => new InputQueue((events) => (open.current ? api.browser.browserInput({ pane: id, events }) : Promise.resolve())));
  const send = useCallback((event: unknown) => queue.push(event), [queue]);
  useEffect(() => registerPaneInput(id, queue), [id, queue]);

  // The native view: opened with an address, closed when the pane goes or restarts.
  useEffect(() => {
    if (!shown) return;
    let alive = true;
    let last = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const picture = new CanvasPicture<ImageBitmap>(() => canvas.current);
    const place = () => {
      timer = null;
      last = performance.now();
      const el = canvas.current;
      if (!el || !open.current) return;
      const rect = el.getBoundingClientRect();
      const scale = window.devicePixelRatio || 1;
      const visible = rect.width >= 1 && rect.height >= 1 && !document.hidden && el.isConnected;
      const width = Math.max(0, Math.round(rect.right * scale) - Math.round(rect.left * scale));
      const height = Math.max(0, Math.round(rect.bottom * scale) - Math.round(rect.top * scale));
      picture.resize(width, height);
      const at = { x: Math.round(rect.left * scale), y: Math.round(rect.top * scale), width, height, mode: visible ? "live" : "hidden", scale };
      void api.browser.browserPlace({ pane: id, at }).catch(() => undefined);
    };
    const schedule = () => {
      if (timer) return;
      timer = setTimeout(place, Math.max(0, PLACE_GAP_MS - (performance.now() - last)));
    };
    const resize = new ResizeObserver(schedule);
    const start = async () => {
      try {
        await resetOnce();
        await closing.get(id);
        if (!alive) return;
        await api.browser.browserOpen({ pane: id, profile: agentsProfile ? "agents" : null });
        if (!alive) return;
        open.current = true;
        setFailure(null);
        let drawing = Promise.resolve();
        await api.browser.browserFrames({ pane: id }, (message) => {
          if (!(message instanceof Uint8Array)) return;
          const frame = decodeFrame(message);
          if (!frame) return;
          drawing = drawing.then(async () => {
            picture.show(await createImageBitmap(new Blob([frame.jpeg as Uint8Array<ArrayBuffer>], { type: "image/jpeg" })));
            send({ type: "drawn", frame: frame.header.frame });
          }).catch(() => undefined);
        });
        if (canvas.current) resize.observe(canvas.current);
        schedule();
        await api.browser.browserGo({ pane: id, action: "navigate", url: shown });
      } catch (error) {
        if (alive) setFailure(errorMessage(error));
      }
    };
    void start();
    window.addEventListener("resize", schedule);
    document.addEventListener("visibilitychange", schedule);
    return () => {
      alive = false;
      open.current = false;
      picture.end();
      resize.disconnect();
      if (timer) clearTimeout(timer);
      window.removeEventListener("resize", schedule);
      document.removeEventListener("visibilitychange", schedule);
      const closed = api.browser.browserClose({ pane: id }).catch(() => undefined);
      closing.set(id, closed);
      void closed.then(() => {
        if (closing.get(id) === closed) closing.delete(id);
      });
    };
    // The view restarts only on a new generation, not on every address the page shows.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id, generation, shown === ""]);

  useEffect(
    () =>
      listenEffect<BrowserEvent>("browser-event", (e) => {
        if (e.pane !== id) return;
        switch (e.kind) {
          case "url":
            if (e.url) show(e.url);
            break;
          case "title":
            titleRef.current = e.title ?? "";
            retitle(shownRef.current);
            break;
          case "loading":
            setLoading(e.loading === true);
            if (e.loading === false && e.url && e.url !== "about:blank") show(e.url);
            break;
          case "history":
            setHistory({ back: e.back === true, forward: e.forward === true });
            break;
          case "open":
            // A pop-up stays in the profile of the page that opened it.
            if (e.url) openBrowser(e.url, agentsProfile ? "agents" : null);
            break;
          case "blocked":
            notify("info", `A page tried to open ${e.url ?? ""} by itself. ZUVOFORGE blocked that popup.`);
            break;
          case "dialog":
            setDialog({ type: e.type ?? "alert", message: e.message ?? "", prompt: e.defaultPrompt ?? "" });
            break;
          case "dialog-closed":
            setDialog(null);
            break;
          case "auth":
            setAuth({ url: e.url ?? "", origin: e.origin ?? "", realm: e.realm ?? "", proxy: e.proxy === true });
            break;
          case "auth-closed":
            setAuth(null);
            break;
          case "key":
            pressHandedKey(e);
            break;
          case "focus":
            if (e.focused) noteBrowserPaneActive(id);
            break;
          case "copy":
            if (e.text) void navigator.clipboard?.writeText(e.text).catch(() => undefined);
            break;
          case "gone":
            open.current = false;
            setLoading(false);
            ends.current += 1;
            if (ends.current > RESTART_LIMIT) setFailure("The browser keeps closing");
            else setGeneration((g) => g + 1);
            break;
        }
      }),
    [id, show, retitle, agentsProfile],
  );

  // One send at a time per pane, from its buttons, its problems list or the palette.
  const sendingRef = useRef(false);
  const sendWith = useCallback(async (action: (ops: BrowserPaneOps, at: Point) => Promise<boolean>, at: Point) => {
    const ops = opsRef.current;
    if (sendingRef.current || !ops) return false;
    sendingRef.current = true;
    setSending(true);
    try {
      return await action(ops, at);
    } finally {
      sendingRef.current = false;
      setSending(false);
    }
  }, []);
  const opsRef = useRef<BrowserPaneOps | null>(null);
  useEffect(() => {
    const ops: BrowserPaneOps = {
      paneId: id,
      url: () => shownRef.current,
      reloadPage: () => api.browser.browserGo({ pane: id, action: "reload", url: null }).then(() => undefined),
      navigate: (action) => go(action),
      open: (address) => {
        const url = parseBrowserAddress(address);
        if (url) openAddressRef.current(url);
        return url !== null;
      },
      autoReload: () => autoReloadRef.current,
      note: (text: string) => void notify("info", text),
      visible: () => {
        const el = canvas.current;
        if (!el || !el.isConnected || document.hidden) return false;
        const rect = el.getBoundingClientRect();
        return rect.width >= 1 && rect.height >= 1;
      },
      sendErrors: (at) => sendWith(sendPageErrors, at),
      sendScreenshot: (at) => sendWith(sendPageScreenshot, at),
    };
    opsRef.current = ops;
    const unregister = registerBrowserPaneOps(ops);
    const panel = dockApi()?.getPanel(id);
    if (panel?.api.isActive) noteBrowserPaneActive(id);
    const off = panel?.api.onDidActiveChange((e) => {
      if (e.isActive) noteBrowserPaneActive(id);
    });
    return () => {
      off?.dispose();
      unregister();
      opsRef.current = null;
    };
  }, [id, sendWith]);

  const toggleAutoReload = () => {
    const next = !autoReload;
    setAutoReload(next);
    dockApi()?.getPanel(id)?.api.updateParameters({ autoReload: next });
    if (!next) dropReloadWatch(id);
  };

  const clickPoint = (e: React.MouseEvent) => (e.detail > 0 ? { x: e.clientX, y: e.clientY } : null);

  const go = (action: string, url?: string) =>
    void api.browser.browserGo({ pane: id, action, url: url ?? null }).catch((error: unknown) => notify("error", errorMessage(error)));

  const openOutside = () =>
    void api.workspace.shellOpenExternal({ url: shown }).catch((error: unknown) => notify("error", `The page did not open in your browser: ${errorMessage(error)}`));

  const enter = () => {
    const url = parseBrowserAddress(typed);
    if (!url) {
      notify("warning", "Enter a web address, a host like localhost:5173, a port, or words to search for.");
      return;
    }
    openAddress(url);
    canvas.current?.focus();
  };

  // Shows `url` in this pane: a pane without a page (or with a failed one) starts over on it.
  const openAddress = (url: string) => {
    if (!shown || failure) {
      ends.current = failure ? 0 : ends.current;
      setFailure(null);
      setShown(url);
      setGeneration((g) => g + 1);
    } else {
      go("navigate", url);
    }
  };
  const openAddressRef = useRef(openAddress);
  openAddressRef.current = openAddress;

  const point = (e: React.MouseEvent | React.WheelEvent) => {
    const rect = canvas.current!.getBoundingClientRect();
    return { x: e.clientX - rect.left, y: e.clientY - rect.top, modifiers: modifierBits(e) };
  };

  const onKey = (e: React.KeyboardEvent, action: "down" | "up") => {
    if (action === "down" && ((e.altKey && (e.key === "ArrowLeft" || e.key === "ArrowRight")) || e.key === "F5")) {
      e.preventDefault();
      go(e.key === "F5" ? "reload" : e.key === "ArrowLeft" ? "back" : "forward");
      return;
    }
    if (e.nativeEvent.isComposing || e.key === "Process" || e.key === "Dead") return;
    e.preventDefault();
    if (action === "down" && e.ctrlKey && !e.altKey && e.key.toLowerCase() === "c") send({ type: "copy" });
    if (action === "down" && e.ctrlKey && !e.altKey && e.key.toLowerCase() === "v") {
      void navigator.clipboard?.readText().then((text) => send({ type: "paste", text })).catch(() => undefined);
      return;
    }
    const text = e.key.length === 1 && !e.ctrlKey && !e.metaKey ? e.key : e.key === "Enter" ? "\r" : "";
    send({ type: "key", action, key: e.key, code: e.code, text, keyCode: e.keyCode, modifiers: modifierBits(e), repeat: e.repeat, location: e.location });
  };

  // The page's PNG saved where agents read pictures; the path is shown and copied.
  const saveShot = async () => {
    setSaving(true);
    try {
      const data = (await api.browser.browserScreenshot({ pane: id })) as string;
      const path = (await api.browser.previewSaveShot({ data })) as string;
      void navigator.clipboard?.writeText(path).catch(() => undefined);
      notify("success", `Screenshot saved: ${path}`);
    } catch (error) {
      notify("error", `The screenshot could not be saved: ${errorMessage(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const counts = reportCounts(report);
  const errors = counts.errors + counts.network + report.omitted;
  const summary = reportSummary(report);
  const buttons = sendButtons({ address: shown, total: reportTotal(report), sending });
  const width = PRESETS[preset].width;
  return (
    <div className="zv-browser" data-pane={id}>
      <div className="zv-browser-bar">
        <button type="button" className="zv-btn zv-browser-history" title="Back" disabled={!history.back} onClick={() => go("back")}>←</button>
        <button type="button" className="zv-btn zv-browser-history" title="Forward" disabled={!history.forward} onClick={() => go("forward")}>→</button>
        {loading ? (
          <button type="button" className="zv-btn" title="Stop loading" onClick={() => go("stop")}>✕</button>
        ) : (
          <button type="button" className="zv-btn" title={shown ? `Reload ${shown}` : "Reload"} onClick={() => go("reload")}>↻</button>
        )}
        <input
          ref={address}
          className="zv-input zv-browser-address"
          aria-label="Address"
          autoFocus={initial === ""}
          placeholder="A web address, localhost:5173, a port, or words to search for"
          value={typed}
          spellCheck={false}
          onChange={(e) => setTyped(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") enter();
            if (e.key === "Escape") setTyped(shown);
          }}
        />
        <button
          type="button"
          className={`zv-btn zv-browser-problems-button${errors ? " zv-has-errors" : ""}${counts.warnings ? " zv-has-warnings" : ""}`}
          data-testid="browser-problems"
          aria-label={`Page problems: ${summary}. Show the list`}
          title={`${summary} — show the list`}
          disabled={!shown}
          aria-expanded={problemsOpen}
          onClick={() => setProblemsOpen((o) => !o)}
        >
          <span className="zv-browser-count-errors">✕ {errors}</span> <span className="zv-browser-count-warnings">⚠ {counts.warnings}</span>
        </button>
        <IconButton label="Send errors to agent" Icon={Send} {...buttons.errors} onClick={(e) => void opsRef.current?.sendErrors(clickPoint(e))} />
        <IconButton label="Send screenshot to agent" Icon={ImageUp} {...buttons.screenshot} onClick={(e) => void opsRef.current?.sendScreenshot(clickPoint(e))} />
        <IconButton
          label="Reload after the agent's fix"
          Icon={RefreshCcwDot}
          pressed={autoReload}
          title={autoReload ? "Reload after the agent's fix: on. When the agent you send the errors to ends its turn with files changed, this page reloads." : "Reload after the agent's fix: off"}
          onClick={toggleAutoReload}
        />
        <IconButton label="Save screenshot" Icon={Camera} title="Save a screenshot of the page for agents to read" disabled={!shown || saving} onClick={() => void saveShot()} />
        <select className="zv-input zv-browser-size" aria-label="Size" value={preset} onChange={(e) => setPreset(Number(e.target.value))}>
          {PRESETS.map((p, i) => (
            <option key={p.label} value={i}>{p.label}</option>
          ))}
        </select>
        <IconButton
          label="Open in system browser"
          Icon={ExternalLink}
          title={shown ? `Open ${shown} in your own browser` : "Open in system browser"}
          className="zv-browser-outside"
          disabled={!shown}
          onClick={openOutside}
        />
      </div>
      <AgentStrip pane={id} agent={paneAgent(params)} />
      <div ref={area} className="zv-browser-area">
        {failure ? (
          <div className="zv-browser-note" role="alert">{browserFailureText(failure)}</div>
        ) : !shown ? (
          <div className="zv-browser-note">
            Type a web address, a port (e.g. <code>5173</code>) or words to search for, and press Enter.
          </div>
        ) : (
          <canvas
            ref={canvas}
            data-browser-page={id}
            className="zv-browser-canvas"
            style={width ? { width: Math.min(width, area.current?.clientWidth ?? width) } : undefined}
            tabIndex={0}
            onMouseDown={(e) => {
              canvas.current?.focus();
              send({ type: "mouse", action: "down", ...point(e), button: buttonName(e.button), buttons: e.buttons, clickCount: e.detail || 1 });
            }}
            onMouseUp={(e) => send({ type: "mouse", action: "up", ...point(e), button: buttonName(e.button), buttons: e.buttons, clickCount: e.detail || 1 })}
            onMouseMove={(e) => send({ type: "mouse", action: "move", ...point(e), button: "none", buttons: e.buttons })}
            onWheel={(e) => send({ type: "wheel", ...point(e), deltaX: e.deltaX, deltaY: e.deltaY })}
            onContextMenu={(e) => e.preventDefault()}
            onFocus={() => void api.browser.browserFocus({ pane: id }).catch(() => undefined)}
            onBlur={(e) => {
              // Straight into another pane's page: that pane's focus moves the keyboard.
              if (e.relatedTarget instanceof Element && e.relatedTarget.closest("[data-browser-page]")) return;
              void api.browser.browserFocus({ pane: null }).catch(() => undefined);
            }}
            onKeyDown={(e) => onKey(e, "down")}
            onKeyUp={(e) => onKey(e, "up")}
            onCompositionUpdate={(e) => send({ type: "compose", text: e.data })}
            onCompositionEnd={(e) => send({ type: "commit", text: e.data })}
            onPaste={(e) => send({ type: "paste", text: e.clipboardData.getData("text/plain") })}
          />
        )}
        {problemsOpen && <ProblemsList report={report} sending={sending} onSend={(at) => void opsRef.current?.sendErrors(at)} onClear={() => clearPageReport(id)} />}
        {auth && (
          <AuthPrompt
            ask={auth}
            answer={(credentials) => {
              send(credentials ? { type: "auth", ...credentials } : { type: "auth", cancel: true });
              setAuth(null);
              canvas.current?.focus();
            }}
          />
        )}
        {dialog && (
          <div className="zv-browser-dialog" role="dialog" aria-label="Page dialog">
            <p>{dialog.message}</p>
            {dialog.type === "prompt" && (
              <input className="zv-input" defaultValue={dialog.prompt} autoFocus onChange={(e) => setDialog({ ...dialog, prompt: e.target.value })} />
            )}
            <div>
              <button type="button" className="zv-btn" autoFocus={dialog.type !== "prompt"} onClick={() => send({ type: "dialog", accept: true, text: dialog.prompt })}>OK</button>
              {dialog.type !== "alert" && (
                <button type="button" className="zv-btn" onClick={() => send({ type: "dialog", accept: false })}>Cancel</button>
              )}
            </div>
          </div>
        )}
      </div>
    </div>
  );
}

interface IconButtonProps {
  label: string;
  title: string;
  Icon: LucideIcon;
  disabled?: boolean;
  pressed?: boolean;
  className?: string;
  onClick: (e: React.MouseEvent) => void;
}

function IconButton({ label, title, Icon, disabled, pressed, className, onClick }: IconButtonProps) {
  return (
    <button type="button" className={`zv-btn zv-browser-icon${className ? ` ${className}` : ""}`} aria-label={label} aria-pressed={pressed} title={title} disabled={disabled} onClick={onClick}>
      <Icon size={14} aria-hidden="true" />
    </button>
  );
}

/** Opens a new Browser pane with `address` (none: an empty pane), titled with its host. */
export function openBrowser(address = "", profile: "agents" | null = null): void {
  const params = profile ? { url: address, profile } : { url: address };
  void import("../../dock/dock").then(({ openPane }) => openPane("browser", params, browserPaneTitle("", address)));
}
