// The `vscode` object of one extension: the value types plus the namespaces built for it.
import * as types from "../types";
import type { Host } from "../host";
import type { LoadedExtension } from "../extensions";
import { notOffered, notOfferedNamespace } from "../notOffered";
import { createEnv } from "./env";
import { createExtensions } from "./extensionsApi";
import { createWindow } from "./window";
import { createWorkspace } from "./workspace";
import { createLanguages } from "./languages";
import { Services } from "./services";
import { DebugHub, createDebug } from "./debug";
import * as debugTypes from "./debugTypes";
import { TaskHub, createTasks } from "./tasks";
import * as taskTypes from "./taskTypes";
import { Terminals } from "./terminals";

export function createApiFactory(host: Host): (extension: LoadedExtension | undefined) => any {
  const services = new Services(host);
  const debugHub = new DebugHub(host);
  const terminals = new Terminals(host);
  const taskHub = new TaskHub(host, terminals);
  const cache = new Map<string, any>();
  return (extension) => {
    const key = extension?.key ?? "";
    let api = cache.get(key);
    if (!api) cache.set(key, (api = createApi(host, services, { debugHub, terminals, taskHub }, extension)));
    return api;
  };
}

interface Hubs {
  debugHub: DebugHub;
  terminals: Terminals;
  taskHub: TaskHub;
}

function createApi(host: Host, services: Services, { debugHub, terminals, taskHub }: Hubs, extension: LoadedExtension | undefined) {
  const commands = {
    registerCommand: (id: string, handler: (...a: unknown[]) => unknown, thisArg?: unknown) => host.commands.register(id, handler, thisArg),
    registerTextEditorCommand: (id: string, handler: (...a: unknown[]) => unknown, thisArg?: unknown) =>
      host.commands.register(id, (...args) => {
        const editor = services.editors.active();
        if (!editor) return undefined;
        return handler.call(thisArg, editor.api, { replace() {}, insert() {}, delete() {}, setEndOfLine() {} }, ...args);
      }),
    executeCommand: (id: string, ...args: unknown[]) => host.commands.execute(id, ...args),
    getCommands: (filterInternal = false) => host.commands.list(filterInternal),
  };
  return {
    version: "1.110.0",
    ...types,
    ...debugTypes,
    ...taskTypes,
    commands,
    env: createEnv(host, services),
    extensions: createExtensions(host),
    window: Object.defineProperties(createWindow(host, services, extension), terminals.members(extension)),
    workspace: createWorkspace(host, services, extension),
    languages: createLanguages(host, services, extension),
    l10n: {
      bundle: undefined,
      uri: undefined,
      t: (message: string | { message: string; args?: unknown[] }, ...args: unknown[]) => {
        const text = typeof message === "string" ? message : message.message;
        const values = typeof message === "string" ? (args.length === 1 && typeof args[0] === "object" ? args[0] : args) : (message.args ?? []);
        return text.replace(/\{(\w+)\}/g, (whole, name) => {
          const value = (values as Record<string, unknown>)[name];
          return value === undefined ? whole : String(value);
        });
      },
    },
    notebooks: notOfferedNamespace("notebooks"),
    scm: notOfferedNamespace("scm"),
    comments: notOfferedNamespace("comments"),
    tests: notOfferedNamespace("tests"),
    authentication: notOfferedNamespace("authentication"),
    chat: notOfferedNamespace("chat"),
    lm: notOfferedNamespace("lm"),
    tasks: createTasks(host, taskHub, extension),
    debug: createDebug(host, debugHub, extension),
    NotebookCellKind: { Markup: 1, Code: 2 },
    NotebookData: notOffered("NotebookData"),
    NotebookCellData: notOffered("NotebookCellData"),
    NotebookRange: notOffered("NotebookRange"),
    TestRunProfileKind: { Run: 1, Debug: 2, Coverage: 3 },
  };
}
