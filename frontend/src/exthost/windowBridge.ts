import { appendOutput, outputStore } from "../panes/output/outputStore";
import type { ProgressHandle } from "../ui/notify";
import type { ToastKind } from "../ui/useUi";
import type { Endpoint } from "./endpoint";
import { HOST_CHANNEL } from "./hostLog";
import { clearExtensionItems, setExtensionItem, type WireStatusItem } from "./statusItems";

// The window services the host calls: messages, output channels, progress, status items.

export interface WindowUi {
  message(kind: ToastKind, text: string, actions: string[], options: { detail?: string; source?: string }): Promise<number | null>;
  progress(title: string, options: { source?: string; cancel?: () => void }): ProgressHandle;
  showOutput(channel: string): void;
  extensionName(id: string | null): string | undefined;
}

const KINDS: Record<number, ToastKind> = { 0: "info", 1: "warning", 2: "error" };

interface MessageItem {
  title?: unknown;
  isCloseAffordance?: boolean;
}

export function bridgeWindow(rpc: Endpoint, ui: WindowUi): () => void {
  const channels = new Set<string>();
  const progress = new Map<number, ProgressHandle>();

  rpc.on("window.showMessage", async (severity: unknown, message: unknown, options: unknown, items: unknown, extensionId: unknown) => {
    const list = (Array.isArray(items) ? items : []) as MessageItem[];
    const detail = (options as { detail?: unknown } | null)?.detail;
    const source = ui.extensionName(typeof extensionId === "string" ? extensionId : null);
    const index = await ui.message(KINDS[Number(severity)] ?? "info", String(message), list.map((i) => String(i?.title ?? "")), {
      detail: typeof detail === "string" ? detail : undefined,
      source,
    });
    return index;
  });

  rpc.on("window.output.create", (created: unknown) => {
    const { id, name, extensionId, log } = (created ?? {}) as { id?: unknown; name?: unknown; extensionId?: unknown; log?: unknown };
    if (typeof id !== "string" || id === HOST_CHANNEL) return;
    channels.add(id);
    outputStore.set((s) => ({
      ...s,
      channels: [...s.channels.filter((c) => c.id !== id), { id, name: String(name ?? id), extensionId: typeof extensionId === "string" ? extensionId : null, log: log === true }],
    }));
  });
  rpc.on("window.output.append", (id: unknown, text: unknown) => {
    if (typeof id === "string" && channels.has(id)) appendOutput(id, String(text));
  });
  rpc.on("window.output.replace", (id: unknown, text: unknown) => {
    if (typeof id !== "string" || !channels.has(id)) return;
    outputStore.set((s) => ({ ...s, text: { ...s.text, [id]: "" } }));
    appendOutput(id, String(text));
  });
  rpc.on("window.output.show", (id: unknown) => {
    if (typeof id === "string" && channels.has(id)) ui.showOutput(id);
  });
  rpc.on("window.output.dispose", (id: unknown) => {
    if (typeof id !== "string" || !channels.delete(id)) return;
    dropChannels([id]);
  });

  rpc.on("window.progress.start", (id: unknown, options: unknown, extensionId: unknown) => {
    const { title, cancellable } = (options ?? {}) as { title?: unknown; cancellable?: unknown };
    const key = Number(id);
    progress.get(key)?.end();
    progress.set(key, ui.progress(typeof title === "string" && title ? title : "Working…", {
      source: ui.extensionName(typeof extensionId === "string" ? extensionId : null),
      cancel: cancellable === true ? () => rpc.notify("progress.cancel", key) : undefined,
    }));
  });
  rpc.on("window.progress.report", (id: unknown, value: unknown) => {
    const { message, increment } = (value ?? {}) as { message?: unknown; increment?: unknown };
    progress.get(Number(id))?.report(typeof increment === "number" ? increment : undefined, typeof message === "string" ? message : undefined);
  });
  rpc.on("window.progress.end", (id: unknown) => {
    progress.get(Number(id))?.end();
    progress.delete(Number(id));
  });

  rpc.on("window.statusBar.set", (id: unknown, item: unknown) => {
    if (typeof id === "string") setExtensionItem("status", id, (item as WireStatusItem | null) ?? null);
  });
  rpc.on("window.languageStatus.set", (id: unknown, item: unknown) => {
    if (typeof id === "string") setExtensionItem("language", id, (item as WireStatusItem | null) ?? null);
  });

  return () => {
    for (const handle of progress.values()) handle.end();
    progress.clear();
    clearExtensionItems();
    dropChannels([...channels]);
    channels.clear();
  };
}

/** Removes extension channels; the host's own channel stays with its text. */
function dropChannels(ids: string[]): void {
  const gone = new Set(ids);
  outputStore.set((s) => {
    const text = { ...s.text };
    for (const id of gone) delete text[id];
    return { ...s, channels: s.channels.filter((c) => !gone.has(c.id)), text };
  });
}
