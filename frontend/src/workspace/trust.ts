import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { TrustState } from "../ipc/types";
import { createStore, useStore } from "../store/store";
import { choose } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { PROGRAM_SETTINGS } from "../settings/defs";
import { loadWorkspace, type TrustLoader } from "../settings/useSettings";
import { workspaceStore } from "./workspaceStore";

export const trustStore = createStore<{ root: string | null; state: TrustState | null }>({ root: null, state: null });

export function useTrust<S>(select: (s: { root: string | null; state: TrustState | null }) => S): S {
  return useStore(trustStore, select);
}

export const TRUST_CONSEQUENCE = `language servers do not start and workspace settings that start programs (${PROGRAM_SETTINGS.join(", ")}) are ignored`;

let pending: { root: string; promise: Promise<TrustState> } | null = null;
// A decision still being written: whoever asks for the trust meanwhile gets the decided state, not
// the one it replaces (an agent launched right after "Trust this folder" opens as trusted).
let deciding: Promise<void> | null = null;

export function resetTrust(): void {
  pending = null;
  trustStore.set({ root: null, state: null });
}

/** The trust of a root; a known answer is reused unless `refresh`, and a running load is shared. */
export function loadTrust(root: string | null, refresh = false): Promise<TrustState | null> {
  if (deciding) return deciding.then(() => loadTrust(root, refresh));
  if (root === null) {
    resetTrust();
    return Promise.resolve(null);
  }
  const known = trustStore.get();
  if (!refresh && known.root === root && known.state !== null) return Promise.resolve(known.state);
  if (pending && pending.root === root) return pending.promise;
  const promise = api.workspace
    .workspaceTrustGet()
    .then((info) => (info.roots[0] === root ? info.state : "undecided"))
    .catch(() => "undecided" as TrustState)
    .then((state) => {
      if (pending?.promise === promise) pending = null;
      trustStore.set({ root, state });
      return state;
    });
  pending = { root, promise };
  return promise;
}

/** What folder settings load trust with: always asked afresh, since trust may have changed. */
export const trustLoader: TrustLoader = { load: (root) => loadTrust(root, true), reset: resetTrust };

/** Hooks for the parts that react to a trust change (language servers). */
const trustChangeHooks = new Set<() => void>();
export function onTrustChanged(hook: () => void): () => void {
  trustChangeHooks.add(hook);
  return () => trustChangeHooks.delete(hook);
}

export async function decideTrust(trusted: boolean): Promise<boolean> {
  if (!workspaceStore.get().info) return false;
  const written = api.workspace.workspaceTrustSet({ trusted }).then((info) => trustStore.set({ root: info.roots[0] ?? null, state: info.state }));
  const settled = written.catch(() => undefined);
  deciding = settled;
  try {
    await written;
  } catch (error) {
    notify("error", `Could not change workspace trust: ${errorMessage(error)}`);
    return false;
  } finally {
    if (deciding === settled) deciding = null;
  }
  await loadWorkspace(workspaceStore.get().info?.roots[0] ?? null, trustLoader);
  for (const hook of trustChangeHooks) hook();
  notify(
    "info",
    trusted
      ? "Folder trusted: language servers and workspace settings that start programs are enabled."
      : `Restricted Mode: ${TRUST_CONSEQUENCE}.`,
  );
  return true;
}

export async function manageTrust(): Promise<void> {
  const info = workspaceStore.get().info;
  if (!info) return;
  const state = await loadTrust(info.roots[0]);
  const head = state === "trusted" ? `${info.name} is trusted` : `${info.name} is in Restricted Mode`;
  const answer = await choose(
    "Workspace Trust",
    `${head}. In Restricted Mode ${TRUST_CONSEQUENCE}. Editing, git, terminals with your own shell and agents work in both modes; agent CLIs apply their own folder-trust rules.`,
    [
      { label: "Cancel", value: "cancel" },
      { label: "Restricted Mode", value: "restricted" },
      { label: "Trust this folder", value: "trusted", primary: true },
    ],
  );
  if (answer === "restricted") await decideTrust(false);
  else if (answer === "trusted") await decideTrust(true);
}
