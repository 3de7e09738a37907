import { setTaskHost } from "./extensionTasks";
import { closeExtensionTerminals, createTerminal, disposeTerminal, sendText, setCollectionEnvironment, showTerminal, type TerminalOptions } from "./extensionTerminals";
import type { HostChannel } from "../services/tasks/hostChannel";
import { hostTaskFrom, taskFromHost, type HostTask } from "./hostTask";
import { ptyExit, ptyInput, ptyName, ptyWrite, setPtyHost } from "./ptyStore";
import { allTasks, runTask, terminateRun } from "./tasksService";
import { announceTerminals } from "./terminalAnnouncer";

// The extension host's requests about tasks and terminals, served while it runs.
export function bridgeTaskHost(rpc: HostChannel): () => void {
  setTaskHost(rpc);
  setPtyHost(rpc);
  rpc.on("tasks.fetch", async (filter: { type?: string } | null) => {
    const { tasks } = await allTasks(filter?.type);
    return tasks.filter((t) => !filter?.type || t.type === filter.type).map(hostTaskFrom);
  });
  rpc.on("tasks.execute", async (dto: HostTask) => {
    const { tasks } = await allTasks();
    const task = (typeof dto?.windowKey === "string" ? tasks.find((t) => t.key === dto.windowKey) : undefined) ?? taskFromHost(dto);
    if (task.execution.kind === "none" && task.dependsOn.length === 0 && (task.type === "shell" || task.type === "process")) throw new Error(`the task "${task.label}" has nothing to run`);
    return new Promise<string>((resolve, reject) => {
      void runTask(task, tasks, { quiet: true, onStarted: resolve }).then((outcome) => {
        if (!outcome.ok) reject(new Error(outcome.error ?? `the task "${task.label}" could not run`));
        else if (outcome.runId) resolve(outcome.runId);
        else reject(new Error(`the task "${task.label}" has nothing to run`));
      });
    });
  });
  rpc.on("tasks.terminate", (runId: string) => terminateRun(String(runId)));
  const closed = (id: string, code: number | null) => rpc.notify("terminal.closed", id, code);
  rpc.on("terminal.create", (id: string, extensionId: string | null, options: TerminalOptions) => createTerminal(String(id), extensionId, options ?? {}, closed));
  rpc.on("terminal.sendText", (id: string, text: string, addNewLine: boolean) => sendText(String(id), String(text ?? ""), addNewLine !== false, ptyInput));
  rpc.on("terminal.show", (id: string) => showTerminal(String(id)));
  rpc.on("terminal.dispose", (id: string) => disposeTerminal(String(id)));
  rpc.on("terminal.ptyWrite", (id: string, data: string) => ptyWrite(String(id), String(data ?? "")));
  rpc.on("terminal.ptyExit", (id: string, code: number | null) => ptyExit(String(id), typeof code === "number" ? code : null));
  rpc.on("terminal.ptyName", (id: string, name: string) => ptyName(String(id), String(name ?? "")));
  rpc.on("terminal.environment", (env: Record<string, string> | null) => {
    const clean: Record<string, string> = {};
    for (const [k, v] of Object.entries(env ?? {})) if (typeof v === "string") clean[k] = v;
    setCollectionEnvironment(clean);
  });
  const stopAnnouncing = announceTerminals(rpc);
  return () => {
    stopAnnouncing();
    setTaskHost(null);
    closeExtensionTerminals();
    setPtyHost(null);
  };
}
