import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { createStore, useStore } from "../store/store";
import { notify } from "../ui/notify";

// Preferences: small JSON values the workbench remembers for itself (scope "prefs").

export function getPref<T>(key: string): Promise<T | null> {
  return api.core.prefsGet({ key }) as Promise<T | null>;
}

/** Stores a preference; undefined removes it. */
export function setPref(key: string, value: unknown): Promise<null> {
  return api.core.prefsSet({ key, value });
}

export const DISABLED_PREF = "extensions.disabled";

export const extensionsStore = createStore<{ disabled: string[]; loaded: boolean }>({ disabled: [], loaded: false });

export function useExtensions<S>(select: (s: { disabled: string[]; loaded: boolean }) => S): S {
  return useStore(extensionsStore, select);
}

export const agentExtensionId = (agentId: string) => `agent:${agentId}`;
export const serverExtensionId = (serverId: string) => `lsp:${serverId}`;

export function isDisabled(id: string): boolean {
  return extensionsStore.get().disabled.includes(id);
}

export async function loadDisabled(): Promise<void> {
  let disabled: string[] = [];
  try {
    const value = await getPref<unknown>(DISABLED_PREF);
    if (Array.isArray(value)) disabled = value.filter((v): v is string => typeof v === "string");
  } catch {
    // A preference that cannot be read counts as an empty list.
  }
  extensionsStore.set({ disabled, loaded: true });
}

/** Changes the list at once; when storing fails, the old list comes back. */
export async function setDisabled(id: string, disabled: boolean): Promise<void> {
  const before = extensionsStore.get().disabled;
  const next = disabled ? (before.includes(id) ? before : [...before, id]) : before.filter((d) => d !== id);
  extensionsStore.update({ disabled: next });
  try {
    await setPref(DISABLED_PREF, next);
  } catch (error) {
    extensionsStore.update({ disabled: before });
    notify("error", `Could not save: ${errorMessage(error)}`);
  }
}
