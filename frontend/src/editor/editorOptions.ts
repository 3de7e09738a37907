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
