// Dictated text typed where the keyboard is; what cannot be typed goes to the clipboard with the
// reason, so nothing said is lost.
import type * as Monaco from "monaco-editor";
import { focusedEditor } from "../documents/editorRegistry";
import { api } from "../ipc/api";
import { afterPaneInput } from "../panes/browser/inputQueue";
import { pasteTargetHolding } from "../panes/pasteTargets";
import { notify } from "../ui/notify";
import { withSmartSpace } from "./smartSpacing";

const TEXT_INPUT_TYPES = new Set(["text", "search", "url", "email", "tel", ""]);
const SHOWN_CHARS = 80;

function takesText(element: Element): element is HTMLInputElement | HTMLTextAreaElement {
  if (element instanceof HTMLTextAreaElement) return !element.disabled && !element.readOnly;
  if (element instanceof HTMLInputElement) {
    return TEXT_INPUT_TYPES.has(element.getAttribute("type")?.toLowerCase() ?? "") && !element.disabled && !element.readOnly;
  }
  return false;
}

// The browser's own insertion keeps the undo history; an input that refuses it gets the value set.
export function insertIntoField(field: HTMLInputElement | HTMLTextAreaElement, text: string): void {
  const start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? start;
  const spaced = withSmartSpace(field.value.slice(0, start).split("\n").pop() ?? "", text);
  if (document.execCommand?.("insertText", false, spaced)) return;
  field.value = field.value.slice(0, start) + spaced + field.value.slice(end);
  field.selectionStart = field.selectionEnd = start + spaced.length;
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

// Empties a field as the user would, so its owner hears the change.
export function clearField(field: HTMLInputElement | HTMLTextAreaElement): void {
  field.focus();
  field.select();
  if (document.execCommand?.("delete")) return;
  field.value = "";
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

// The code editor whose own input element has the keyboard.
function editorWithFocus(focused: Element): Monaco.editor.IStandaloneCodeEditor | null {
  const editor = focusedEditor();
  return editor?.getDomNode()?.contains(focused) ? editor : null;
}

// At every selection, spaced against the text before it on its line, as one undoable step.
function insertIntoEditor(editor: Monaco.editor.IStandaloneCodeEditor, text: string): void {
  const model = editor.getModel();
  const selections = editor.getSelections();
  if (!model || !selections) return;
  const edits = selections.map((range) => {
    const before = model.getLineContent(range.startLineNumber).slice(0, range.startColumn - 1);
    return { range, text: withSmartSpace(before, text), forceMoveMarkers: true };
  });
  editor.pushUndoStop();
  editor.executeEdits("dictation", edits);
  editor.pushUndoStop();
}

async function copyWithReason(text: string, reason: string): Promise<"clipboard"> {
  const shown = Array.from(text).length > SHOWN_CHARS ? Array.from(text).slice(0, SHOWN_CHARS).join("") + "…" : text;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // The toast still shows what was said.
  }
  notify("info", `${reason}: copied what you said — “${shown}”`, 6000);
  return "clipboard";
}

/** The pane id of the Browser pane whose page has the keyboard. */
export function browserPaneWithKeyboard(): string | null {
  const focused = document.activeElement;
  return focused?.closest("[data-browser-page]")?.getAttribute("data-browser-page") || null;
}

export type InsertedWhere = "browser" | "terminal" | "editor" | "field" | "editable" | "clipboard";

export async function insertDictatedText(text: string): Promise<InsertedWhere> {
  const browserPane = browserPaneWithKeyboard();
  if (browserPane) {
    try {
      // Behind the pane's own input, so the click that focused the page's field comes first.
      await afterPaneInput(browserPane, () => api.browser.browserInsertText({ pane: browserPane, text }));
      return "browser";
    } catch {
      return copyWithReason(text, "The page did not take the text");
    }
  }
  const focused = document.activeElement;
  if (!focused || focused === document.body) return copyWithReason(text, "Nothing has the keyboard");
  if (focused instanceof HTMLIFrameElement) return copyWithReason(text, "An extension's view has the keyboard");
  const terminal = pasteTargetHolding(focused);
  if (terminal) {
    const blocked = terminal.blocked();
    if (blocked) return copyWithReason(text, blocked);
    terminal.paste(text);
    return "terminal";
  }
  const editor = editorWithFocus(focused);
  if (editor) {
    if (editor.getRawOptions().readOnly) return copyWithReason(text, "This editor is read-only");
    insertIntoEditor(editor, text);
    return "editor";
  }
  if (takesText(focused)) {
    insertIntoField(focused, text);
    return "field";
  }
  if (focused instanceof HTMLElement && focused.isContentEditable) {
    if (!document.execCommand?.("insertText", false, text)) focused.append(text);
    return "editable";
  }
  return copyWithReason(text, "Nothing that takes text has the keyboard");
}
