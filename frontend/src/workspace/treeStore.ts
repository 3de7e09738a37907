import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { DirEntry, WorkspaceInfo } from "../ipc/types";
import { createStore, useStore, type Store } from "../store/store";
import { isInside, parentPath, pathKey } from "../base/pathKeys";

// The workspace tree behind the explorer, the palette's file search and "reveal": folder
// listings by path key, loaded lazily, refreshed by file-system changes. Loads of one folder never
// overlap: a refresh that arrives while a listing runs lists the folder once more afterwards, so
// a burst of changes costs at most two listings per folder and the last listing always wins.

export interface DirRecord {
  entries: DirEntry[] | null;
  loading: boolean;
  error: string | null;
}

export type TreeEdit = { kind: "new-file" | "new-folder"; parent: string } | { kind: "rename"; path: string };

export interface TreeClipboard {
  paths: string[];
  mode: "copy" | "cut";
}

export interface FileListResult {
  files: string[];
  truncated: boolean;
}

export interface TreeState {
  info: WorkspaceInfo | null;
  dirs: Readonly<Record<string, DirRecord>>;
  expanded: Readonly<Record<string, true>>;
  selection: string | null;
  edit: TreeEdit | null;
  clipboard: TreeClipboard | null;
  fileList: FileListResult | null;
  folderList: string[] | null;
}

export interface TreeBackend {
  listDir(path: string): Promise<DirEntry[]>;
  listFiles(limit: number): Promise<FileListResult>;
  listFolders(): Promise<string[]>;
}

const FILE_LIST_LIMIT = 100000;

const defaultBackend: TreeBackend = {
  listDir: (path) => api.workspace.fsListDir({ path }),
  listFiles: (limit) => api.search.fsListFiles({ limit }) as Promise<FileListResult>,
  listFolders: () => api.search.fsListFolders() as Promise<string[]>,
};

const EMPTY: TreeState = { info: null, dirs: {}, expanded: {}, selection: null, edit: null, clipboard: null, fileList: null, folderList: null };

export class WorkspaceTreeStore {
  readonly store: Store<TreeState> = createStore<TreeState>(EMPTY);
  private generation = 0;
  private readonly inflight = new Map<string, Promise<void>>();
  private readonly again = new Set<string>();
  private fileListLoad: Promise<FileListResult> | null = null;
  private folderListLoad: Promise<string[]> | null = null;

  constructor(private readonly backend: TreeBackend = defaultBackend) {}

  get(): TreeState {
    return this.store.get();
  }

  /** A new workspace clears everything and expands every root. */
  setInfo(info: WorkspaceInfo | null): void {
    this.generation++;
    this.inflight.clear();
    this.again.clear();
    this.fileListLoad = null;
    this.folderListLoad = null;
    const expanded: Record<string, true> = {};
    for (const root of info?.roots ?? []) expanded[pathKey(root)] = true;
    this.store.set({ ...EMPTY, info, expanded });
  }

  roots(): string[] {
    return this.get().info?.roots.map(pathKey) ?? [];
  }

  isRoot(path: string): boolean {
    const key = pathKey(path);
    return this.roots().includes(key);
  }

  rootOf(path: string): string | null {
    return this.roots().find((r) => isInside(path, r)) ?? null;
  }

  private patchDir(key: string, patch: Partial<DirRecord>): void {
    this.store.set((s) => {
      const old = s.dirs[key] ?? { entries: null, loading: false, error: null };
      return { ...s, dirs: { ...s.dirs, [key]: { ...old, ...patch } } };
    });
  }

  /** Lists a folder, keeping the old entries while it loads. */
  loadDir(path: string): Promise<void> {
    const key = pathKey(path);
    const running = this.inflight.get(key);
    if (running) {
      this.again.add(key);
      return running;
    }
    const generation = this.generation;
    const run = async () => {
      do {
        this.again.delete(key);
        this.patchDir(key, { loading: true });
        try {
          const entries = await this.backend.listDir(key);
          if (generation !== this.generation) return;
          this.patchDir(key, { entries, loading: false, error: null });
        } catch (error) {
          if (generation !== this.generation) return;
          this.patchDir(key, { loading: false, error: errorMessage(error) });
        }
      } while (this.again.has(key) && generation === this.generation);
    };
    const promise = run().finally(() => {
      if (this.inflight.get(key) === promise) this.inflight.delete(key);
    });
    this.inflight.set(key, promise);
    return promise;
  }

  toggle(path: string): void {
    const key = pathKey(path);
    if (this.get().expanded[key]) {
      this.store.set((s) => {
        const expanded = { ...s.expanded };
        delete expanded[key];
        return { ...s, expanded };
      });
    } else void this.expand(key);
  }

