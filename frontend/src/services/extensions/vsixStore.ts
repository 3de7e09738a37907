import { api } from "../../ipc/api";
import { errorMessage } from "../../ipc/errors";
import type { ExtensionUpdate, InstalledExtension, RegistryItem } from "../../ipc/types";
import { extensionsStore, setDisabled } from "../../settings/prefs";
import { createStore, useStore } from "../../store/store";
import { notify } from "../../ui/notify";
import { hasNlsLabels, localizeExtension, parseNlsBundle, type NlsBundle } from "./nls";

// The installed editor extensions, their updates and the user's VS Code list, with the install
// and uninstall flows every view of them goes through.

export type BusyMark = "installing" | "updating" | "uninstalling";

export interface VsixState {
  installed: InstalledExtension[];
  loaded: boolean;
  /** Lower-case id to what is being done to it. */
  busy: Record<string, BusyMark>;
  updates: ExtensionUpdate[];
  /** Pairs of id and version from the user's VS Code. */
  vscode: [string, string][];
  /** Lower-case id to its registry record, or null when the registry does not have it. */
  vscodeInfo: Record<string, RegistryItem | null>;
}

const initial = (): VsixState => ({ installed: [], loaded: false, busy: {}, updates: [], vscode: [], vscodeInfo: {} });

export const vsixStore = createStore<VsixState>(initial());

export function useVsix<S>(select: (s: VsixState) => S): S {
  return useStore(vsixStore, select);
}

export function resetVsix(): void {
  vsixStore.set(initial());
}

/** The add-on id of an extension, the one the disabled list holds. */
export const vsixId = (extId: string) => `ext:${extId.toLowerCase()}`;

export function installedExtension(id: string): InstalledExtension | undefined {
  const wanted = id.toLowerCase();
  return vsixStore.get().installed.find((e) => e.id.toLowerCase() === wanted);
}

export function enabledExtensions(installed: readonly InstalledExtension[], disabled: readonly string[]): InstalledExtension[] {
  return installed.filter((e) => !disabled.includes(vsixId(e.id)));
}

/** Hook for the contributions of an install (its themes offered), set by whoever applies them. */
let afterFirstInstall: ((extension: InstalledExtension) => void) | null = null;

export function onFirstInstall(handler: ((extension: InstalledExtension) => void) | null): void {
  afterFirstInstall = handler;
}

// The package.nls.json of each install read once (null: it has none or it does not parse).
const bundles = new Map<string, NlsBundle | null>();

async function bundleOf(extension: InstalledExtension): Promise<NlsBundle | null> {
  const key = `${extension.dir}\0${extension.version}\0${extension.installedMs}`;
  if (!bundles.has(key)) {
    const text = await api.extensions.extReadText({ id: extension.id, path: "package.nls.json" }).then(String, () => null);
    bundles.set(key, text === null ? null : parseNlsBundle(text));
  }
  return bundles.get(key) ?? null;
}

/** The records with their "%key%" labels in the words of their bundles. */
async function withLabels(installed: InstalledExtension[]): Promise<InstalledExtension[]> {
  return Promise.all(
    installed.map(async (e) => {
      if (!hasNlsLabels(e.manifest)) return e;
      const bundle = await bundleOf(e);
      return bundle ? localizeExtension(e, bundle) : e;
    }),
  );
}

/** Both lists at once; a list whose call fails keeps its previous value. */
export async function refresh(): Promise<void> {
  const [installed, vscode] = await Promise.allSettled([api.extensions.extInstalled().then(withLabels), api.extensions.extVscodeInstalled()]);
  vsixStore.update({
    ...(installed.status === "fulfilled" ? { installed: installed.value } : {}),
    ...(vscode.status === "fulfilled" ? { vscode: vscode.value } : {}),
    loaded: true,
  });
}

export async function checkUpdates(): Promise<void> {
  try {
    vsixStore.update({ updates: await api.extensions.extUpdates() });
  } catch {
    // The registry out of reach leaves the known updates as they are.
  }
}

function mark(key: string, what: BusyMark | null): void {
  const busy = { ...vsixStore.get().busy };
  if (what) busy[key] = what;
  else delete busy[key];
  vsixStore.update({ busy });
}

/**
 * Runs `work` with the extension marked busy; false, without running it, while it is busy already.
 * A failure is shown naming the extension. The mark is cleared in every case.
 */
async function whileBusy(id: string, what: BusyMark, work: () => Promise<void>): Promise<boolean> {
  const key = id.toLowerCase();
  if (vsixStore.get().busy[key]) return false;
  mark(key, what);
  try {
    await work();
    return true;
  } catch (error) {
    notify("error", `${id}: ${errorMessage(error)}`);
    return false;
  } finally {
    mark(key, null);
  }
}

const neededText = (count: number) => (count === 0 ? "" : ` and ${count} extension${count === 1 ? "" : "s"} it needs`);

/** Installs or updates one extension; false when it was busy or the install failed. */
export function install(id: string, version: string | null = null, quiet = false): Promise<boolean> {
  const wasInstalled = installedExtension(id) !== undefined;
  return whileBusy(id, wasInstalled ? "updating" : "installing", async () => {
    const ids = await api.extensions.extInstall({ id, version });
    await refresh();
    const installed = installedExtension(ids[0] ?? id);
    if (!wasInstalled && !quiet && installed) afterFirstInstall?.(installed);
    vsixStore.update({ updates: vsixStore.get().updates.filter((u) => u.id.toLowerCase() !== id.toLowerCase()) });
    if (!quiet) notify("info", `${wasInstalled ? "Updated" : "Installed"} ${id}${neededText(Math.max(0, ids.length - 1))}.`);
  });
}

/** Uninstalls one extension and forgets that it was disabled, so a reinstall starts enabled. */
export function uninstall(id: string): Promise<boolean> {
  return whileBusy(id, "uninstalling", async () => {
    await api.extensions.extUninstall({ id });
    await refresh();
    if (extensionsStore.get().disabled.includes(vsixId(id))) await setDisabled(vsixId(id), false);
  });
}

/** Installs the ids one after the other, quietly; answers how many went in. */
export async function installMany(ids: readonly string[]): Promise<number> {
  let done = 0;
  for (const id of ids) if (await install(id, null, true)) done += 1;
  return done;
}

/** Looks up the VS Code ids not asked about yet; a failing call leaves them to the next time. */
export async function loadVscodeInfo(): Promise<void> {
  const known = vsixStore.get().vscodeInfo;
  const ids = vsixStore.get().vscode.map(([id]) => id).filter((id) => !(id.toLowerCase() in known));
  if (ids.length === 0) return;
  try {
    const records = await api.extensions.extInfo({ ids });
    const next = { ...vsixStore.get().vscodeInfo };
    ids.forEach((id, i) => (next[id.toLowerCase()] = records[i] ?? null));
    vsixStore.update({ vscodeInfo: next });
  } catch {
    // Asked again on the next refresh.
  }
}
