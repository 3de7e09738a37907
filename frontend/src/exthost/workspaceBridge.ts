import type { Endpoint } from "./endpoint";
import { uriPath } from "../base/fileUri";

// The workspace services the host calls: edits, saving, opening documents, settings, secrets, the
// clipboard and links. Each reaches the workbench through `WorkspaceUi`, so tests hand in fakes.

export interface TextEdit {
  range: { startLineNumber: number; startColumn: number; endLineNumber: number; endColumn: number };
  text: string;
}

export interface WorkspaceUi {
  /** Applies edits to one file's document, opening it when needed; false when it cannot. */
  editFile(path: string, edits: TextEdit[]): Promise<boolean>;
  /** Whether an extension may edit the file: inside a workspace root, or already open. */
  mayEdit(path: string): boolean;
  save(path: string): Promise<boolean>;
  saveAll(): Promise<boolean>;
  open(path: string): Promise<boolean>;
  /** With a language, the key goes into that language's block of the scope. */
  setSetting(scope: "user" | "workspace", key: string, value: unknown, language: string | null): Promise<boolean>;
  /** The pair of scopes the host reads its configuration from. */
  configuration(): { user: Record<string, unknown>; workspace: Record<string, unknown> };
  secret: {
    get(extensionId: string, key: string): Promise<string | null>;
    store(extensionId: string, key: string, value: string): Promise<void>;
    remove(extensionId: string, key: string): Promise<void>;
  };
  clipboard: { read(): Promise<string>; write(text: string): Promise<void> };
  openExternal(url: string): Promise<boolean>;
}

type WireEntry =
  | { kind: "text"; uri: string; edit: TextEdit }
  | { kind: "snippet"; uri: string; range: TextEdit["range"]; snippet: string }
  | { kind: "file"; written?: boolean };

/** A file's edits from a workspace edit, by path; null when an entry cannot be applied here. */
export function editsByPath(wire: unknown, mayEdit: (path: string) => boolean): Map<string, TextEdit[]> | null {
  const entries = (wire as { edits?: unknown } | null)?.edits;
  if (!Array.isArray(entries)) return null;
  const byPath = new Map<string, TextEdit[]>();
  for (const entry of entries as WireEntry[]) {
    if (entry?.kind === "file") {
      // The host writes the files it creates itself; a rename or deletion is not done here.
      if (entry.written === true) continue;
      return null;
    }
    if (entry?.kind !== "text" && entry?.kind !== "snippet") return null;
    const path = uriPath(entry.uri);
    if (path === null || !mayEdit(path)) return null;
    const edit = entry.kind === "text" ? entry.edit : { range: entry.range, text: entry.snippet };
    if (!edit?.range || typeof edit.text !== "string") return null;
    byPath.set(path, [...(byPath.get(path) ?? []), edit]);
  }
  return byPath;
}

const pathOf = (uri: unknown): string => {
  const path = typeof uri === "string" ? uriPath(uri) : null;
  if (path === null) throw new Error(`Only file URIs are offered: ${String(uri)}`);
  return path;
};

export function bridgeWorkspace(rpc: Endpoint, ui: WorkspaceUi): void {
  rpc.on("workspace.applyEdit", async (wire: unknown) => {
    const byPath = editsByPath(wire, ui.mayEdit);
    if (!byPath) return false;
    let applied = true;
    for (const [path, edits] of byPath) if (!(await ui.editFile(path, edits))) applied = false;
    return applied;
  });
  rpc.on("workspace.save", (uri: unknown) => ui.save(pathOf(uri)));
  rpc.on("workspace.saveAll", () => ui.saveAll());
  rpc.on("workspace.openDocument", (uri: unknown) => ui.open(pathOf(uri)));
  rpc.on("workspace.updateConfiguration", async (key: unknown, value: unknown, target: unknown, language: unknown) => {
    if (typeof key !== "string" || key === "") throw new Error("A setting needs a key.");
    const scope = target === 1 ? "user" : "workspace";
    const scoped = typeof language === "string" && language !== "" ? language : null;
    if (!(await ui.setSetting(scope, key, value, scoped))) throw new Error(`The setting ${key} could not be written.`);
    // Sent ahead of the answer, so the extension reads its new value once its update resolves.
    rpc.notify("config.update", ui.configuration());
  });
  rpc.on("secrets.get", (extensionId: unknown, key: unknown) => ui.secret.get(String(extensionId), String(key)));
  rpc.on("secrets.store", (extensionId: unknown, key: unknown, value: unknown) => ui.secret.store(String(extensionId), String(key), String(value)));
  rpc.on("secrets.delete", (extensionId: unknown, key: unknown) => ui.secret.remove(String(extensionId), String(key)));
  rpc.on("window.clipboard.read", () => ui.clipboard.read());
  rpc.on("window.clipboard.write", (text: unknown) => ui.clipboard.write(String(text ?? "")));
  rpc.on("window.openExternal", (url: unknown) => {
    const text = String(url ?? "");
    // Only web and mail links leave the program; a file or command URI from an extension does not.
    if (!/^(https?|mailto):/i.test(text)) return false;
    return ui.openExternal(text);
  });
}