  /** Marks a folder expanded and lists it when it has no entries yet. */
  expand(path: string): Promise<void> {
    const key = pathKey(path);
    if (!this.get().expanded[key]) this.store.set((s) => ({ ...s, expanded: { ...s.expanded, [key]: true } }));
    return this.get().dirs[key]?.entries ? Promise.resolve() : this.loadDir(key);
  }

  collapseAll(): void {
    const expanded: Record<string, true> = {};
    for (const root of this.roots()) expanded[root] = true;
    this.store.update({ expanded });
  }

  /** Reloads known folders: all of them (null), or each given path and its parent. */
  refresh(paths: readonly string[] | null): Promise<void> {
    this.fileListLoad = null;
    this.folderListLoad = null;
    const s = this.get();
    const known = s.dirs;
    const targets = new Set<string>();
    if (paths === null) for (const key of Object.keys(known)) targets.add(key);
    else
      for (const path of paths) {
        const key = pathKey(path);
        if (known[key]) targets.add(key);
        const parent = parentPath(key);
        if (known[parent]) targets.add(parent);
      }
    if (s.fileList !== null || s.folderList !== null) this.store.update({ fileList: null, folderList: null });
    return Promise.all([...targets].map((key) => this.loadDir(key))).then(() => undefined);
  }

  select(path: string | null): void {
    const selection = path === null ? null : pathKey(path);
    if (this.get().selection !== selection) this.store.update({ selection });
  }

  setEdit(edit: TreeEdit | null): void {
    this.store.update({ edit });
  }

  setClipboard(clipboard: TreeClipboard | null): void {
    this.store.update({ clipboard });
  }

  /** Expands the root and every folder above `path` from the top down, then selects it. */
  async revealPath(path: string): Promise<void> {
    const root = this.rootOf(path);
    if (!root) return;
    const key = pathKey(path);
    const chain: string[] = [];
    for (let p = parentPath(key); isInside(p, root) && p !== root; p = parentPath(p)) chain.unshift(p);
    await this.expand(root);
    for (const folder of chain) await this.expand(folder);
    this.select(key);
  }

  loadFileList(): Promise<FileListResult> {
    const cached = this.get().fileList;
    if (cached) return Promise.resolve(cached);
    const generation = this.generation;
    this.fileListLoad ??= this.backend.listFiles(FILE_LIST_LIMIT).then((fileList) => {
      if (generation === this.generation) this.store.update({ fileList });
      return fileList;
    });
    return this.fileListLoad;
  }

  loadFolderList(): Promise<string[]> {
    const cached = this.get().folderList;
    if (cached) return Promise.resolve(cached);
    const generation = this.generation;
    this.folderListLoad ??= this.backend.listFolders().then((folderList) => {
      if (generation === this.generation) this.store.update({ folderList });
      return folderList;
    });
    return this.folderListLoad;
  }

  /** The roots plus the given folders become the expanded set (a restored session). */
  setExpandedList(paths: readonly string[]): void {
    const expanded: Record<string, true> = {};
    for (const root of this.roots()) expanded[root] = true;
    for (const p of paths) if (this.rootOf(p)) expanded[pathKey(p)] = true;
    this.store.update({ expanded });
  }

  /** The expanded folders that are not roots (what a saved session keeps). */
  expandedList(): string[] {
    const roots = new Set(this.roots());
    return Object.keys(this.get().expanded).filter((k) => !roots.has(k));
  }

  /** The folder actions on `path` apply to: a folder itself, a file's folder, or the first root. */
  folderFor(path: string | null): string | null {
    if (path === null) return this.roots()[0] ?? null;
    const key = pathKey(path);
    if (this.isRoot(key)) return key;
    const listed = this.get().dirs[parentPath(key)]?.entries?.find((e) => pathKey(e.path) === key);
    return listed?.kind === "dir" ? key : parentPath(key);
  }

  /** Starts an inline new file or folder in `folder`, expanding it. */
  startNewEntry(kind: "new-file" | "new-folder", folder: string): void {
    void this.expand(folder);
    this.setEdit({ kind, parent: pathKey(folder) });
  }

  /** The names listed in a folder, or null when it has not been listed. */
  namesIn(folder: string): string[] | null {
    return this.get().dirs[pathKey(folder)]?.entries?.map((e) => e.name) ?? null;
  }
}

export const workspaceTree = new WorkspaceTreeStore();

export function useTree<S>(select: (s: TreeState) => S): S {
  return useStore(workspaceTree.store, select);
}
