import type { Terminal } from "@xterm/xterm";
import { loadXterm } from "./loaders";
import { api } from "../ipc/api";
import { setting } from "../settings/useSettings";
import { openTerminalLink, terminalLinks } from "./terminalLinks";
import { webglContexts, type ContextBudget } from "./webglBudget";
import { terminalWidths } from "./sharedWidths";
import { scrollbarOncePerParse } from "./scrollbarSync";
import { terminalTheme } from "../theme/terminalTheme";
import { UNSEEN_CARET_ATTRIBUTE, watchCaretRest } from "../ui/caretRest";
import "./emulator.css";

// The terminal emulator of a session pane: options from the user settings, colours from the theme,
// the add-ons, and the renderer (WebGL unless the run or the user asks for the DOM one, or the
// page's WebGL contexts are all in use).

export type RendererKind = "webgl" | "dom";
type Xterm = Awaited<ReturnType<typeof loadXterm>>;

let forcedRenderer: Promise<RendererKind | null> | null = null;

/** The renderer the program's environment names for this run, if any. */
function runRenderer(): Promise<RendererKind | null> {
  forcedRenderer ??= api.workspace
    .appStartupInfo()
    .then((info) => (info.terminalRenderer === "dom" || info.terminalRenderer === "webgl" ? info.terminalRenderer : null))
    .catch(() => null);
  return forcedRenderer;
}

export async function wantedRenderer(): Promise<RendererKind> {
  return (await runRenderer()) ?? (setting<string>("terminal.gpuAcceleration") === "off" ? "dom" : "webgl");
}

export interface Emulator {
  term: Terminal;
  fit: InstanceType<Xterm["FitAddon"]>;
  search: InstanceType<Xterm["SearchAddon"]>;
  setRenderer(kind: RendererKind): void;
  /** The cursor is out of sight (under a cover): it holds still, as a blink there redraws for nothing. */
  hideCursor(hidden: boolean): void;
  dispose(): void;
}

interface RevealingScrollbar {
  setRevealOnScroll(reveal: boolean): void;
}

/**
 * The emulator's scrollbar fades in on every scrolled line and arms a timer to fade out again:
 * for streaming output that is two timers and a class change per line, the largest cost of many
 * busy panes. It shows on hover instead. The scrollbar is internal to the emulator, so a version
 * without it keeps the fade.
 */
export function quietScrollbar(term: Terminal): boolean {
  const scrollbar = (term as unknown as { _core?: { _viewport?: { _scrollableElement?: Partial<RevealingScrollbar> } } })._core?._viewport?._scrollableElement;
  if (typeof scrollbar?.setRevealOnScroll !== "function") return false;
  scrollbar.setRevealOnScroll(false);
  return true;
}

/**
 * The WebGL renderer of xterm.js 6.0 keeps its cursor blink state out of what it disposes, so a
 * closed pane's renderer would go on blinking every 600 ms for the page's life, holding its canvases,
 * texture atlas and terminal. The state is dropped before the addon goes; an addon without it has
 * nothing to drop.
 */
function dropWebglBlink(addon: object): void {
  const blink = (addon as { _renderer?: { _cursorBlinkStateManager?: { clear?: () => void } } })._renderer?._cursorBlinkStateManager;
  if (typeof blink?.clear === "function") blink.clear();
}

/** On an emulator's container: its DOM renderer's cursor holds still. */
export const STILL_CURSOR_CLASS = "zv-cursor-still";

export async function createEmulator(container: HTMLElement, options: { agentCursor?: boolean; contexts?: ContextBudget } = {}): Promise<Emulator> {
  const contexts = options.contexts ?? webglContexts;
  const x = await loadXterm();
  const links = terminalLinks(container);
  const term = new x.Terminal({
    fontFamily: setting<string>("terminal.fontFamily") || "monospace",
    fontSize: setting<number>("terminal.fontSize") || 13,
    cursorBlink: !options.agentCursor,
    cursorStyle: options.agentCursor ? "bar" : "block",
    cursorInactiveStyle: options.agentCursor ? "none" : "outline",
    scrollback: 10000,
    theme: terminalTheme(),
    allowProposedApi: true,
    rescaleOverlappingGlyphs: true,
    linkHandler: links.linkHandler,
  });
  const fit = new x.FitAddon();
  const search = new x.SearchAddon();
  term.loadAddon(fit);
  term.loadAddon(search);
  term.loadAddon(new x.Unicode11Addon());
  term.unicode.activeVersion = "11";
  term.loadAddon(new x.WebLinksAddon(openTerminalLink, links.webLinks));
  term.open(container);
  // Its input field is hidden: the emulator draws the cursor.
  term.textarea?.setAttribute(UNSEEN_CARET_ATTRIBUTE, "");
  // A blinking cursor redraws its pane twice a second: it holds still while the page's carets rest,
  // and while it is out of sight. The DOM renderer blinks by a CSS animation, which a class on the
  // container stops: a changed option makes that renderer write its style sheets again, and WebKit
  // then restyles, lays out and repaints the whole page, at each rest and at the key that ends it.
  // The WebGL renderer blinks on a timer of its own, which only the option stops.
  let webgl: InstanceType<Xterm["WebglAddon"]> | null = null;
  let disposed = false;
  let resting = false;
  let hidden = false;
  const holdBlink = () => {
    if (disposed) return;
    const still = resting || hidden;
    container.classList.toggle(STILL_CURSOR_CLASS, still);
    const blink = !options.agentCursor && !(still && webgl !== null);
    if (term.options.cursorBlink !== blink) term.options.cursorBlink = blink;
  };
  const stopRest = options.agentCursor ? () => undefined : watchCaretRest((now) => {
    resting = now;
    holdBlink();
  });
  quietScrollbar(term);
  scrollbarOncePerParse(term);
  terminalWidths.share(term);

  const useDom = () => {
    if (webgl) {
      const addon = webgl;
      webgl = null;
      contexts.give();
      try {
        dropWebglBlink(addon);
        addon.dispose();
      } catch {
        // A lost context may fail to tidy up; the DOM renderer takes over all the same.
      }
      // The DOM renderer that takes over is a new one, with a cache of its own, and its own blink.
      if (!disposed) {
        terminalWidths.share(term);
        holdBlink();
      }
    }
    if (!disposed) container.dataset.renderer = "dom";
  };
  const setRenderer = (kind: RendererKind) => {
    if (disposed) return;
    if (kind === "dom") return useDom();
    if (webgl) return;
    if (!contexts.take()) return useDom();
    let addon: InstanceType<Xterm["WebglAddon"]> | null = null;
    try {
      addon = new x.WebglAddon();
      addon.onContextLoss(() => useDom());
      term.loadAddon(addon);
      webgl = addon;
      container.dataset.renderer = "webgl";
      holdBlink();
    } catch {
      // No context could be made: the budget's place goes back and the DOM renderer draws.
      contexts.give();
      try {
        addon?.dispose();
      } catch {
        // Nothing was made to release.
      }
      useDom();
    }
  };
  setRenderer(await wantedRenderer());
  return {
    term,
    fit,
    search,
    setRenderer,
    hideCursor: (now) => {
      hidden = now;
      holdBlink();
    },
    dispose: () => {
      stopRest();
      disposed = true;
      useDom();
      term.dispose();
    },
  };
}
