import type * as Monaco from "monaco-editor";
import { uriPath } from "../base/fileUri";
import type { Endpoint } from "./endpoint";
import { editorLanguageId, extensionLanguageIds } from "../base/languageIds";

// The editor's languages for extensions: language configurations, a document's language, the
// list of languages, and the command that runs an extension's command from a provider's result.

/** The command id the host puts on commands in provider results; its arguments are the id and a reference. */
export const RUN_BY_REF = "_zuvo.exthost.command";

export interface LanguageEditor {
  languages: Pick<typeof Monaco.languages, "setLanguageConfiguration" | "getLanguages">;
  editor: Pick<typeof Monaco.editor, "getModel" | "setModelLanguage" | "registerCommand">;
  Uri: Pick<typeof Monaco.Uri, "file">;
}

/** `{$regex, flags}` becomes a RegExp; a pattern that does not compile is left out. */
export function reviveConfiguration(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(reviveConfiguration).filter((v) => v !== undefined);
  if (!value || typeof value !== "object") return value;
  const record = value as Record<string, unknown>;
  if (typeof record.$regex === "string") {
    try {
      return new RegExp(record.$regex, typeof record.flags === "string" ? record.flags : "");
    } catch {
      return undefined;
    }
  }
  const out: Record<string, unknown> = {};
  for (const [key, item] of Object.entries(record)) {
    const revived = reviveConfiguration(item);
    if (revived !== undefined) out[key] = revived;
  }
  return out;
}

export function bridgeEditorLanguages(rpc: Endpoint, editor: LanguageEditor): () => void {
  const configurations = new Map<number, Monaco.IDisposable>();
  const known = (id: string) => editor.languages.getLanguages().some((l) => l.id === id);
  rpc.on("languages.setConfiguration", (handle: unknown, language: unknown, configuration: unknown) => {
    const key = Number(handle);
    configurations.get(key)?.dispose();
    configurations.delete(key);
    if (typeof language !== "string" || !configuration) return;
    configurations.set(key, editor.languages.setLanguageConfiguration(editorLanguageId(language, known), reviveConfiguration(configuration) as Monaco.languages.LanguageConfiguration));
  });
  rpc.on("languages.setDocumentLanguage", (uri: unknown, language: unknown) => {
    const path = typeof uri === "string" ? uriPath(uri) : null;
    const model = path === null ? null : editor.editor.getModel(editor.Uri.file(path) as Monaco.Uri);
    if (!model) throw new Error(`The document ${String(uri)} is not open.`);
    const target = typeof language === "string" ? editorLanguageId(language, known) : null;
    if (target === null || !known(target)) throw new Error(`Unknown language id: ${String(language)}`);
    editor.editor.setModelLanguage(model, target);
  });
  rpc.on("languages.getLanguages", () => extensionLanguageIds(editor.languages.getLanguages().map((l) => l.id)));
  const runner = editor.editor.registerCommand(RUN_BY_REF, (_accessor, _id: unknown, ref: unknown) => rpc.call("commands.executeRef", ref));
  return () => {
    runner.dispose();
    for (const disposable of configurations.values()) disposable.dispose();
    configurations.clear();
  };
}
