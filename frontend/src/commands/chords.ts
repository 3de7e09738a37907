// Chord texts: lower case, "+" between parts, modifiers in the order ctrl, shift, alt, meta, then
// exactly one key. The same text is stored in the user's key-binding overrides.

export const MODIFIERS = ["ctrl", "shift", "alt", "meta"] as const;
type Modifier = (typeof MODIFIERS)[number];

const ALIASES: Record<string, string> = { control: "ctrl", cmd: "meta", option: "alt" };

const NAMED_KEYS = [
  "space", "enter", "escape", "tab", "backspace", "delete", "insert", "home", "end", "pageup", "pagedown",
  "up", "down", "left", "right", "numpad_add", "numpad_subtract", "numpad0",
];
const CHARACTER_KEYS = ["`", "\\", "[", "]", ",", ".", "/", ";", "'", "-", "="];

const KEY_NAMES: ReadonlySet<string> = new Set([
  ..."abcdefghijklmnopqrstuvwxyz0123456789".split(""),
  ...Array.from({ length: 24 }, (_, i) => `f${i + 1}`),
  ...CHARACTER_KEYS,
  ...NAMED_KEYS,
]);

/** The normal form of a chord text, or null when it is not a chord that can be bound. */
export function normalizeChord(text: string): string | null {
  const parts = text
    .toLowerCase()
    .split("+")
    .map((p) => p.trim())
    .filter((p) => p.length > 0)
    .map((p) => ALIASES[p] ?? p);
  if (parts.length === 0) return null;
  const key = parts[parts.length - 1];
  if ((MODIFIERS as readonly string[]).includes(key) || !KEY_NAMES.has(key)) return null;
  const held = new Set<string>();
  for (const p of parts.slice(0, -1)) {
    if (!(MODIFIERS as readonly string[]).includes(p)) return null;
    held.add(p);
  }
  return [...MODIFIERS.filter((m) => held.has(m)), key].join("+");
}

const CODE_NAMES: Record<string, string> = {
  Backquote: "`", Backslash: "\\", BracketLeft: "[", BracketRight: "]", Comma: ",", Period: ".", Slash: "/",
  Semicolon: ";", Quote: "'", Minus: "-", Equal: "=", Space: "space", Enter: "enter", NumpadEnter: "enter",
  Escape: "escape", Tab: "tab", Backspace: "backspace", Delete: "delete", Insert: "insert", Home: "home", End: "end",
  PageUp: "pageup", PageDown: "pagedown", ArrowUp: "up", ArrowDown: "down", ArrowLeft: "left", ArrowRight: "right",
  NumpadAdd: "numpad_add", NumpadSubtract: "numpad_subtract", Numpad0: "numpad0",
};

/** The key name of a physical key code, or null for keys that cannot be bound. */
export function keyNameOfCode(code: string): string | null {
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1].toLowerCase();
  m = /^Digit([0-9])$/.exec(code);
  if (m) return m[1];
  m = /^F([1-9]|1[0-9]|2[0-4])$/.exec(code);
  if (m) return `f${m[1]}`;
  return CODE_NAMES[code] ?? null;
}

export interface KeyLike {
  code: string;
  key: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

export type LayoutMap = ReadonlyMap<string, string>;

/** The chord a key event makes, or null (unknown key, or AltGr typing a character of its own). */
export function chordOfEvent(e: KeyLike, layout: LayoutMap | null = null): string | null {
  const name = keyNameOfCode(e.code);
  if (name === null) return null;
  if (e.ctrlKey && e.altKey) {
    if (e.key === "Dead") return null;
    const typed = e.key.toLowerCase();
    const layoutChar = layout?.get(e.code)?.toLowerCase();
    if ([...e.key].length === 1 && name.length === 1 && typed !== name && typed !== layoutChar) return null;
  }
  const held: Modifier[] = [];
  if (e.ctrlKey) held.push("ctrl");
  if (e.shiftKey) held.push("shift");
  if (e.altKey) held.push("alt");
  if (e.metaKey) held.push("meta");
  return [...held, name].join("+");
}

const KEY_LABELS: Record<string, string> = { numpad_add: "Numpad Plus", numpad_subtract: "Numpad Minus", numpad0: "Numpad 0" };

/** The physical code whose unshifted key name is `name`, for the layout map's character. */
function codeOfKeyName(name: string): string | null {
  if (/^[a-z]$/.test(name)) return `Key${name.toUpperCase()}`;
  if (/^[0-9]$/.test(name)) return `Digit${name}`;
  return Object.entries(CODE_NAMES).find(([, n]) => n === name)?.[0] ?? null;
}

function keyLabel(key: string, layout: LayoutMap | null): string {
  if (KEY_LABELS[key]) return KEY_LABELS[key];
  let shown = key;
  if ([...key].length === 1) {
    const code = codeOfKeyName(key);
    const mapped = code ? layout?.get(code) : undefined;
    if (mapped !== undefined && [...mapped].length === 1) shown = mapped;
  }
  if (shown === "+") return "Plus";
  if ([...shown].length === 1) return shown.toUpperCase();
  return shown[0].toUpperCase() + shown.slice(1);
}

/** The display label of a chord text ("Ctrl+Shift+P"); an invalid text is shown as it is. */
export function chordLabel(chord: string, layout: LayoutMap | null = null): string {
  const normal = normalizeChord(chord);
  if (normal === null) return chord;
  const parts = normal.split("+");
  const key = parts.pop()!;
  return [...parts.map((m) => m[0].toUpperCase() + m.slice(1)), keyLabel(key, layout)].join("+");
}
