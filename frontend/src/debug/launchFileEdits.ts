import { parseJsonc } from "../base/jsonc";
import { setJsoncMember } from "../settings/jsoncEdit";
import { isRecord } from "../services/tasks/task";

// Writing launch.json: a new file for a debugger's configurations, and one more configuration.

/** A new launch.json: tab-indented, with three comment lines after the opening brace. */
export function newLaunchJson(configurations: readonly Record<string, unknown>[]): string {
  const body = JSON.stringify({ version: "0.2.0", configurations }, null, "\t");
  return `{\n${[
    "\t// Use IntelliSense to learn about possible attributes.",
    "\t// Hover to view descriptions of existing attributes.",
    "\t// For more information, see the documentation of launch configurations.",
  ].join("\n")}\n${body.slice(2)}\n`;
}

/** The file with `config` appended to its configurations; the rest of the file is kept as written. */
export function withConfiguration(text: string, config: Record<string, unknown>): string {
  const doc = parseJsonc(text);
  if (!isRecord(doc)) throw new SyntaxError("launch.json must hold an object");
  const list = Array.isArray(doc.configurations) ? doc.configurations : [];
  return setJsoncMember(text, "configurations", [...list, config]);
}
