// Keys that reach the page after a later click. The window hands keys and pointer presses to the
// page through separate queues, so on a busy page a click can be handled before keys typed ahead of
// it. Such a key belongs to the field that had the focus before the press, and is typed there
// rather than into whatever the click focused. A form that
// reads its fields on a click first waits for `keysSettled`, so it reads what was typed up to the click.
//
// The program's window counts the keys it hands the page and notes how many went before each
// pointer press. At a press the page asks for that count: a key whose place in the count lies before
// the press is late, whatever its time stamp says, and a form waits for exactly those keys. Keys
// that come while the answer is out are held and typed once it is known. Without a window (the page
// in another browser) a key's time stamp decides, and a form waits a settle time.
import { api } from "../ipc/api";
import type { HandedKeys } from "../ipc/types";
import { fromUser } from "./userEvent";

type Field = HTMLInputElement | HTMLTextAreaElement;

/** How long after a press, and after each late key, keys typed before the press may still come: a
 *  busy window hands the page one key at a time, a few hundred milliseconds apart under load. */
export const SETTLE_MS = 400;
/** A key that comes later than this after the press is taken where it lands, whatever its time stamp
 *  says (a counted key still goes where the count says); a wait for counted keys ends then too, so a
 *  key that never comes cannot hold a form. */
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
  /** Whether the focus was in a frame, whose keys the page never sees. */
  inFrame: boolean;
  /** The keys the window handed before the press; undefined while it is asked, null without a count. */
  before?: number | null;
  /** The window's answer, once asked. */
  counted?: Promise<HandedKeys | null>;
  /** Keys that came while the answer was out, with their place in the count. */
  held: Array<{ key: KeyboardEvent; place: number }>;
}

let press: Press | null = null;
/** The keys from the window the page has taken since it loaded. */
let received = 0;
let keyWaiters: Array<() => void> = [];
/** False once the program answered that no window counts this page's keys. */
let windowCounts = true;
let lastLateKey = 0;
let composing: Field | null = null;

/** The text field or area the keyboard types into at `element`, or null (a button, a read-only field). */
export function typingField(element: Element | null): Field | null {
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
  const current: Press = {
    at: event.timeStamp,
    takenAt: performance.now(),
    field,
    composed: field !== null && field === composing ? field.value : null,
    inFrame: document.activeElement instanceof HTMLIFrameElement,
    held: [],
  };
  press = current;
  if (!windowCounts || !fromUser(event)) {
    current.before = null;
    return;
  }
  current.counted = windowKeys(LATE_KEY_MS).then((counts) => {
    placeCounted(current, counts);
    return counts;
  });
}

/** Takes the window's answer for `current` and types the keys held meanwhile where they belong. */
function placeCounted(current: Press, counts: HandedKeys | null): void {
  current.before = counts?.beforePress ?? null;
  if (counts) {
    // The page cannot have taken more keys than were handed: more means it counted keys the
    // window did not (typed while it loaded), and it counts from the window's figure on.
    if (received > counts.handed) received = counts.handed;
    // Keys typed into a frame never reach the page: none of its own are late.
    if (current.inFrame && current.before !== null) received = Math.max(received, current.before);
  }
  const held = current.held;
  current.held = [];
  for (const { key, place } of held) {
    const late = current.before !== null ? place <= current.before : key.timeStamp < current.at;
    const field = late ? current.field : typingField(document.activeElement);
    if (!field || !field.isConnected || !typeInto(field, key)) continue;
    if (late) lastLateKey = performance.now();
  }
}

/** Types `key` into `field` as the field would have; false for keys this does not type. */
function typeInto(field: Field, key: KeyboardEvent): boolean {
  const edit = lateEdit(field, key);
  if (!edit) return false;
  if (edit.value !== field.value) setValue(field, edit.value, edit.caret);
  return true;
}

/** Whether `key` is one `lateEdit` types in some field, which may be held and typed later. */
function typesText(key: KeyboardEvent): boolean {
  if (key.ctrlKey || key.metaKey || key.altKey || key.isComposing) return false;
  return [...key.key].length === 1 || key.key === "Backspace" || key.key === "Enter";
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
  let place = 0;
  if (fromUser(event)) {
    place = received += 1;
    const waiters = keyWaiters;
    keyWaiters = [];
    for (const wake of waiters) wake();
  }
  if (!press) return;
  if (press.before === undefined) {
    // Whether this key went before the press is known once the window answers.
    if (place === 0 || !typesText(event)) return;
    event.preventDefault();
    event.stopPropagation();
    press.held.push({ key: event, place });
    return;
  }
  // A counted key is late however long a busy page took to take it; a time stamp is trusted only so long.
  const late =
    press.before !== null
      ? place > 0 && place <= press.before
      : event.timeStamp < press.at && performance.now() - press.takenAt <= LATE_KEY_MS;
  if (!late) return;
  const field = press.field;
  if (!field || !field.isConnected || document.activeElement === field) return;
  if (!lateEdit(field, event)) return;
  event.preventDefault();
  event.stopPropagation();
  lastLateKey = performance.now();
  typeInto(field, event);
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
  // Keys typed while the page loaded reached no listener: the count starts from the window's.
  void windowKeys(LATE_KEY_MS).then((counts) => {
    if (counts) received = Math.max(received, counts.handed);
  });
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Resolves at the next key from the window, or after `ms`. */
function nextKey(ms: number): Promise<void> {
  return new Promise<void>((resolve) => {
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      keyWaiters = keyWaiters.filter((wake) => wake !== done);
      resolve();
    }
    keyWaiters.push(done);
  });
}

/** The window's counts, or null when no window counts, the call fails or it outlasts `ms`. */
async function windowKeys(ms: number): Promise<HandedKeys | null> {
  if (!windowCounts || ms <= 0) return null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), ms)));
  const asked = api.core.windowKeysBeforePress().then(
    (counts) => {
      if (counts === null) windowCounts = false;
      return counts;
    },
    () => null,
  );
  try {
    return await Promise.race([asked, late]);
  } finally {
    clearTimeout(timer);
  }
}

/** Waits until the page has taken `before` keys from the window, at most until `LATE_KEY_MS` after the press. */
async function countedKeys(current: Press, before: number): Promise<void> {
  for (;;) {
    if (received >= before) break;
    const left = LATE_KEY_MS - (performance.now() - current.takenAt);
    if (left <= 0) {
      // A key that never came: later presses count from here instead of each waiting for it.
      received = before;
      break;
    }
    await nextKey(left);
  }
  // A key types its text after its keydown listeners have run.
  await sleep(0);
}

/** Without counts: `SETTLE_MS` after the press, and as long again after each late key. */
async function settleTime(): Promise<void> {
  for (;;) {
    const since = performance.now() - Math.max(lastLateKey, press?.takenAt ?? 0);
    if (since >= SETTLE_MS) return;
    await sleep(SETTLE_MS - since);
  }
}

/**
 * Resolves once the keys typed before the last press have arrived: those the window counted, or
 * without a count, after a settle time. A field still being composed keeps its text in its value,
 * so reading the field's value after this gives everything typed.
 */
export async function keysSettled(): Promise<void> {
  const current = press;
  if (!current) return;
  if (current.counted) await current.counted;
  if (current.before !== null && current.before !== undefined) return countedKeys(current, current.before);
  return settleTime();
}

/** For tests: forgets the last press and the keys taken. */
export function resetLateKeys(): void {
  press = null;
  received = 0;
  keyWaiters = [];
  windowCounts = true;
  lastLateKey = 0;
  composing = null;
}
