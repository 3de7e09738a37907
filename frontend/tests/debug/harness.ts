import { DebugService, type AdapterSource, type DebugEnv, type PreTaskOutcome } from "../../src/debug/debugService";
import { parseLaunchJson, type LaunchFile } from "../../src/debug/launchJson";
import type { DebugTransport } from "../../src/debug/transport";
import { askInput } from "../../src/tasks/inputs";
import { resolveDeep } from "../../src/services/tasks/variables";

// A debug service over a launch.json of the test's, with the workbench's side recorded and the
// adapters made by the test.

export const LAUNCH = `{
  "configurations": [
    { "name": "App", "type": "mock", "request": "launch", "program": "\${workspaceFolder}/app.py" },
    { "name": "Broken", "type": "mock", "request": "launch" },
    { "name": "Ask", "type": "mock", "request": "launch", "token": "\${input:token}", "other": "\${input:nope}" },
    { "name": "Unknown", "type": "mock", "request": "launch", "keep": "\${notAVariable} \${workspaceFolderBasename}" },
    { "name": "WithTasks", "type": "mock", "request": "launch", "preLaunchTask": "build", "postDebugTask": "clean" }
  ],
  "compounds": [{ "name": "Both", "configurations": ["App", "Broken"] }],
  "inputs": [{ "id": "token", "type": "promptString", "password": true }]
}`;

export interface HarnessOptions<T extends DebugTransport> {
  host?: boolean;
  adapter?: (config: Record<string, unknown>) => T;
  /** What a prompted input answers; null cancels. */
  answer?: string | null;
  tasks?: Record<string, PreTaskOutcome>;
  launch?: string;
}

export interface Harness<T extends DebugTransport> {
  service: DebugService;
  env: DebugEnv & { errors: string[]; infos: string[]; tasks: string[] };
  adapters: Map<string, T>;
  started: Record<string, unknown>[];
  stopped: string[];
}

export function harness<T extends DebugTransport>(options: HarnessOptions<T>): Harness<T> {
  const launch: LaunchFile = parseLaunchJson(options.launch ?? LAUNCH);
  const errors: string[] = [];
  const infos: string[] = [];
  const tasks: string[] = [];
  const adapters = new Map<string, T>();
  const started: Record<string, unknown>[] = [];
  const stopped: string[] = [];
  const env: Harness<T>["env"] = {
    errors, infos, tasks,
    folder: () => "/work/proj",
    trusted: () => true,
    readLaunch: async () => launch,
    warn: (t) => errors.push(t),
    info: (t) => infos.push(t),
    error: (t) => errors.push(t),
    debugAnyway: async () => false,
    runTask: async (name) => (tasks.push(name), options.tasks?.[name] ?? { kind: "missing" }),
    substitute: (config, file) =>
      resolveDeep(config, {
        root: "/work/proj", file: null, line: null, selectedText: null, cwd: null,
        env: async () => null, config: () => undefined, command: async () => undefined,
        input: (id) => askInput(file.inputs, id, { pick: async () => null, prompt: async () => options.answer ?? null, runCommand: async () => null }),
      }, new Map()),
    openLaunchJson: () => undefined,
    openConsole: () => undefined,
    runInTerminal: async () => 4242,
    stopped: (id) => stopped.push(id),
    delay: async () => undefined,
    chooseDebugger: async (list) => list[0],
  };
  const source: AdapterSource = {
    running: () => options.host !== false,
    debuggers: () => [],
    resolve: async (config) => config,
    provideConfigurations: async () => [],
    start: async (d) => {
      started.push(d.configuration);
      if (!options.adapter) throw new Error("no adapter");
      const adapter = options.adapter(d.configuration);
      adapters.set(d.id, adapter);
      return adapter;
    },
    stop: (id) => adapters.get(id)?.close(),
    notify: () => undefined,
  };
  return { service: new DebugService(env, source), env, adapters, started, stopped };
}

