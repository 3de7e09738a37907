// `workspace`: folders, configuration, the mirrored documents and their events, edits, files,
// watchers over the workbench's "fs-changed", content providers and trust.
import * as fs from "node:fs";
import * as path from "node:path";
import type { Host } from "../host";
import type { LoadedExtension } from "../extensions";
import type { ContentProvider, Services } from "./services";
import { Emitter } from "../event";
import { MirroredDocument } from "../textDocument";
import { RelativePattern, Uri, WorkspaceEdit } from "../types";
import { toWireWorkspaceEdit } from "../convert";
import { globMatches } from "../glob";
import { notOffered } from "../notOffered";
import { fileSystem } from "./fileSystem";

const SKIPPED_FOLDERS = new Set([".git", "node_modules"]);

function folderRecord(f: { uri: string; name: string; index: number }) {
  return { uri: Uri.parse(f.uri), name: f.name, index: f.index };
}

export interface Watcher {
  base: string | null;
  pattern: string;
  created: Emitter<Uri>;
  changed: Emitter<Uri>;
  deleted: Emitter<Uri>;
  ignore: [boolean, boolean, boolean];
}

/** Walks the roots for files whose path relative to its root matches; bounded by `limit`. */
export async function findFiles(host: Host, include: string | RelativePattern, exclude: string | RelativePattern | null | undefined, limit: number, token?: { isCancellationRequested: boolean }): Promise<Uri[]> {
  const found: Uri[] = [];
  const roots = include instanceof RelativePattern ? [include.baseUri.fsPath] : host.workspace.folders.map((f) => Uri.parse(f.uri).fsPath);
  const includeGlob = include instanceof RelativePattern ? include.pattern : include;
  const excludeGlob = exclude instanceof RelativePattern ? exclude.pattern : exclude ?? null;
  for (const root of roots) {
    const pending = [""];
    while (pending.length > 0 && found.length < limit) {
      if (token?.isCancellationRequested) return found;
      const relative = pending.shift()!;
      let entries: fs.Dirent[];
      try {
        entries = await fs.promises.readdir(path.join(root, relative), { withFileTypes: true });
      } catch {
        continue;
      }
      for (const entry of entries) {
        const child = relative ? `${relative}/${entry.name}` : entry.name;
        if (excludeGlob && globMatches(excludeGlob, child)) continue;
        if (entry.isDirectory()) {
          if (!SKIPPED_FOLDERS.has(entry.name)) pending.push(child);
        } else if (entry.isFile() && globMatches(includeGlob, child)) {
          found.push(Uri.file(path.join(root, child)));
          if (found.length >= limit) break;
        }
      }
    }
  }
  return found;
}

// The workbench's "fs-changed" names paths without saying what happened to them: a path that is
// gone was deleted; one that exists was created when it was born lately and not reported before.
const RECENT_BIRTH_MS = 3000;
const MAX_REPORTED = 10_000;

/** The workbench's "fs-changed" payload, forwarded as "fs.changed", reaches matching watchers. */
export function attachWatchers(host: Host, watchers: Set<Watcher>): void {
  const reported = new Set<string>();
  host.rpc.on("fs.changed", (payload: { paths?: string[] }) => {
    for (const changed of payload?.paths ?? []) {
      if (typeof changed !== "string" || !changed.startsWith("/")) continue;
      let kind: "created" | "changed" | "deleted";
      try {
        const stat = fs.statSync(changed);
        kind = !reported.has(changed) && Date.now() - stat.birthtimeMs < RECENT_BIRTH_MS ? "created" : "changed";
        if (reported.size >= MAX_REPORTED) reported.clear();
        reported.add(changed);
      } catch {
        kind = "deleted";
        reported.delete(changed);
      }
      const uri = Uri.file(changed);
      for (const watcher of watchers) {
        const relative = watcher.base ? (changed.startsWith(watcher.base + "/") ? changed.slice(watcher.base.length + 1) : null) : relativeToRoots(host, changed);
        if (relative === null || !(globMatches(watcher.pattern, relative) || globMatches(watcher.pattern, changed))) continue;
        if (kind === "created" && !watcher.ignore[0]) watcher.created.fire(uri);
        if (kind === "changed" && !watcher.ignore[1]) watcher.changed.fire(uri);
        if (kind === "deleted" && !watcher.ignore[2]) watcher.deleted.fire(uri);
      }
    }
  });
}

function relativeToRoots(host: Host, file: string): string | null {
  for (const folder of host.workspace.folders) {
    const root = Uri.parse(folder.uri).fsPath;
    if (file.startsWith(root + "/")) return file.slice(root.length + 1);
  }
  return null;
}

