// `workspace.fs` for "file" URIs, with Node's fs; other schemes are not offered.
import * as fs from "node:fs";
import * as path from "node:path";
import { FileSystemError, FileType, Uri } from "../types";
import { notOfferedError } from "../notOffered";

function filePath(uri: Uri): string {
  if (uri.scheme !== "file") throw notOfferedError(`workspace.fs for "${uri.scheme}:" URIs`);
  return uri.fsPath;
}

function translate(error: unknown, uri: Uri): Error {
  const code = (error as NodeJS.ErrnoException)?.code;
  if (code === "ENOENT") return FileSystemError.FileNotFound(uri);
  if (code === "EEXIST") return FileSystemError.FileExists(uri);
  if (code === "ENOTDIR") return FileSystemError.FileNotADirectory(uri);
  if (code === "EISDIR") return FileSystemError.FileIsADirectory(uri);
  if (code === "EACCES" || code === "EPERM") return FileSystemError.NoPermissions(uri);
  return error instanceof Error ? error : new Error(String(error));
}

function typeOf(stat: fs.Stats, linked: boolean): FileType {
  const base = stat.isDirectory() ? FileType.Directory : stat.isFile() ? FileType.File : FileType.Unknown;
  return linked ? base | FileType.SymbolicLink : base;
}

async function guarded<T>(uri: Uri, work: (file: string) => Promise<T>): Promise<T> {
  const file = filePath(uri);
  try {
    return await work(file);
  } catch (error) {
    throw translate(error, uri);
  }
}

export const fileSystem = {
  stat: (uri: Uri) =>
    guarded(uri, async (file) => {
      const link = await fs.promises.lstat(file);
      const stat = link.isSymbolicLink() ? await fs.promises.stat(file) : link;
      return { type: typeOf(stat, link.isSymbolicLink()), ctime: stat.ctimeMs, mtime: stat.mtimeMs, size: stat.size, permissions: stat.mode & 0o200 ? undefined : 1 };
    }),
  readDirectory: (uri: Uri) =>
    guarded(uri, async (file) => {
      const entries = await fs.promises.readdir(file, { withFileTypes: true });
      return Promise.all(
        entries.map(async (entry): Promise<[string, FileType]> => {
          if (!entry.isSymbolicLink()) return [entry.name, entry.isDirectory() ? FileType.Directory : entry.isFile() ? FileType.File : FileType.Unknown];
          const target = await fs.promises.stat(path.join(file, entry.name)).catch(() => undefined);
          return [entry.name, (target ? typeOf(target, false) : FileType.Unknown) | FileType.SymbolicLink];
        }),
      );
    }),
  createDirectory: (uri: Uri) => guarded(uri, async (file) => void (await fs.promises.mkdir(file, { recursive: true }))),
  readFile: (uri: Uri) => guarded(uri, async (file) => new Uint8Array(await fs.promises.readFile(file))),
  writeFile: (uri: Uri, content: Uint8Array) =>
    guarded(uri, async (file) => {
      await fs.promises.mkdir(path.dirname(file), { recursive: true });
      await fs.promises.writeFile(file, content);
    }),
  delete: (uri: Uri, options: { recursive?: boolean } = {}) => guarded(uri, (file) => fs.promises.rm(file, { recursive: options.recursive === true })),
  rename: (from: Uri, to: Uri, options: { overwrite?: boolean } = {}) =>
    guarded(from, async (file) => {
      const target = filePath(to);
      if (!options.overwrite && fs.existsSync(target)) throw FileSystemError.FileExists(to);
      await fs.promises.rename(file, target);
    }),
  copy: (from: Uri, to: Uri, options: { overwrite?: boolean } = {}) =>
    guarded(from, (file) => fs.promises.cp(file, filePath(to), { recursive: true, force: options.overwrite === true, errorOnExist: options.overwrite !== true })),
  isWritableFileSystem: (scheme: string) => (scheme === "file" ? true : undefined),
};
