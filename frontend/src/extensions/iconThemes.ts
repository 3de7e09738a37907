import { createElement, type ReactNode } from "react";
import { parseJsonc } from "../base/jsonc";
import { api } from "../ipc/api";
import { editorContributions } from "../editor/contributions";
import { editorLanguages, knownLanguages, languageForFileName } from "../editor/languageOfFile";
import type { InstalledExtension } from "../ipc/types";
import { extensionsStore } from "../settings/prefs";
import { set as setSetting, settingsStore } from "../settings/useSettings";
import { resolveRelative } from "../theme/extensionTheme";
import { pick } from "../ui/dialogs";
import { setThemedFileIcon } from "../ui/fileIcon";
import { fontCharacter, iconIdFor, iconMaps, type IconMaps } from "./iconThemeLookup";
import { enabledExtensions, installedExtension, vsixStore } from "../services/extensions/vsixStore";

// File icon themes of the enabled extensions: the one `workbench.iconTheme` names draws the icons
// of the explorer and the other file lists; its images and fonts are read once each.

export interface IconThemeChoice {
  key: string;
  label: string;
  extId: string;
  extName: string;
  path: string;
}

interface LoadedIconTheme {
  choice: IconThemeChoice;
  definitions: Record<string, { iconPath?: string; fontCharacter?: string; fontColor?: string; fontSize?: string; fontId?: string }>;
  fonts: { id: string; src: { path: string; format?: string }[]; weight?: string; style?: string }[];
  maps: IconMaps;
  light: IconMaps | null;
}

const FONT_STYLE_ID = "zv-icon-fonts";

export function iconThemesOf(extensions: readonly InstalledExtension[]): IconThemeChoice[] {
  const out: IconThemeChoice[] = [];
  for (const e of extensions) {
    const themes = (e.manifest as { contributes?: { iconThemes?: unknown } } | null)?.contributes?.iconThemes;
    if (!Array.isArray(themes)) continue;
    for (const t of themes as { id?: unknown; label?: unknown; path?: unknown }[]) {
      if (typeof t.id !== "string" || !t.id || typeof t.path !== "string" || !t.path) continue;
      out.push({ key: `${e.id}/${t.id}`, label: typeof t.label === "string" && t.label ? t.label : t.id, extId: e.id, extName: e.displayName || e.id, path: resolveRelative("package.json", t.path) });
    }
  }
  return out;
}

export const enabledIconThemes = () => iconThemesOf(enabledExtensions(vsixStore.get().installed, extensionsStore.get().disabled));

let current: LoadedIconTheme | null = null;
const images = new Map<string, string | null>();
const fonts = new Map<string, string>();

function redraw(): void {
  setThemedFileIcon(current ? drawIcon : null);
}

// File name to the editor's language, for the themes' `languageIds`; forgotten when languages come or go.
const languageByName = new Map<string, string | null>();

function languageOf(name: string): string | null {
  let language = languageByName.get(name);
  if (language === undefined) {
    language = languageForFileName(knownLanguages(), name);
    languageByName.set(name, language);
  }
  return language;
}

/** Redraws icons chosen by language when the editor's languages change; answers the stop. */
export function watchLanguagesForIcons(): () => void {
  let seen: unknown = null;
  const changed = () => {
    const now = editorLanguages.get().list ?? editorContributions.get().languages;
    if (now === seen) return;
    seen = now;
    languageByName.clear();
    if (current && Object.keys(current.maps.languageIds).length + Object.keys(current.light?.languageIds ?? {}).length > 0) redraw();
  };
  const stops = [editorLanguages.subscribe(changed), editorContributions.subscribe(changed)];
  return () => stops.forEach((stop) => stop());
}

function imageOf(theme: LoadedIconTheme, path: string): string | null | undefined {
  const resolved = resolveRelative(theme.choice.path, path);
  if (!images.has(resolved)) {
    images.set(resolved, null);
    void api.extensions.extReadDataUrl({ id: theme.choice.extId, path: resolved }).then(
      (url) => {
        if (current !== theme) return;
        images.set(resolved, url);
        redraw();
      },
      () => undefined,
    );
  }
  return images.get(resolved);
}

