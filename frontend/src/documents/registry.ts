import { loadMonaco } from "../components/loaders";
import { baseName, isInside, pathKey } from "../base/pathKeys";
import { api } from "../ipc/api";
import { errorMessage, isAppError, isErrorKind } from "../ipc/errors";
import type { TextFile } from "../ipc/types";
import { setting } from "../settings/useSettings";
import { choose } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { watchMarkers } from "./problems";
import { monacoModelFactory, type DocModel, type ModelFactory } from "./docModel";
import { dropDocView, docStates, setDocView, type Conflict } from "./docState";

// The one document per open file that every pane showing it shares: loading, dirty state, saves
// that never overlap and that the back end refuses when the file changed on disk since it was
// read, the conflict that follows, auto-save, reloads and renames.

export type Encoding = TextFile["encoding"];

export interface Doc {
  path: string;
  key: string;
  model: DocModel;
  encoding: Encoding;
  mtimeMs: number;
  savedVersion: number;
  autosaveTimer: ReturnType<typeof setTimeout> | null;
  saving: Promise<boolean> | null;
  internalEdit: boolean;
  recheckAfterSave: boolean;
  unhook: { dispose(): void };
}

export class OpenError extends Error {
  constructor(
    message: string,
    readonly kind: string,
  ) {
    super(message);
    this.name = "OpenError";
  }
}

export interface SaveOptions {
  silent?: boolean;
  force?: boolean;
  encoding?: Encoding;
}

const docs = new Map<string, Doc>();
const loading = new Map<string, Promise<Doc>>();
// Reads started before the editor asks for them, kept only briefly: a read carries the mtime it
// saw, so a change on disk since is still caught by the save that follows.
const earlyReads = new Map<string, Promise<TextFile>>();
const EARLY_READ_MS = 5000;
const savedListeners = new Set<(doc: Doc) => void>();
let onEdited: ((doc: Doc) => void) | null = null;
let factory: ModelFactory | null = null;

/** Tests hand in their own models; the program uses the code editor's. */
export function setModelFactory(next: ModelFactory | null): void {
  factory = next;
}

async function modelFactory(): Promise<ModelFactory> {
  if (!factory) {
    factory = monacoModelFactory((await loadMonaco()).monaco);
    void watchMarkers();
  }
  return factory;
}

const eolOf = (file: Pick<TextFile, "eol">) => (file.eol === "crlf" ? "CRLF" : "LF") as "CRLF" | "LF";
const conflictOf = (doc: Doc): Conflict => docStates.get().docs[doc.key]?.conflict ?? "none";
const setConflict = (doc: Doc, conflict: Conflict) => setDocView(doc.key, { conflict });

export function isDirty(doc: Doc): boolean {
  return doc.model.getAlternativeVersionId() !== doc.savedVersion;
}

function markSaved(doc: Doc, version: number): void {
  doc.savedVersion = version;
  setDocView(doc.key, { dirty: isDirty(doc), conflict: "none" });
}

function internalEdit(doc: Doc, edit: () => void): void {
  doc.internalEdit = true;
  try {
    edit();
  } finally {
    doc.internalEdit = false;
  }
}

function dropTimer(doc: Doc): void {
  if (doc.autosaveTimer) clearTimeout(doc.autosaveTimer);
  doc.autosaveTimer = null;
}

function userEdited(doc: Doc): void {
  setDocView(doc.key, { dirty: isDirty(doc) });
  dropTimer(doc);
  if (setting<string>("files.autoSave") === "afterDelay" && isDirty(doc)) {
    const delay = setting<number>("files.autoSaveDelay") ?? 1000;
    doc.autosaveTimer = setTimeout(() => {
      doc.autosaveTimer = null;
      if (docs.get(doc.key) === doc && isDirty(doc) && conflictOf(doc) === "none") void saveDoc(doc, { silent: true });
    }, delay);
  }
  onEdited?.(doc);
}

function makeDoc(path: string, model: DocModel, encoding: Encoding, mtimeMs: number, savedVersion: number): Doc {
  const doc: Doc = {
    path,
    key: pathKey(path),
    model,
    encoding,
    mtimeMs,
    savedVersion,
    autosaveTimer: null,
    saving: null,
    internalEdit: false,
    recheckAfterSave: false,
    unhook: { dispose: () => undefined },
  };
  doc.unhook = model.onDidChangeContent(() => {
    if (!doc.internalEdit) userEdited(doc);
  });
  docs.set(doc.key, doc);
  return doc;
}

/**
 * Starts reading a file whose editor is about to open, so the transfer runs while the pane's code
 * and the code editor load; `openDoc` takes the read over.
 */
export function readAhead(path: string): void {
  const key = pathKey(path);
  if (docs.has(key) || loading.has(key) || earlyReads.has(key)) return;
  const read = api.workspace.fsReadText({ path });
  read.catch(() => undefined);
  earlyReads.set(key, read);
  if (!factory) void loadMonaco().catch(() => undefined);
  setTimeout(() => earlyReads.get(key) === read && earlyReads.delete(key), EARLY_READ_MS);
}

