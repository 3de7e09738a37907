import type * as Monaco from "monaco-editor";
import { settingsStore } from "../settings/useSettings";

// The code editor's options from the user's settings, shared by editor and compare panes.

export function editorOptionsFromSettings(): Monaco.editor.IEditorOptions & Monaco.editor.IGlobalEditorOptions {
  const s = settingsStore.get().effective;
  return {
    fontSize: s["editor.fontSize"] as number,
    fontFamily: s["editor.fontFamily"] as string,
    tabSize: s["editor.tabSize"] as number,
    insertSpaces: s["editor.insertSpaces"] as boolean,
    wordWrap: s["editor.wordWrap"] as "off" | "on" | "bounded",
    minimap: { enabled: s["editor.minimap"] as boolean },
    lineNumbers: s["editor.lineNumbers"] as "on" | "off" | "relative",
    renderWhitespace: s["editor.renderWhitespace"] as "none" | "selection" | "all",
    cursorBlinking: s["editor.cursorBlinking"] as "blink" | "smooth" | "solid",
    fontLigatures: true,
    cursorSmoothCaretAnimation: "on",
    smoothScrolling: true,
    detectIndentation: true,
    automaticLayout: true,
    scrollBeyondLastLine: false,
    bracketPairColorization: { enabled: true },
    guides: { bracketPairs: "active", indentation: true },
    stickyScroll: { enabled: true },
    padding: { top: 6 },
    mouseWheelZoom: false,
    multiCursorModifier: "alt",
    renderLineHighlight: "line",
    fixedOverflowWidgets: true,
    glyphMargin: true,
  };
}

// A file this large opens with the features off that walk the whole text again and again (sticky
// lines, bracket pair colours and guides, highlighting every match of the word or selection) or
// copy all of it to a worker (links, colour swatches); the editor stays quick to open and to type in.
const LARGE_TEXT_LINES = 50_000;
const LARGE_TEXT_CHARS = 5 * 1024 * 1024;

export function isLargeText(size: { lines: number; chars: number }): boolean {
  return size.lines >= LARGE_TEXT_LINES || size.chars >= LARGE_TEXT_CHARS;
}

/** The settings' options, lightened for a large file. */
export function editorOptionsFor(size: { lines: number; chars: number } | null): Monaco.editor.IEditorOptions & Monaco.editor.IGlobalEditorOptions {
  const options = editorOptionsFromSettings();
  if (!size || !isLargeText(size)) return options;
  return {
    ...options,
    stickyScroll: { enabled: false },
    bracketPairColorization: { enabled: false },
    guides: { ...options.guides, bracketPairs: false },
    occurrencesHighlight: "off",
    selectionHighlight: false,
    links: false,
    colorDecorators: false,
  };
}
