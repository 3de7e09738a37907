import { isContextMenuOpen } from "../ui/contextMenu";
import { notify } from "../ui/notify";
import { uiStore } from "../ui/useUi";
import { commands, keyTargetOf, type ModalState } from "./registry";
import { settingsPage } from "../settingsEditor/settingsPageStore";
import { quickInputStore } from "../palette/quickInputStore";
import { WheelZoom, zoomIn, zoomOut } from "../workbench/zoom";

// The window's one key listener (capture phase) and the Ctrl+wheel zoom.

export function modalState(): ModalState {
  const s = uiStore.get();
  if (s.dialog || s.launcher || s.teammateEditor || document.querySelector('[aria-modal="true"]')) return "modal";
  if (s.palette || quickInputStore.get().session !== null) return "palette";
  return "none";
}

const CLOSE_PANE_IDS = new Set(["workbench.action.closeActiveEditor", "zuvo.pane.close"]);

function closesSettings(e: KeyboardEvent): boolean {
  if (!settingsPage.get().open || modalState() !== "none" || isContextMenuOpen()) return false;
  const target = keyTargetOf(e.target);
  if (target.inRecorder) return false;
  if (e.code === "Escape" && !e.ctrlKey && !e.altKey && !e.shiftKey) return true;
  const decision = commands.resolveKey(e, "none", target);
  return decision !== null && CLOSE_PANE_IDS.has(decision.id);
}

function onKeyDown(e: KeyboardEvent): void {
  if (closesSettings(e)) {
    e.preventDefault();
    e.stopPropagation();
    settingsPage.update({ open: false });
    return;
  }
  const decision = commands.resolveKey(e, modalState(), keyTargetOf(e.target));
  if (!decision) {
    const zoomKey = e.ctrlKey && !e.altKey && !e.metaKey && !e.defaultPrevented;
    if (zoomKey && (e.key === "+" || e.key === "=")) {
      e.preventDefault();
      e.stopPropagation();
      void zoomIn();
    } else if (zoomKey && e.key === "-") {
      e.preventDefault();
      e.stopPropagation();
      void zoomOut();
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

export function installKeyHandler(): () => void {
  const wheel = new WheelZoom();
  const onWheel = (e: WheelEvent) => {
    if (!e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    const way = wheel.add(e.deltaY, e.deltaMode, performance.now());
    if (way === "in") void zoomIn();
    else if (way === "out") void zoomOut();
  };
  const onFocus = () => void readLayoutMap();
  void readLayoutMap();
  window.addEventListener("keydown", onKeyDown, true);
  window.addEventListener("wheel", onWheel, { passive: false });
  window.addEventListener("focus", onFocus);
  return () => {
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("wheel", onWheel);
    window.removeEventListener("focus", onFocus);
  };
}