/** Creates a binary file of a workspace edit with Node's fs, inside the workspace's folders only. */
async function writeCreatedFile(host: Host, uri: Uri, contents: Uint8Array, options: { overwrite?: boolean; ignoreIfExists?: boolean }): Promise<void> {
  if (uri.scheme !== "file" || !host.insideRoots(uri.fsPath)) throw new Error(`${uri.fsPath} lies outside the workspace's folders.`);
  if (fs.existsSync(uri.fsPath)) {
    if (options.ignoreIfExists && !options.overwrite) return;
    if (!options.overwrite) throw new Error(`${uri.fsPath} already exists.`);
  }
  await fs.promises.mkdir(path.dirname(uri.fsPath), { recursive: true });
  await fs.promises.writeFile(uri.fsPath, contents);
}

export async function applyEdit(host: Host, edit: WorkspaceEdit): Promise<boolean> {
  const wire = toWireWorkspaceEdit(edit);
  for (let i = 0; i < edit.records.length; i++) {
    const record = edit.records[i];
    if (record.kind !== "file" || record.from || !record.to || !record.options.contents) continue;
    try {
      await writeCreatedFile(host, record.to, record.options.contents, record.options);
    } catch (error) {
      host.log.error(`An extension's edit could not create ${record.to.fsPath}: ${(error as Error).message}`);
      return false;
    }
    const entry = wire.edits[i];
    if (entry.kind === "file") entry.written = true;
  }
  return (await host.rpc.call("workspace.applyEdit", wire)) === true;
}

