import { isContextMenuOpen } from "../ui/contextMenu";
import { notify } from "../ui/notify";
import { uiStore } from "../ui/useUi";
import { commands, inBrowserPage, keyTargetOf, type ModalState } from "./registry";
import { WheelZoom } from "./wheelZoom";

// The window's one key listener (capture phase) and the Ctrl+wheel zoom.

/** What the listener needs from the views above this layer; the shell hands it in on installing. */
export interface KeyHandlerHooks {
  /** An extension's quick input takes the keys as the palette does. */
  quickInputOpen(): boolean;
  /** The page over the pane area (settings), which Escape and the close-pane chords close first. */
  overlay: { isOpen(): boolean; close(): void };
  zoomIn(): unknown;
  zoomOut(): unknown;
}

export function modalState(hooks: KeyHandlerHooks): ModalState {
  const s = uiStore.get();
  if (s.dialog || s.launcher || s.teammateEditor || document.querySelector('[aria-modal="true"]')) return "modal";
  if (s.palette || hooks.quickInputOpen()) return "palette";
  return "none";
}

const CLOSE_PANE_IDS = new Set(["workbench.action.closeActiveEditor", "zuvo.pane.close"]);

function closesOverlay(e: KeyboardEvent, hooks: KeyHandlerHooks): boolean {
  if (!hooks.overlay.isOpen() || modalState(hooks) !== "none" || isContextMenuOpen()) return false;
  const target = keyTargetOf(e.target);
  if (target.inRecorder) return false;
  if (e.code === "Escape" && !e.ctrlKey && !e.altKey && !e.shiftKey) return true;
  const decision = commands.resolveKey(e, "none", target);
  return decision !== null && CLOSE_PANE_IDS.has(decision.id);
}

function onKeyDown(e: KeyboardEvent, hooks: KeyHandlerHooks): void {
  if (inBrowserPage(e.target)) return;
  if (closesOverlay(e, hooks)) {
    e.preventDefault();
    e.stopPropagation();
    hooks.overlay.close();
    return;
  }
  const decision = commands.resolveKey(e, modalState(hooks), keyTargetOf(e.target));
  if (!decision) {
    const zoomKey = e.ctrlKey && !e.altKey && !e.metaKey && !e.defaultPrevented;
    if (zoomKey && (e.key === "+" || e.key === "=")) {
      e.preventDefault();
      e.stopPropagation();
      void hooks.zoomIn();
    } else if (zoomKey && e.key === "-") {
      e.preventDefault();
      e.stopPropagation();
      void hooks.zoomOut();
    }
    return;
  }
  e.preventDefault();
  if (decision.action === "block") return;
  e.stopPropagation();
  commands.runById(decision.id).catch((error: unknown) => notify("error", error instanceof Error ? error.message : String(error)));
}

async function readLayoutMap(): Promise<void> {
  const keyboard = (navigator as unknown as { keyboard?: { getLayoutMap?: () => Promise<Map<string, string>> } }).keyboard;
  if (!keyboard?.getLayoutMap) return;
  try {
    commands.setLayoutMap(new Map(await keyboard.getLayoutMap()));
  } catch {
    // Without the layout map labels show the key names as they are.
  }
}

export function installKeyHandler(hooks: KeyHandlerHooks): () => void {
  const wheel = new WheelZoom();
  const onKey = (e: KeyboardEvent) => onKeyDown(e, hooks);
  const onWheel = (e: WheelEvent) => {
    if (!e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    const way = wheel.add(e.deltaY, e.deltaMode, performance.now());
    if (way === "in") void hooks.zoomIn();
    else if (way === "out") void hooks.zoomOut();
  };
  const onFocus = () => void readLayoutMap();
  void readLayoutMap();
  window.addEventListener("keydown", onKey, true);
  window.addEventListener("wheel", onWheel, { passive: false });
  window.addEventListener("focus", onFocus);
  return () => {
    window.removeEventListener("keydown", onKey, true);
    window.removeEventListener("wheel", onWheel);
    window.removeEventListener("focus", onFocus);
  };
}
