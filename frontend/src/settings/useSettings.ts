import { api } from "../ipc/api";
import type { TrustState } from "../ipc/types";
import { errorMessage, isErrorKind } from "../ipc/errors";
import { createStore, useStore } from "../store/store";
import { notify } from "../ui/notify";
import { DEFAULT_SETTINGS, PROGRAM_SETTINGS, type Settings, type SettingValue } from "./defs";
import { parseJsonc } from "../base/jsonc";
import { setJsoncMember } from "./jsoncEdit";
import {
  keybindingsFrom,
  KEYBINDINGS_KEY,
  mergeSettings,
  restrictWorkspaceSettings,
  sanitizeSettings,
  validateSetting,
  workbenchPart,
  type LanguageBlocks,
} from "./validate";

export const FOLDER_SETTINGS_FILE = ".zuvo/settings.json";
// A folder's settings file is the repository's to write: a longer one is refused, not parsed.
export const FOLDER_SETTINGS_LIMIT = 1024 * 1024; // characters
const TOO_LARGE = "the file is larger than 1 MB";

export interface SettingsState {
  user: Settings;
  workspace: Settings;
  /** Each scope's "[language]" blocks, as the settings hold them. */
  languages: { user: LanguageBlocks; workspace: LanguageBlocks };
  effective: Settings;
  keybindings: Record<string, string>;
  workspaceSettingsPath: string | null;
  workspaceTrusted: boolean;
  ignoredWorkspaceSettings: string[];
}

export const settingsStore = createStore<SettingsState>({
  user: {},
  workspace: {},
  languages: { user: {}, workspace: {} },
  effective: { ...DEFAULT_SETTINGS },
  keybindings: {},
  workspaceSettingsPath: null,
  workspaceTrusted: false,
  ignoredWorkspaceSettings: [],
});

export function useSettings<S>(select: (s: SettingsState) => S): S {
  return useStore(settingsStore, select);
}

/** The effective value of one setting. */
export function setting<T extends SettingValue>(key: string): T {
  return settingsStore.get().effective[key] as T;
}

/**
 * The settings a document of `language` sees: the effective ones, then the language's user block,
 * then its workspace block (a restricted folder's program settings left out), so a language's
 * override wins over every plain key.
 */
export function effectiveFor(language: string | null | undefined, state: SettingsState = settingsStore.get()): Settings {
  if (!language) return state.effective;
  const user = state.languages.user[language];
  const workspace = state.languages.workspace[language];
  if (!user && !workspace) return state.effective;
  const { allowed } = restrictWorkspaceSettings(workbenchPart(workspace), state.workspaceTrusted);
  return { ...state.effective, ...workbenchPart(user), ...allowed };
}

function recompute(patch: Partial<SettingsState>): void {
  const next = { ...settingsStore.get(), ...patch };
  const { allowed, ignored } = restrictWorkspaceSettings(next.workspace, next.workspaceTrusted);
  settingsStore.set({ ...next, effective: mergeSettings(next.user, allowed), ignoredWorkspaceSettings: ignored });
}

export function folderSettingsPath(root: string): string {
  return `${root.replace(/\/+$/, "")}/${FOLDER_SETTINGS_FILE}`;
}

export async function loadUser(): Promise<void> {
  const raw = await api.core.settingsGetUser();
  const { valid, languages } = sanitizeSettings(raw);
  recompute({ user: valid, languages: { ...settingsStore.get().languages, user: languages }, keybindings: keybindingsFrom((raw ?? {})[KEYBINDINGS_KEY]) });
}

/** A folder's trust; the workspace owns it and hands it in, as trust itself reloads these settings. */
export interface TrustLoader {
  load(root: string): Promise<TrustState | null>;
  reset(): void;
}

/** The keys installed, enabled extensions declare; null while the list of them is not known yet. */
export type ContributedSettings = () => ReadonlySet<string> | null;

interface InvalidReport {
  invalid: string[];
  unknown: string[];
}

let contributedSettings: ContributedSettings | null = null;
// The last folder load's refused keys, until they are reported: a key the workbench does not know
// waits for the extensions' list, as it is fine when one of them declares it.
let pendingInvalid: InvalidReport | null = null;

/** Hands in the extensions' declared keys; call again (or `contributedSettingsChanged`) when they change. */
export function setContributedSettings(source: ContributedSettings | null): void {
  contributedSettings = source;
  reportInvalid();
}

export function contributedSettingsChanged(): void {
  reportInvalid();
}

function reportInvalid(): void {
  if (pendingInvalid === null) return;
  const known = pendingInvalid.unknown.length > 0 ? (contributedSettings?.() ?? null) : new Set<string>();
  if (known === null) return;
  const names = [...pendingInvalid.invalid, ...pendingInvalid.unknown.filter((key) => !known.has(key))];
  pendingInvalid = null;
  if (names.length > 0) notify("warning", `Ignored invalid workspace settings: ${names.join(", ")}`);
}

let lastRestrictedReport = "";
// Loads overlap (a folder switch, a trust change, the file changing on disk): only the latest lands.
let loadSequence = 0;

