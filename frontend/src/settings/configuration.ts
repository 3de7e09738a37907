import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { parseJsonc } from "../base/jsonc";
import { createStore } from "../store/store";
import { notify } from "../ui/notify";
import { settingDef } from "./defs";
import { setJsoncBlockMember, setJsoncMember } from "./jsoncEdit";
import { extensionSettingsStore } from "./extensionSettings";
import { FOLDER_SETTINGS_FILE, FOLDER_SETTINGS_LIMIT, loadUser, setting, writeFolderMember } from "./useSettings";
import { blockKey, KEYBINDINGS_KEY, validateSetting } from "./validate";

// The settings as extensions see them: every user setting and every key of the folders' files as
// written, an extension's keys among them, beside the workbench's own checked settings store.

export type RawSettings = Record<string, unknown>;

export interface ConfigurationState {
  /** The user settings without the key bindings. */
  user: RawSettings;
  /** Each root's ".vscode/settings.json" then ".zuvo/settings.json", merged in root order. */
  workspace: RawSettings;
  /** Grows with every change of either. */
  version: number;
  roots: string[];
}

export const configurationStore = createStore<ConfigurationState>({ user: {}, workspace: {}, version: 0, roots: [] });

export const EXTENSION_SETTINGS_FILE = ".vscode/settings.json";
const WORKSPACE_FILES = [EXTENSION_SETTINGS_FILE, FOLDER_SETTINGS_FILE];

export const USER = 1;
export const WORKSPACE = 2;

const isObject = (v: unknown): v is RawSettings => typeof v === "object" && v !== null && !Array.isArray(v);

const fileIn = (root: string, file: string) => `${root.replace(/\/+$/, "")}/${file}`;

/**
 * A setting's value as a "when" clause's "config." key reads it: a workbench setting as the workbench
 * applies it; any other key from the folders' files, else the user settings, else the default the
 * extension that declares it gives.
 */
export function whenSettingValue(key: string): unknown {
  if (settingDef(key) !== undefined) return setting(key);
  const { workspace, user } = configurationStore.get();
  if (Object.hasOwn(workspace, key)) return workspace[key];
  if (Object.hasOwn(user, key)) return user[key];
  for (const group of extensionSettingsStore.get().groups ?? []) {
    const declared = group.settings.find((s) => s.key === key);
    if (declared) return declared.schema.default;
  }
  return undefined;
}

/** Later files win key by key; one that is not an object counts as empty. */
export function mergeWorkspaceFiles(files: readonly unknown[]): RawSettings {
  return Object.assign({}, ...files.filter(isObject));
}

export function userConfiguration(raw: unknown): RawSettings {
  if (!isObject(raw)) return {};
  const { [KEYBINDINGS_KEY]: _bindings, ...rest } = raw;
  return rest;
}

/** A folder's file as an object; missing, unreadable, too large or not JSON counts as empty. */
async function readSettingsFile(path: string): Promise<unknown> {
  try {
    const { content } = await api.workspace.fsReadText({ path });
    return content.length > FOLDER_SETTINGS_LIMIT ? {} : parseJsonc(content);
  } catch {
    return {};
  }
}

let loadSequence = 0;
let latestLoad: Promise<void> = Promise.resolve();

/**
 * Reads the user settings and the files of `roots` (the last roots given, without them). A load that
 * a newer one overtook ends with that one, so whoever awaits a load sees the files as they were when
 * it began, or newer.
 */
export function loadConfiguration(roots: readonly string[] = configurationStore.get().roots): Promise<void> {
  const sequence = ++loadSequence;
  const load = (async () => {
    const [user, ...files] = await Promise.all([
      api.core.settingsGetUser().catch(() => ({})),
      ...roots.flatMap((root) => WORKSPACE_FILES.map((file) => readSettingsFile(fileIn(root, file)))),
    ]);
    if (sequence !== loadSequence) return latestLoad;
    const next = { user: userConfiguration(user), workspace: mergeWorkspaceFiles(files) };
    const current = configurationStore.get();
    const same = JSON.stringify([current.user, current.workspace]) === JSON.stringify([next.user, next.workspace]);
    if (same && sameRoots(current.roots, roots)) return;
    configurationStore.set({ ...next, roots: [...roots], version: current.version + (same ? 0 : 1) });
  })();
  latestLoad = load;
  return load;
}

const sameRoots = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((root, i) => root === b[i]);

/** The files whose change changes the configuration. */
export function configurationFiles(roots: readonly string[] = configurationStore.get().roots): string[] {
  return roots.flatMap((root) => WORKSPACE_FILES.map((file) => fileIn(root, file)));
}

/** `block` with `key` set, or removed when `value` is undefined; null once the block is empty. */
function blockWith(block: unknown, key: string, value: unknown): RawSettings | null {
  const next = { ...(isObject(block) ? block : {}) };
  if (value === undefined) delete next[key];
  else next[key] = value;
  return Object.keys(next).length > 0 ? next : null;
}

/**
 * Writes one extension-facing setting: target 1 the user settings, any other the first root's
 * ".vscode/settings.json"; with a language, inside its "[language]" block. A null value removes the
 * key. A workbench setting must still fit its rule. Failures are told to the user; false then.
 */
export async function updateConfiguration(key: string, value: unknown, target: number, language: string | null): Promise<boolean> {
  const removed = value === null || value === undefined;
  if (language !== null && (language === "" || /[\[\]]/.test(language))) {
    notify("error", `Invalid language for ${key}: ${language}`);
    return false;
  }
  if (!removed && settingDef(key) !== undefined && validateSetting(key, value) === undefined) {
    notify("error", `Invalid value for ${key}`);
    return false;
  }
  const written = removed ? undefined : value;
  try {
    if (target === USER) {
      if (language === null) await api.core.settingsSetUser({ key, value: written ?? null });
      else {
        const user = userConfiguration(await api.core.settingsGetUser());
        await api.core.settingsSetUser({ key: blockKey(language), value: blockWith(user[blockKey(language)], key, written) });
      }
      await loadUser();
    } else {
      const root = configurationStore.get().roots[0];
      if (root === undefined) {
        notify("error", "Open a folder to change workspace settings.");
        return false;
      }
      const path = fileIn(root, EXTENSION_SETTINGS_FILE);
      await writeFolderMember(path, (text) =>
        language === null ? setJsoncMember(text, key, written) : setJsoncBlockMember(text, blockKey(language), key, written),
      );
    }
  } catch (error) {
    notify("error", `Could not save ${key}: ${errorMessage(error)}`);
    return false;
  }
  await loadConfiguration();
  return true;
}
