import type { TaskInput } from "../services/tasks/task";

// Asking the user for a "${input:id}" of tasks.json or launch.json.

export interface InputAsker {
  pick(title: string, options: { label: string; value: string; current: boolean }[]): Promise<string | null>;
  prompt(title: string, value: string, password: boolean): Promise<string | null>;
  runCommand(command: string, args: unknown): Promise<unknown>;
}

export function undefinedInputText(id: string): string {
  return `No input "${id}" is defined in the inputs of tasks.json or launch.json.`;
}

/** The input's value, or null when the user cancelled; an id no input defines is an error. */
export async function askInput(inputs: readonly TaskInput[], id: string, asker: InputAsker): Promise<string | null> {
  const input = inputs.find((i) => i.id === id);
  if (!input) throw new Error(undefinedInputText(id));
  const title = input.description ?? input.id;
  if (input.type === "pickString") {
    return asker.pick(title, input.options.map((o) => ({ ...o, current: o.value === input.default })));
  }
  if (input.type === "command") {
    const value = await asker.runCommand(input.command ?? "", input.args);
    return value === null || value === undefined ? null : typeof value === "string" ? value : JSON.stringify(value);
  }
  return asker.prompt(title, input.default ?? "", input.password);
}
