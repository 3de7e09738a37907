import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { resolveDialog } from "./dialogs";
import { useUi, type Dialog } from "./useUi";

function focusables(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>("button, input, textarea, select, [tabindex]:not([tabindex='-1'])")].filter(
    (el) => !el.hasAttribute("disabled") && el.offsetParent !== null,
  );
}

/** Keeps Tab and Shift+Tab cycling among the dialog's own controls. */
export function trapTab(e: KeyboardEvent<HTMLDivElement>): void {
  if (e.key !== "Tab") return;
  const items = focusables(e.currentTarget);
  if (items.length === 0) return;
  const index = items.indexOf(document.activeElement as HTMLElement);
  const next = e.shiftKey ? (index <= 0 ? items.length - 1 : index - 1) : (index + 1) % items.length;
  e.preventDefault();
  items[next].focus();
}

function ConfirmBody({ dialog }: { dialog: Extract<Dialog, { kind: "confirm" }> }) {
  return (
    <>
      <div className="zv-dialog-message zv-selectable">{dialog.message}</div>
      <div className="zv-dialog-buttons">
        {dialog.buttons.map((b) => {
          const cls = b.primary ? (b.danger ? "zv-btn zv-btn-danger" : "zv-btn zv-btn-primary") : b.danger ? "zv-btn zv-btn-danger-text" : "zv-btn";
          return (
            <button key={b.value} type="button" className={cls} data-primary={b.primary ? "" : undefined} onClick={() => resolveDialog(b.value)}>
              {b.label}
            </button>
          );
        })}
      </div>
    </>
  );
}

function PromptBody({ dialog }: { dialog: Extract<Dialog, { kind: "prompt" }> }) {
  const [text, setText] = useState(dialog.value);
  const error = dialog.validate?.(text) || null;
  const showError = error !== null && text !== dialog.value;
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  return (
    <>
      {dialog.message && <div className="zv-dialog-message zv-selectable">{dialog.message}</div>}
      <input
        ref={input}
        className={showError ? "zv-input zv-invalid" : "zv-input"}
        type={dialog.password ? "password" : "text"}
        value={text}
        placeholder={dialog.placeholder}
        aria-invalid={showError}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== "Enter") return;
          // The answer may move the focus (into an editor, say): the Enter must not type there.
          e.preventDefault();
          if (error === null) resolveDialog(text);
        }}
      />
      {showError && <div className="zv-dialog-error">{error}</div>}
      <div className="zv-dialog-buttons">
        <button type="button" className="zv-btn" onClick={() => resolveDialog(null)}>
          Cancel
        </button>
        <button type="button" className="zv-btn zv-btn-primary" disabled={error !== null} onClick={() => resolveDialog(text)}>
          OK
        </button>
      </div>
    </>
  );
}

export function DialogHost() {
  const dialog = useUi((s) => s.dialog);
  const box = useRef<HTMLDivElement>(null);
  const returnFocus = useRef<HTMLElement | null>(null);

  useLayoutEffect(() => {
    if (!dialog) return;
    returnFocus.current ??= document.activeElement as HTMLElement | null;
    if (dialog.kind === "confirm") box.current?.querySelector<HTMLElement>("[data-primary]")?.focus();
    return () => {
      const back = returnFocus.current;
      returnFocus.current = null;
      queueMicrotask(() => {
        const nothingFocused = !document.activeElement || document.activeElement === document.body;
        if (back && back.isConnected && nothingFocused) back.focus();
      });
    };
  }, [dialog]);

  if (!dialog) return null;
  return (
    <div className="zv-dialog-layer" onMouseDown={(e) => e.target === e.currentTarget && resolveDialog(null)}>
      <div
        ref={box}
        className="zv-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={dialog.title}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.stopPropagation();
            resolveDialog(null);
          } else trapTab(e);
        }}
      >
        <div className="zv-dialog-title">{dialog.title}</div>
        {dialog.kind === "confirm" ? <ConfirmBody dialog={dialog} /> : <PromptBody key={dialog.title} dialog={dialog} />}
      </div>
    </div>
  );
}
