import { api } from "../ipc/api";
import { listen } from "../ipc/events";
import { createStore } from "../store/store";
import { notify } from "../ui/notify";

// The update store: the back end's UpdateStatus as it last told it, and the last version whose
// "ready" notice was shown.

export type UpdateState = "off" | "idle" | "checking" | "upToDate" | "downloading" | "ready" | "failed";

export interface UpdateStatus {
  state: UpdateState;
  version?: string;
  received?: number;
  total?: number | null;
  notes?: string | null;
  checkedMs?: number;
  message?: string;
  why?: string;
}

export const updateStore = createStore<{ status: UpdateStatus; announced: string | null }>({
  status: { state: "idle" },
  announced: null,
});

/** Replaces the stored status; a "ready" version not yet announced gets its notice once, unless `quiet`. */
export function applyUpdateStatus(status: UpdateStatus, quiet = false): void {
  const { announced } = updateStore.get();
  const fresh = status.state === "ready" && status.version !== undefined && status.version !== announced;
  if (fresh && !quiet) {
    notify("info", `ZUVOFORGE ${status.version} is ready. Restart to Update installs it (status bar or palette).`, 10_000);
  }
  updateStore.set({ status, announced: fresh ? status.version! : announced });
}

/** A copy built from source, or outside a release layout, never updates itself. */
export function isBuildCopy(status: UpdateStatus = updateStore.get().status): boolean {
  return status.state === "off" && status.why === "build";
}

/** "Updating…" or "Updating n%" while downloading; null otherwise. */
export function downloadText(status: UpdateStatus): string | null {
  if (status.state !== "downloading") return null;
  const { received = 0, total } = status;
  if (!total) return "Updating…";
  return `Updating ${Math.min(100, Math.round((received / total) * 100))}%`;
}

/** Listens to "update-changed" and asks update_status once; a ready release found that way is remembered without a notice. */
export function updateSubscribe(): () => void {
  let heard = false;
  let stopped = false;
  const off = listen<UpdateStatus>("update-changed", (status) => {
    heard = true;
    applyUpdateStatus(status);
  });
  void api.updates
    .updateStatus()
    .then((status) => {
      // An event that came first is newer than this answer.
      if (!stopped && !heard) applyUpdateStatus(status as UpdateStatus, true);
    })
    .catch(() => undefined);
  return () => {
    stopped = true;
    void off.then((stop) => stop());
  };
}