function fontFamilyOf(theme: LoadedIconTheme, fontId: string | undefined): string | null {
  const font = theme.fonts.find((f) => f.id === fontId) ?? theme.fonts[0];
  if (!font || !font.src[0]) return null;
  const family = `zv-icon-font-${font.id.replace(/[^A-Za-z0-9_-]/g, "")}`;
  if (!fonts.has(font.id)) {
    fonts.set(font.id, family);
    const source = font.src[0];
    void api.extensions.extReadDataUrl({ id: theme.choice.extId, path: resolveRelative(theme.choice.path, source.path) }).then(
      (url) => {
        if (current !== theme) return;
        let style = document.getElementById(FONT_STYLE_ID);
        if (!style) {
          style = document.createElement("style");
          style.id = FONT_STYLE_ID;
          document.head.append(style);
        }
        const format = source.format ? ` format(${JSON.stringify(source.format)})` : "";
        style.append(`@font-face { font-family: "${family}"; src: url(${JSON.stringify(url)})${format}; font-weight: ${font.weight ?? "normal"}; font-style: ${font.style ?? "normal"}; }\n`);
        redraw();
      },
      () => undefined,
    );
  }
  return family;
}

function drawIcon(name: string, kind: "file" | "folder", expanded: boolean, size: number): ReactNode | null {
  const theme = current;
  if (!theme) return null;
  const light = document.documentElement.getAttribute("data-theme") === "zuvo-light" ? theme.light : null;
  const id = iconIdFor(theme.maps, light, name, kind, expanded, languageOf);
  const definition = id ? theme.definitions[id] : undefined;
  const box = size + 1;
  const style = { width: box, height: box, flex: "none", display: "inline-flex", alignItems: "center", justifyContent: "center" } as const;
  if (!definition) return createElement("span", { className: "zv-themed-icon", style });
  if (definition.iconPath) {
    const src = imageOf(theme, definition.iconPath);
    return src ? createElement("img", { className: "zv-themed-icon", src, alt: "", style, draggable: false }) : createElement("span", { className: "zv-themed-icon", style });
  }
  if (definition.fontCharacter) {
    const family = fontFamilyOf(theme, definition.fontId);
    return createElement(
      "span",
      { className: "zv-themed-icon", style: { ...style, fontFamily: family ?? undefined, color: definition.fontColor, fontSize: definition.fontSize ?? box, lineHeight: 1 } },
      fontCharacter(definition.fontCharacter),
    );
  }
  return createElement("span", { className: "zv-themed-icon", style });
}

function makeCurrent(theme: LoadedIconTheme | null): void {
  current = theme;
  images.clear();
  fonts.clear();
  document.getElementById(FONT_STYLE_ID)?.remove();
  redraw();
}

async function loadIconTheme(choice: IconThemeChoice): Promise<LoadedIconTheme> {
  const json = parseJsonc(await api.extensions.extReadText({ id: choice.extId, path: choice.path })) as Record<string, unknown>;
  const definitions = (typeof json.iconDefinitions === "object" && json.iconDefinitions !== null ? json.iconDefinitions : {}) as LoadedIconTheme["definitions"];
  const fontList = Array.isArray(json.fonts) ? (json.fonts as LoadedIconTheme["fonts"]).filter((f) => typeof f?.id === "string" && Array.isArray(f.src)) : [];
  return { choice, definitions, fonts: fontList, maps: iconMaps(json), light: json.light ? iconMaps(json.light) : null };
}

let applying = 0;

/** Makes the theme `workbench.iconTheme` names current; one that is missing or fails counts as none. */
export async function applyIconThemeSetting(): Promise<void> {
  const key = String(settingsStore.get().effective["workbench.iconTheme"] ?? "");
  const mine = ++applying;
  if (key === "") {
    if (current) makeCurrent(null);
    return;
  }
  if (!vsixStore.get().loaded || !extensionsStore.get().loaded) return;
  const choice = enabledIconThemes().find((t) => t.key === key);
  if (!choice) {
    if (current) makeCurrent(null);
    return;
  }
  if (current?.choice.key === key) return;
  try {
    const theme = await loadIconTheme(choice);
    if (mine === applying) makeCurrent(theme);
  } catch {
    if (mine === applying) makeCurrent(null);
  }
}

export async function pickIconTheme(extId?: string): Promise<void> {
  const key = String(settingsStore.get().effective["workbench.iconTheme"] ?? "");
  const themes = enabledIconThemes().filter((t) => !extId || t.extId.toLowerCase() === extId.toLowerCase());
  const builtin = extId ? [] : [{ id: "", label: "ZUVOFORGE icons", detail: "built in", current: key === "" }];
  const name = extId ? installedExtension(extId)?.displayName || extId : "";
  const chosen = await pick([...builtin, ...themes.map((t) => ({ id: t.key, label: t.label, detail: t.extName, current: t.key === key }))], "Pick a file icon theme", {
    title: extId ? `File icon themes of ${name}` : "Select File Icon Theme",
  });
  if (chosen) await setSetting("user", "workbench.iconTheme", chosen.id);
}
