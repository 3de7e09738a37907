// Keys that reach the page after a later click. The window hands keys and pointer presses to the
// page through separate queues, so on a busy page a click can be handled before keys typed ahead of
// it. Such a key (its time stamp lies before the press) belongs to the field that had the focus
// before the press, and is typed there rather than into whatever the click focused. A form that
// reads its fields on a click first waits for `keysSettled`, so it reads what was typed up to the click.

type Field = HTMLInputElement | HTMLTextAreaElement;

/** How long after a press, and after each late key, keys typed before the press may still come: a
 *  busy window hands the page one key at a time, a few hundred milliseconds apart under load. */
export const SETTLE_MS = 400;
/** A key that comes later than this after the press is taken where it lands, whatever its time stamp says. */
export const LATE_KEY_MS = 2000;

const TEXT_INPUTS = new Set(["text", "search", "url", "tel", "email", "password", ""]);

interface Press {
  /** The press's event time stamp, compared only with keys' time stamps. */
  at: number;
  /** When the page took the press, on its own clock: settling counts from here. */
  takenAt: number;
  field: Field | null;
  /** The field's value with the text being composed in it at the press; null when none was. */
  composed: string | null;
}

let press: Press | null = null;
let lastLateKey = 0;
let composing: Field | null = null;

function typingField(element: Element | null): Field | null {
  if (element instanceof HTMLTextAreaElement) return element.readOnly || element.disabled ? null : element;
  if (element instanceof HTMLInputElement && TEXT_INPUTS.has(element.type)) return element.readOnly || element.disabled ? null : element;
  return null;
}

/** Sets a field's value as typing does, so the view that owns it hears an input event. */
function setValue(field: Field, value: string, caret: number): void {
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(field, value);
  try {
    field.setSelectionRange(caret, caret);
  } catch {
    // Some input types have no selection; the value is what counts.
  }
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

/** The edit a late key makes to `field`, or null for keys this does not type (chords, arrows). */
export function lateEdit(field: Field, key: KeyboardEvent): { value: string; caret: number } | null {
  if (key.ctrlKey || key.metaKey || key.altKey || key.isComposing) return null;
  const text = field.value;
  const start = field.selectionStart ?? text.length;
  const end = field.selectionEnd ?? start;
  let insert: string;
  if ([...key.key].length === 1) insert = key.key;
  else if (key.key === "Enter" && field instanceof HTMLTextAreaElement) insert = "\n";
  else if (key.key === "Backspace") {
    if (start !== end) return { value: text.slice(0, start) + text.slice(end), caret: start };
    if (start === 0) return { value: text, caret: 0 };
    const before = [...text.slice(0, start)];
    before.pop();
    const head = before.join("");
    return { value: head + text.slice(end), caret: head.length };
  } else return null;
  if (field.maxLength >= 0 && text.length - (end - start) + insert.length > field.maxLength) return { value: text, caret: start };
  return { value: text.slice(0, start) + insert + text.slice(end), caret: start + insert.length };
}

function onPress(event: PointerEvent): void {
  const field = typingField(document.activeElement);
  // The mouse event that follows a pointer event of the same press changes nothing.
  if (press && event.timeStamp === press.at) return;
  press = { at: event.timeStamp, takenAt: performance.now(), field, composed: field !== null && field === composing ? field.value : null };
}

function onCompositionStart(event: CompositionEvent): void {
  composing = typingField(event.target as Element | null);
}

/** A composition that the press ended without committing its text keeps that text. */
function onCompositionEnd(event: CompositionEvent): void {
  const field = composing;
  composing = null;
  if (!press || !field || press.field !== field || press.composed === null || event.target !== field) return;
  const composed = press.composed;
  press.composed = null;
  if (field.value !== composed) setValue(field, composed, composed.length);
}

function onKey(event: KeyboardEvent): void {
  if (!press || event.timeStamp >= press.at || performance.now() - press.takenAt > LATE_KEY_MS) return;
  const field = press.field;
  if (!field || !field.isConnected || document.activeElement === field) return;
  const edit = lateEdit(field, event);
  if (!edit) return;
  event.preventDefault();
  event.stopPropagation();
  lastLateKey = performance.now();
  if (edit.value !== field.value) setValue(field, edit.value, edit.caret);
}

let installed = false;

/** Listens for presses and late keys on the page, once. */
export function installLateKeys(): void {
  if (installed) return;
  installed = true;
  window.addEventListener("pointerdown", onPress, true);
  window.addEventListener("mousedown", onPress as unknown as EventListener, true);
  window.addEventListener("keydown", onKey, true);
  window.addEventListener("compositionstart", onCompositionStart, true);
  window.addEventListener("compositionend", onCompositionEnd, true);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Resolves once keys typed before the last press have had time to arrive: `SETTLE_MS` after the
 * press, and as long again after each late key. A field still being composed keeps its text in its
 * value, so reading the field's value after this gives everything typed.
 */
export async function keysSettled(): Promise<void> {
  for (;;) {
    const since = performance.now() - Math.max(lastLateKey, press?.takenAt ?? 0);
    if (since >= SETTLE_MS) return;
    await sleep(SETTLE_MS - since);
  }
}

/** For tests: forgets the last press. */
export function resetLateKeys(): void {
  press = null;
  lastLateKey = 0;
  composing = null;
}
