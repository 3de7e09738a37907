import { commands } from "../commands/registry";
import { activeDocumentPath } from "../documents/paneDocs";
import { api } from "../ipc/api";
import { setting } from "../settings/useSettings";
import { pick, prompt } from "../ui/dialogs";
import { firstRoot } from "../workspace/workspaceStore";
import { activeEditorPlace } from "./editorPlace";
import { askInput, type InputAsker } from "./inputs";
import type { TaskInput } from "../services/tasks/task";
import type { VariableContext } from "../services/tasks/variables";

// The workbench's side of the variables: taken when a run starts, asking the user through the
// palette's picker and the prompt dialog.

const asker: InputAsker = {
  async pick(title, options) {
    const chosen = await pick(options.map((o) => ({ id: o.value, label: o.label, ...(o.label !== o.value ? { description: o.value } : {}), current: o.current })), title, { title });
    return chosen?.id ?? null;
  },
  prompt: (title, value, password) => prompt(title, { value, password }),
  runCommand: (id, args) => runForValue(id, args),
};

/** Runs a workbench command for its result; a command that is not there gives nothing. */
async function runForValue(id: string, args?: unknown): Promise<unknown> {
  const command = commands.get(id);
  if (!command || (command.when && !command.when())) return undefined;
  return command.run(undefined, ...(args === undefined ? [] : [args]));
}

export function liveVariableContext(inputs: readonly TaskInput[], cwd: string | null = null): VariableContext {
  const { line, selectedText } = activeEditorPlace();
  return {
    root: firstRoot(),
    file: activeDocumentPath(),
    line,
    selectedText,
    cwd,
    env: (name) => api.terminals.envVar({ name }),
    config: (key) => setting(key),
    input: (id) => askInput(inputs, id, asker),
    command: (id) => runForValue(id),
  };
}