export function createWorkspace(host: Host, services: Services, _extension: LoadedExtension | undefined) {
  const docs = host.documents;
  const detached = (uri: Uri, text: string, languageId: string) =>
    new MirroredDocument({ uri: uri.toString(), languageId, versionId: 1, lines: text.split(/\r\n|\n/), eol: text.includes("\r\n") ? "\r\n" : "\n", isDirty: false }).api;

  const openTextDocument = async (target?: Uri | string | { language?: string; content?: string; encoding?: string }) => {
    if (target === undefined || (typeof target === "object" && !(target instanceof Uri))) {
      const options = (target ?? {}) as { language?: string; content?: string };
      const uri = Uri.from({ scheme: "untitled", path: `Untitled-${host.nextId()}` });
      await host.rpc.call("workspace.openVirtualDocument", uri.toString(), options.content ?? "", options.language ?? "plaintext").catch(() => false);
      return docs.get(uri.toString())?.api ?? detached(uri, options.content ?? "", options.language ?? "plaintext");
    }
    const uri = typeof target === "string" ? Uri.file(target) : target;
    const key = uri.toString();
    const mirrored = docs.get(key);
    if (mirrored) return mirrored.api;
    const opened = await host.rpc.call("workspace.openDocument", key).catch(() => false);
    const now = docs.get(key);
    if (now) return now.api;
    if (uri.scheme === "file") return detached(uri, await fs.promises.readFile(uri.fsPath, "utf8"), "plaintext");
    const provider = services.contentProviders.get(uri.scheme);
    const text = provider ? await provider.provideTextDocumentContent(uri, { isCancellationRequested: false, onCancellationRequested: () => ({ dispose() {} }) }) : undefined;
    if (typeof text === "string") return detached(uri, text, "plaintext");
    throw new Error(opened === false ? `Could not open ${key}.` : `The document ${key} did not open.`);
  };

  return {
    get workspaceFolders() { return host.workspace.folders.length ? host.workspace.folders.map(folderRecord) : undefined; },
    get name() { return host.workspace.name ?? undefined; },
    get rootPath() { return host.workspace.folders[0] ? Uri.parse(host.workspace.folders[0].uri).fsPath : undefined; },
    workspaceFile: undefined,
    onDidChangeWorkspaceFolders: host.workspaceChanged.event,
    getWorkspaceFolder: (uri: Uri) => {
      const candidates = host.workspace.folders.filter((f) => {
        const root = Uri.parse(f.uri);
        return uri.scheme === root.scheme && (uri.path === root.path || uri.path.startsWith(root.path.replace(/\/$/, "") + "/"));
      });
      const best = candidates.sort((a, b) => b.uri.length - a.uri.length)[0];
      return best ? folderRecord(best) : undefined;
    },
    asRelativePath: (pathOrUri: string | Uri, includeWorkspaceFolder?: boolean) => {
      const file = typeof pathOrUri === "string" ? pathOrUri : pathOrUri.fsPath;
      for (const folder of host.workspace.folders) {
        const root = Uri.parse(folder.uri).fsPath;
        if (file.startsWith(root + "/")) {
          const relative = file.slice(root.length + 1);
          return (includeWorkspaceFolder ?? host.workspace.folders.length > 1) ? `${folder.name}/${relative}` : relative;
        }
      }
      return file;
    },
    updateWorkspaceFolders: () => false,
    get isTrusted() { return host.workspace.trusted; },
    onDidGrantWorkspaceTrust: host.trustGranted.event,
    getConfiguration: (section?: string, scope?: any) => host.configuration.section(section, scope),
    onDidChangeConfiguration: host.configuration.onDidChange,
    get textDocuments() { return docs.all().map((d) => d.api); },
    openTextDocument,
    onDidOpenTextDocument: docs.opened.event,
    onDidCloseTextDocument: docs.closed.event,
    onDidChangeTextDocument: docs.changed.event,
    onDidSaveTextDocument: docs.saved.event,
    onWillSaveTextDocument: new Emitter<unknown>().event,
    onDidCreateFiles: new Emitter<unknown>().event,
    onDidDeleteFiles: new Emitter<unknown>().event,
    onDidRenameFiles: new Emitter<unknown>().event,
    onWillCreateFiles: new Emitter<unknown>().event,
    onWillDeleteFiles: new Emitter<unknown>().event,
    onWillRenameFiles: new Emitter<unknown>().event,
    applyEdit: (edit: WorkspaceEdit) => applyEdit(host, edit),
    save: async (uri: Uri) => ((await host.rpc.call("workspace.save", uri.toString())) === true ? uri : undefined),
    saveAs: notOffered("workspace.saveAs"),
    saveAll: async () => (await host.rpc.call("workspace.saveAll")) !== false,
    fs: fileSystem,
    findFiles: (include: string | RelativePattern, exclude?: string | RelativePattern | null, maxResults?: number, token?: any) =>
      findFiles(host, include, exclude, maxResults ?? Number.MAX_SAFE_INTEGER, token),
    createFileSystemWatcher: (glob: string | RelativePattern, ignoreCreate = false, ignoreChange = false, ignoreDelete = false) => {
      const watcher: Watcher = {
        base: glob instanceof RelativePattern ? glob.baseUri.fsPath : null,
        pattern: glob instanceof RelativePattern ? glob.pattern : glob,
        created: new Emitter<Uri>(),
        changed: new Emitter<Uri>(),
        deleted: new Emitter<Uri>(),
        ignore: [ignoreCreate, ignoreChange, ignoreDelete],
      };
      services.watchers.add(watcher);
      return {
        ignoreCreateEvents: ignoreCreate,
        ignoreChangeEvents: ignoreChange,
        ignoreDeleteEvents: ignoreDelete,
        onDidCreate: watcher.created.event,
        onDidChange: watcher.changed.event,
        onDidDelete: watcher.deleted.event,
        dispose: () => void services.watchers.delete(watcher),
      };
    },
    registerTextDocumentContentProvider: (scheme: string, provider: ContentProvider) => {
      if (scheme === "file" || scheme === "untitled") throw new Error(`The scheme "${scheme}" cannot get a content provider.`);
      if (services.contentProviders.has(scheme)) throw new Error(`A content provider for "${scheme}" is already registered.`);
      services.contentProviders.set(scheme, provider);
      const subscription = provider.onDidChange?.(async (uri: Uri) => {
        if (!docs.get(uri.toString())) return;
        const text = await provider.provideTextDocumentContent(uri, { isCancellationRequested: false, onCancellationRequested: () => ({ dispose() {} }) });
        if (typeof text === "string") void host.rpc.call("workspace.updateVirtualDocument", uri.toString(), text).catch(() => undefined);
      });
      return { dispose: () => (services.contentProviders.delete(scheme), subscription?.dispose()) };
    },
    registerFileSystemProvider: notOffered("workspace.registerFileSystemProvider"),
    registerTaskProvider: notOffered("workspace.registerTaskProvider"),
    registerNotebookSerializer: notOffered("workspace.registerNotebookSerializer"),
    openNotebookDocument: notOffered("workspace.openNotebookDocument"),
    notebookDocuments: [],
    onDidOpenNotebookDocument: new Emitter<unknown>().event,
    onDidCloseNotebookDocument: new Emitter<unknown>().event,
    onDidChangeNotebookDocument: new Emitter<unknown>().event,
    onDidSaveNotebookDocument: new Emitter<unknown>().event,
    onWillSaveNotebookDocument: new Emitter<unknown>().event,
  };
}
