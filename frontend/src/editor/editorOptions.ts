import type * as Monaco from "monaco-editor";
import { extensionLanguageId } from "../base/languageIds";
import { effectiveFor, settingsStore } from "../settings/useSettings";

// The code editor's options from the user's settings, shared by editor and compare panes.

/** The language a model's settings are scoped by: the id the settings files name it by ("[shellscript]"). */
export function settingsLanguageOf(model: Monaco.editor.ITextModel | null): string | null {
  return model ? extensionLanguageId(model.getLanguageId(), model.uri.path) : null;
}

/** The settings' options; with a language, its "[language]" overrides applied. */
export function editorOptionsFromSettings(language: string | null = null): Monaco.editor.IEditorOptions & Monaco.editor.IGlobalEditorOptions {
  const s = effectiveFor(language);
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

/** The settings' options for a document of `language`, lightened for a large file. */
export function editorOptionsFor(
  size: { lines: number; chars: number } | null,
  language: string | null = null,
): Monaco.editor.IEditorOptions & Monaco.editor.IGlobalEditorOptions {
  const options = editorOptionsFromSettings(language);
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

/**
 * Indentation is the model's, not the editor's: a language's own tab size or spaces setting goes onto
 * the model, in place of what the editor guessed from the text. Without one the guess stays.
 */
export function applyLanguageIndentation(model: Monaco.editor.ITextModel | null): void {
  const language = settingsLanguageOf(model);
  if (!model || !language) return;
  const { user, workspace } = settingsStore.get().languages;
  const scoped = (key: string) => key in (workspace[language] ?? {}) || key in (user[language] ?? {});
  const s = effectiveFor(language);
  const options: Monaco.editor.ITextModelUpdateOptions = {};
  if (scoped("editor.tabSize")) options.tabSize = s["editor.tabSize"] as number;
  if (scoped("editor.insertSpaces")) options.insertSpaces = s["editor.insertSpaces"] as boolean;
  if (Object.keys(options).length > 0) model.updateOptions(options);
}
