// The ExtensionContext handed to `activate`: state files, secrets, and the extension's folders
// under the data folder's `exthost` folder.
import * as path from "node:path";
import { Emitter } from "./event";
import { FileMemento } from "./memento";
import type { LoadedExtension } from "./extensions";
import type { Endpoint } from "./rpc";
import { ExtensionMode, Uri } from "./types";
import { notOffered } from "./notOffered";

export interface ContextPaths {
  dataDir: string;
  workspaceId: string | null;
}

/** A name safe as one path segment: what an extension id may hold, nothing that climbs out. */
export function folderName(id: string): string {
  const name = id.toLowerCase();
  if (!/^[a-z0-9][a-z0-9._-]*$/.test(name) || name.includes("..")) throw new Error(`"${id}" is not a valid extension id.`);
  return name;
}

export class SecretStorage {
  private readonly changed = new Emitter<{ key: string }>();
  readonly onDidChange = this.changed.event;

  constructor(private readonly rpc: Endpoint, private readonly extensionId: string) {}

  get(key: string): Promise<string | undefined> {
    return this.rpc.call<string | null>("secrets.get", this.extensionId, key).then((v) => v ?? undefined);
  }
  store(key: string, value: string): Promise<void> {
    return this.rpc.call("secrets.store", this.extensionId, key, value).then(() => undefined);
  }
  delete(key: string): Promise<void> {
    return this.rpc.call("secrets.delete", this.extensionId, key).then(() => undefined);
  }
  keys(): Promise<string[]> {
    return Promise.reject(new Error("Listing secret keys is not offered by ZUVOFORGE."));
  }
  fireChanged(key: string): void {
    this.changed.fire({ key });
  }
}

export function createContext(extension: LoadedExtension, paths: ContextPaths, secrets: SecretStorage, apiExtension: unknown) {
  const name = folderName(extension.id);
  const root = path.join(paths.dataDir, "exthost");
  const workspaceFolder = paths.workspaceId ? folderName(paths.workspaceId) : null;
  const globalState = new FileMemento(path.join(root, "state", "global", `${name}.json`));
  const workspaceState = new FileMemento(path.join(root, "state", "workspace", workspaceFolder ?? "empty", `${name}.json`));
  const storage = workspaceFolder ? Uri.file(path.join(root, "workspaceStorage", workspaceFolder, name)) : undefined;
  const globalStorage = Uri.file(path.join(root, "globalStorage", name));
  const log = Uri.file(path.join(root, "logs", name));
  const variables = new Map<string, unknown>();
  return {
    subscriptions: extension.subscriptions,
    workspaceState,
    globalState,
    secrets,
    extensionUri: Uri.file(extension.dir),
    extensionPath: extension.dir,
    extension: apiExtension,
    extensionMode: ExtensionMode.Production,
    storageUri: storage,
    storagePath: storage?.fsPath,
    globalStorageUri: globalStorage,
    globalStoragePath: globalStorage.fsPath,
    logUri: log,
    logPath: log.fsPath,
    asAbsolutePath: (relative: string) => path.join(extension.dir, relative),
    environmentVariableCollection: {
      persistent: true,
      description: undefined,
      replace: (variable: string, value: string) => void variables.set(variable, { type: 1, value }),
      append: (variable: string, value: string) => void variables.set(variable, { type: 2, value }),
      prepend: (variable: string, value: string) => void variables.set(variable, { type: 3, value }),
      get: (variable: string) => variables.get(variable),
      forEach: (callback: (variable: string, mutator: unknown) => void) => variables.forEach((m, v) => callback(v, m)),
      delete: (variable: string) => void variables.delete(variable),
      clear: () => variables.clear(),
      getScoped: () => undefined,
      [Symbol.iterator]: () => variables.entries(),
    },
    get languageModelAccessInformation() {
      return notOffered("ExtensionContext.languageModelAccessInformation")();
    },
  };
}
