import { api } from "../ipc/api";
import { parseJsonc } from "../base/jsonc";
import { createStore } from "../store/store";
import { isColorId } from "../base/cssValues";
import { normalizeUiTheme, type UiTheme } from "./themes";

// Colour themes contributed by installed extensions: listing, loading (with includes) and the store
// of the active one.

export interface ThemeChoice {
  key: string;
  label: string;
  uiTheme: UiTheme;
  extId: string;
  extName: string;
  path: string;
}

export interface TokenRule {
  name?: string;
  scope?: string | string[];
  settings: Record<string, unknown>;
}

export interface LoadedTheme {
  choice: ThemeChoice;
  colors: Record<string, string>;
  tokenColors: TokenRule[];
}

export const MAX_INCLUDE_DEPTH = 6;

export const extensionThemeStore = createStore<{ active: LoadedTheme | null; version: number }>({ active: null, version: 0 });

interface ThemeContribution {
  id?: string;
  label?: string;
  uiTheme?: string;
  path?: string;
}

/** One choice per contributed theme that has a path, in contribution order. */
export function listColorThemes(extensions: { id: string; name: string; themes: ThemeContribution[] }[]): ThemeChoice[] {
  const out: ThemeChoice[] = [];
  for (const ext of extensions) {
    for (const theme of ext.themes) {
      if (typeof theme.path !== "string" || theme.path.length === 0) continue;
      const label = theme.label || theme.id || theme.path;
      out.push({ key: `${ext.id}/${theme.id || theme.label || theme.path}`, label, uiTheme: normalizeUiTheme(theme.uiTheme), extId: ext.id, extName: ext.name, path: theme.path });
    }
  }
  return out;
}

/** Resolves a path relative to the folder of another file inside the extension. */
export function resolveRelative(from: string, relative: string): string {
  const parts = from.split("/").slice(0, -1);
  for (const part of relative.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop();
    else parts.push(part);
  }
  return parts.join("/");
}

export type ReadFile = (path: string) => Promise<string>;

function keepColors(raw: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (typeof raw !== "object" || raw === null) return out;
  for (const [id, value] of Object.entries(raw)) if (isColorId(id) && typeof value === "string") out[id] = value;
  return out;
}

function keepRules(raw: unknown): TokenRule[] {
  if (!Array.isArray(raw)) return [];
  return raw.filter((r): r is TokenRule => typeof r === "object" && r !== null && typeof (r as TokenRule).settings === "object");
}

/** A property-list (.tmTheme) theme: the entry without a scope gives the editor colours. */
export function parsePlistTheme(text: string): { colors: Record<string, string>; tokenColors: TokenRule[] } {
  const doc = new DOMParser().parseFromString(text, "application/xml");
  const read = (node: Element): unknown => {
    if (node.tagName === "string") return node.textContent ?? "";
    if (node.tagName === "array") return [...node.children].map(read);
    if (node.tagName === "dict") {
      const obj: Record<string, unknown> = {};
      const kids = [...node.children];
      for (let i = 0; i + 1 < kids.length; i += 2) if (kids[i].tagName === "key") obj[kids[i].textContent ?? ""] = read(kids[i + 1]);
      return obj;
    }
    return null;
  };
  const root = doc.querySelector("plist > dict");
  const data = (root ? read(root) : {}) as { settings?: { scope?: string; name?: string; settings?: Record<string, string> }[] };
  const colors: Record<string, string> = {};
  const tokenColors: TokenRule[] = [];
  const map: Record<string, string> = {
    background: "editor.background",
    foreground: "editor.foreground",
    caret: "editorCursor.foreground",
    selection: "editor.selectionBackground",
    lineHighlight: "editor.lineHighlightBackground",
    invisibles: "editorWhitespace.foreground",
  };
  for (const entry of data.settings ?? []) {
    if (!entry.scope) {
      for (const [k, id] of Object.entries(map)) if (typeof entry.settings?.[k] === "string") colors[id] = entry.settings[k];
    } else tokenColors.push({ name: entry.name, scope: entry.scope, settings: entry.settings ?? {} });
  }
  return { colors, tokenColors };
}

/** Loads one theme file and what it includes, at most six levels deep. */
export async function loadThemeFile(read: ReadFile, path: string, depth = 0): Promise<{ colors: Record<string, string>; tokenColors: TokenRule[] }> {
  const text = await read(path);
  if (path.endsWith(".tmTheme") || text.trimStart().startsWith("<")) return parsePlistTheme(text);
  const doc = parseJsonc(text) as Record<string, unknown>;
  let colors: Record<string, string> = {};
  let tokenColors: TokenRule[] = [];
  if (typeof doc.include === "string" && depth < MAX_INCLUDE_DEPTH) {
    const included = await loadThemeFile(read, resolveRelative(path, doc.include), depth + 1);
    colors = included.colors;
    tokenColors = included.tokenColors;
  }
  let own: TokenRule[] = [];
  if (typeof doc.tokenColors === "string" && depth < MAX_INCLUDE_DEPTH) {
    own = (await loadThemeFile(read, resolveRelative(path, doc.tokenColors), depth + 1)).tokenColors;
  } else own = keepRules(doc.tokenColors);
  return { colors: { ...colors, ...keepColors(doc.colors) }, tokenColors: [...tokenColors, ...own] };
}

export async function loadColorTheme(choice: ThemeChoice): Promise<LoadedTheme> {
  const read: ReadFile = async (path) => String(await api.extensions.extReadText({ id: choice.extId, path }));
  const { colors, tokenColors } = await loadThemeFile(read, choice.path);
  return { choice, colors, tokenColors };
}