export async function loadWorkspace(root: string | null, trust: TrustLoader): Promise<void> {
  const sequence = ++loadSequence;
  if (root === null) {
    trust.reset();
    lastRestrictedReport = "";
    pendingInvalid = null;
    recompute({ workspace: {}, languages: { ...settingsStore.get().languages, workspace: {} }, workspaceSettingsPath: null, workspaceTrusted: false });
    return;
  }
  const state = await trust.load(root);
  const path = folderSettingsPath(root);
  let folder: Settings = {};
  let folderLanguages: LanguageBlocks = {};
  let problem: string | null = null;
  let refused: InvalidReport = { invalid: [], unknown: [] };
  try {
    const { valid, languages, invalid, unknown } = sanitizeSettings(parseJsonc(await readFolderFile(path)));
    folder = valid;
    folderLanguages = languages;
    refused = { invalid, unknown };
  } catch (error) {
    if (!isErrorKind(error, "NotFound")) problem = `Could not read ${FOLDER_SETTINGS_FILE}: ${errorMessage(error)}`;
  }
  if (sequence !== loadSequence) return;
  if (problem !== null) notify("warning", problem);
  pendingInvalid = refused;
  reportInvalid();
  recompute({
    workspace: folder,
    languages: { ...settingsStore.get().languages, workspace: folderLanguages },
    workspaceSettingsPath: path,
    workspaceTrusted: state === "trusted",
  });
  reportRestricted(path, settingsStore.get().ignoredWorkspaceSettings);
}

async function readFolderFile(path: string): Promise<string> {
  const { content } = await api.workspace.fsReadText({ path });
  if (content.length > FOLDER_SETTINGS_LIMIT) throw new Error(TOO_LARGE);
  return content;
}

function reportRestricted(path: string, ignored: string[]): void {
  const report = ignored.length > 0 ? `${path}\n${ignored.join(",")}` : "";
  if (report === lastRestrictedReport) return;
  lastRestrictedReport = report;
  if (ignored.length === 0) return;
  const one = ignored.length === 1;
  notify(
    "warning",
    `Restricted Mode: ignored ${ignored.length} ${one ? "setting" : "settings"} ${ignored.join(", ")} from ${FOLDER_SETTINGS_FILE}. Trust this folder to apply ${one ? "it" : "them"}.`,
    8000,
  );
}

/**
 * Writes one member of a folder's settings file in place, keeping everything else in it as it was;
 * a missing file (and its folder) is made. A file that cannot be read is left alone and the error thrown.
 */
export async function writeFolderMember(path: string, edit: (text: string) => string): Promise<void> {
  let text = "";
  let encoding: "utf8" | "utf8bom" | "utf16le" | "utf16be" = "utf8";
  try {
    const file = await api.workspace.fsReadText({ path });
    text = file.content;
    encoding = file.encoding;
  } catch (error) {
    if (!isErrorKind(error, "NotFound")) throw error;
  }
  const edited = edit(text);
  if (edited === text) return;
  const dir = path.slice(0, path.lastIndexOf("/"));
  try {
    await api.workspace.fsCreateDir({ path: dir });
  } catch (error) {
    if (!isErrorKind(error, "AlreadyExists")) throw error;
  }
  await api.workspace.fsWriteText({ path, content: edited, encoding, expectedMtimeMs: null });
}

export async function set(scope: "user" | "workspace", key: string, value: SettingValue | undefined): Promise<boolean> {
  if (value !== undefined && validateSetting(key, value) === undefined) {
    notify("error", `Invalid value for ${key}`);
    return false;
  }
  const state = settingsStore.get();
  try {
    if (scope === "user") {
      await api.core.settingsSetUser({ key, value: value ?? null });
      const user = { ...settingsStore.get().user };
      if (value === undefined) delete user[key];
      else user[key] = value;
      recompute({ user });
      return true;
    }
    const path = state.workspaceSettingsPath;
    if (path === null) {
      notify("error", "Open a folder to change workspace settings.");
      return false;
    }
    await writeFolderMember(path, (text) => setJsoncMember(text, key, value));
    const workspace = { ...settingsStore.get().workspace };
    if (value === undefined) delete workspace[key];
    else workspace[key] = value;
    recompute({ workspace });
    if (value !== undefined && PROGRAM_SETTINGS.includes(key) && !settingsStore.get().workspaceTrusted) {
      notify("warning", `Saved ${key} in ${FOLDER_SETTINGS_FILE}; it applies once this folder is trusted (Restricted Mode).`);
    }
    return true;
  } catch (error) {
    notify("error", `Could not save ${key}: ${errorMessage(error)}`);
    return false;
  }
}

export async function setKeybinding(commandId: string, chord: string | undefined): Promise<void> {
  const keybindings = { ...settingsStore.get().keybindings };
  if (chord === undefined) delete keybindings[commandId];
  else keybindings[commandId] = chord;
  try {
    await api.core.settingsSetUser({ key: KEYBINDINGS_KEY, value: keybindings });
    recompute({ keybindings });
  } catch (error) {
    notify("error", `Could not save the key binding: ${errorMessage(error)}`);
  }
}
