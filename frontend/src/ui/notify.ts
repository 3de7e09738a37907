import { uiStore, type Toast, type ToastKind } from "./useUi";

const MAX_TOASTS = 5;
const MAX_NOTIFICATIONS = 100;
let nextToastId = 1;
const timers = new Map<number, ReturnType<typeof setTimeout>>();

function defaultTimeout(kind: ToastKind): number {
  return kind === "error" ? 8000 : 4000;
}

/** Adds a toast (the four newest stay); toasts pushed out run their dismiss action. */
function addToast(toast: Omit<Toast, "id">, timeoutMs: number, remember: boolean): number {
  const id = nextToastId++;
  const s = uiStore.get();
  const kept = s.toasts.slice(-(MAX_TOASTS - 1));
  const pushedOut = s.toasts.slice(0, s.toasts.length - kept.length);
  const patch: Partial<typeof s> = { toasts: [...kept, { ...toast, id }] };
  if (remember) {
    patch.notifications = [{ id, kind: toast.kind, message: toast.message, at: Date.now() }, ...s.notifications].slice(0, MAX_NOTIFICATIONS);
    patch.unread = s.unread + 1;
  }
  uiStore.update(patch);
  for (const t of pushedOut) finishDismiss(t);
  if (timeoutMs > 0) timers.set(id, setTimeout(() => dismissToast(id), timeoutMs));
  return id;
}

function finishDismiss(toast: Toast): void {
  const timer = timers.get(toast.id);
  if (timer) clearTimeout(timer);
  timers.delete(toast.id);
  if (toast.onDismiss) queueMicrotask(toast.onDismiss);
}

export function dismissToast(id: number): void {
  const toast = uiStore.get().toasts.find((t) => t.id === id);
  if (!toast) return;
  uiStore.update({ toasts: uiStore.get().toasts.filter((t) => t.id !== id) });
  finishDismiss(toast);
}

export function notify(kind: ToastKind, message: string, timeoutMs?: number): number {
  return addToast({ kind, message }, timeoutMs ?? defaultTimeout(kind), true);
}

/** Resolves to the index of the pressed action, or null when the toast goes away otherwise. */
export function notifyWithActions(
  kind: ToastKind,
  message: string,
  actions: string[],
  options: { detail?: string; source?: string } = {},
): Promise<number | null> {
  return new Promise((resolve) => {
    let settled = false;
    const settle = (value: number | null) => {
      if (settled) return;
      settled = true;
      resolve(value);
    };
    let id = 0;
    id = addToast(
      {
        kind,
        message,
        detail: options.detail,
        source: options.source,
        actions: actions.map((label, index) => ({
          label,
          run: () => {
            settle(index);
            dismissToast(id);
          },
        })),
        onDismiss: () => settle(null),
      },
      actions.length === 0 ? (kind === "error" ? 10000 : 6000) : 0,
      true,
    );
  });
}

export interface ProgressHandle {
  report(increment?: number, message?: string): void;
  end(): void;
}

export function progressToast(message: string, options: { source?: string; cancel?: () => void } = {}): ProgressHandle {
  let percent: number | null = null;
  const id = addToast({ kind: "info", message, source: options.source, progress: { message, percent, cancel: options.cancel } }, 0, false);
  return {
    report(increment, text) {
      if (typeof increment === "number") percent = Math.min(100, (percent ?? 0) + increment);
      uiStore.update({
        toasts: uiStore.get().toasts.map((t) =>
          t.id === id && t.progress ? { ...t, progress: { ...t.progress, percent, message: text ?? t.progress.message } } : t,
        ),
      });
    },
    end: () => dismissToast(id),
  };
}

/** The shape every failure toast takes: the action, then the error's message. */
export function notifyFailure(action: string, error: string): void {
  notify("error", `${action}: ${error}`);
}