/** Reads taken ahead of a change on disk under `paths` (every one when null) are read again. */
export function forgetEarlyReads(paths: readonly string[] | null): void {
  for (const key of [...earlyReads.keys()]) if (paths === null || paths.some((p) => isInside(key, p))) earlyReads.delete(key);
}

function takeRead(path: string): Promise<TextFile> {
  const key = pathKey(path);
  const early = earlyReads.get(key);
  earlyReads.delete(key);
  return early ?? api.workspace.fsReadText({ path });
}

async function load(path: string): Promise<Doc> {
  let file: TextFile;
  try {
    file = await takeRead(path);
  } catch (error) {
    throw new OpenError(errorMessage(error), isAppError(error) ? String(error.kind) : "Unknown");
  }
  const make = await modelFactory();
  const stale = docs.get(pathKey(path));
  if (stale) disposeDoc(stale);
  const model = make.create(path, file.content, eolOf(file));
  const doc = makeDoc(path, model, file.encoding, file.mtimeMs, model.getAlternativeVersionId());
  setDocView(doc.key, { dirty: false, conflict: "none" });
  return doc;
}

/** The open document, the load already under way, or a new load. */
export function openDoc(path: string): Promise<Doc> {
  const key = pathKey(path);
  const open = docs.get(key);
  if (open) return Promise.resolve(open);
  let pending = loading.get(key);
  if (!pending) {
    pending = load(path).finally(() => loading.delete(key));
    loading.set(key, pending);
  }
  return pending;
}

export function getDoc(path: string): Doc | undefined {
  return docs.get(pathKey(path));
}

export function allDocs(): Doc[] {
  return [...docs.values()];
}

export function dirtyDocs(): Doc[] {
  return allDocs().filter(isDirty);
}

export function onDocSaved(listener: (doc: Doc) => void): () => void {
  savedListeners.add(listener);
  return () => savedListeners.delete(listener);
}

export function setOnEdited(hook: ((doc: Doc) => void) | null): void {
  onEdited = hook;
}

/** Trailing blanks and the final newline, as the settings ask, applied as one internal edit. */
function tidyBeforeSave(doc: Doc): void {
  const trim = setting<boolean>("files.trimTrailingWhitespace") === true;
  const finalNewline = setting<boolean>("files.insertFinalNewline") === true;
  if (!trim && !finalNewline) return;
  const model = doc.model;
  const edits: { range: { startLineNumber: number; startColumn: number; endLineNumber: number; endColumn: number }; text: string }[] = [];
  const lines = model.getLineCount();
  if (trim)
    for (let line = 1; line <= lines; line++) {
      const text = model.getLineContent(line);
      const kept = text.replace(/[ \t]+$/, "");
      if (kept.length !== text.length) edits.push({ range: { startLineNumber: line, startColumn: kept.length + 1, endLineNumber: line, endColumn: text.length + 1 }, text: "" });
    }
  if (finalNewline) {
    const last = model.getLineContent(lines);
    const lastKept = trim ? last.replace(/[ \t]+$/, "") : last;
    if (lastKept !== "") edits.push({ range: { startLineNumber: lines, startColumn: last.length + 1, endLineNumber: lines, endColumn: last.length + 1 }, text: model.getEOL() });
  }
  if (edits.length > 0) internalEdit(doc, () => model.applyEdits(edits));
}

/** One write; a refused write (the file changed on disk) leads to the conflict question. */
async function writeDoc(doc: Doc, options: SaveOptions): Promise<boolean> {
  dropTimer(doc);
  tidyBeforeSave(doc);
  const version = doc.model.getAlternativeVersionId();
  const content = doc.model.getValue();
  const encoding = options.encoding ?? doc.encoding;
  const expectedMtimeMs = options.force || conflictOf(doc) === "deleted" ? null : doc.mtimeMs;
  const name = baseName(doc.path);
  try {
    const stat = await api.workspace.fsWriteText({ path: doc.path, content, encoding, expectedMtimeMs });
    doc.mtimeMs = stat.mtimeMs;
    doc.encoding = encoding;
    markSaved(doc, version);
    for (const listener of [...savedListeners]) listener(doc);
    return true;
  } catch (error) {
    if (!isErrorKind(error, "Conflict")) {
      notify("error", `Could not save ${name}: ${errorMessage(error)}`);
      return false;
    }
    setConflict(doc, "changed");
    if (options.silent) {
      notify("warning", `${name} changed on disk. Auto save paused for this file.`);
      return false;
    }
    const answer = await choose(
      "File changed on disk",
      `${name} was modified outside ZUVOFORGE after you opened it. Overwrite the version on disk with your changes, or discard your changes and reload?`,
      [
        { label: "Cancel", value: "cancel" },
        { label: "Reload from disk", value: "reload" },
        { label: "Overwrite", value: "overwrite", primary: true, danger: true },
      ],
    );
    if (answer === "overwrite") return writeDoc(doc, { ...options, force: true });
    if (answer === "reload") await revertDoc(doc);
    return false;
  }
}

/** Saves never overlap: a save waits for the one before it. */
export function saveDoc(doc: Doc, options: SaveOptions = {}): Promise<boolean> {
  const previous = doc.saving;
  const run = (async () => {
    if (previous) await previous.catch(() => false);
    return writeDoc(doc, options);
  })();
  doc.saving = run;
  void run
    .catch(() => false)
    .then(() => {
      if (doc.saving !== run) return;
      doc.saving = null;
      if (doc.recheckAfterSave) {
        doc.recheckAfterSave = false;
        void handleDiskChange(doc.path);
      }
    });
  return run;
}

export async function saveAll(): Promise<boolean> {
  const results = await Promise.all(dirtyDocs().map((doc) => saveDoc(doc)));
  return results.every(Boolean);
}

/** Reloads from disk; with `dirtyGuard` a document with unsaved edits only gets a conflict. */
export async function revertDoc(doc: Doc, dirtyGuard = false): Promise<void> {
  let file: TextFile;
  try {
    file = await api.workspace.fsReadText({ path: doc.path });
  } catch (error) {
    if (docs.get(doc.key) === doc) notify("error", `Could not reload ${baseName(doc.path)}: ${errorMessage(error)}`);
    return;
  }
  if (docs.get(doc.key) !== doc) return;
  if (dirtyGuard && isDirty(doc)) {
    setConflict(doc, "changed");
    return;
  }
  dropTimer(doc);
  internalEdit(doc, () => {
    const eol = eolOf(file);
    if ((doc.model.getEOL() === "\r\n" ? "CRLF" : "LF") !== eol) doc.model.setEOL(eol);
    const wanted = eol === "CRLF" ? file.content.replace(/\r?\n/g, "\r\n") : file.content;
    if (doc.model.getValue() !== wanted) doc.model.applyEdits([{ range: doc.model.getFullModelRange(), text: file.content }]);
  });
  doc.encoding = file.encoding;
  doc.mtimeMs = file.mtimeMs;
  markSaved(doc, doc.model.getAlternativeVersionId());
}

/** A file-system change touched this document's path. */
export async function handleDiskChange(path: string): Promise<void> {
  const doc = docs.get(pathKey(path));
  if (!doc) return;
  if (doc.saving) {
    doc.recheckAfterSave = true;
    return;
  }
  let mtimeMs: number;
  try {
    mtimeMs = (await api.workspace.fsStat({ path: doc.path })).mtimeMs;
  } catch (error) {
    if (isErrorKind(error, "NotFound") && docs.get(doc.key) === doc) setConflict(doc, "deleted");
    return;
  }
  if (docs.get(doc.key) !== doc) return;
  if (doc.saving) {
    doc.recheckAfterSave = true;
    return;
  }
  if (mtimeMs === doc.mtimeMs) {
    if (conflictOf(doc) === "deleted") setConflict(doc, "none");
    return;
  }
  if (isDirty(doc)) setConflict(doc, "changed");
  else await revertDoc(doc, true);
}

/** The document moves to a new path with its text, encoding, line ending and disk time. */
export async function renameDoc(oldPath: string, newPath: string): Promise<Doc | undefined> {
  const old = docs.get(pathKey(oldPath));
  if (!old) return undefined;
  const make = await modelFactory();
  const dirty = isDirty(old);
  const eol = old.model.getEOL() === "\r\n" ? "CRLF" : "LF";
  const text = old.model.getValue();
  const conflict = conflictOf(old);
  disposeDoc(old);
  const model = make.create(newPath, text, eol);
  const doc = makeDoc(newPath, model, old.encoding, old.mtimeMs, dirty ? -1 : model.getAlternativeVersionId());
  setDocView(doc.key, { dirty, conflict });
  return doc;
}

export function disposeDoc(doc: Doc): void {
  dropTimer(doc);
  doc.unhook.dispose();
  if (docs.get(doc.key) === doc) {
    docs.delete(doc.key);
    dropDocView(doc.key);
  }
  if (!doc.model.isDisposed()) doc.model.dispose();
}

/** Disposes every document no pane shows, dirty ones only with `discardDirty`. */
export function releaseUnreferenced(shown: ReadonlySet<string>, options: { discardDirty?: boolean } = {}): void {
  for (const doc of allDocs()) if (!shown.has(doc.key) && (options.discardDirty || !isDirty(doc))) disposeDoc(doc);
}

/** Saves every dirty document without a conflict, silently (auto-save on focus change). */
export function saveOnFocusChange(): void {
  if (setting<string>("files.autoSave") !== "onFocusChange") return;
  for (const doc of dirtyDocs()) if (conflictOf(doc) === "none") void saveDoc(doc, { silent: true });
}

/** Sets the line ending as an undoable edit, so the document becomes dirty. */
export function setDocEol(doc: Doc, eol: "CRLF" | "LF"): void {
  doc.model.setEOL(eol);
}

export function conflictState(doc: Doc): Conflict {
  return conflictOf(doc);
}
