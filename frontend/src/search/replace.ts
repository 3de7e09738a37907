import { plural } from "../base/format";
import { baseName } from "../base/pathKeys";
import { getDoc, isDirty } from "../documents/registry";
import { refreshGit } from "../git/gitStore";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { confirm } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { run, searchStore, toQuery } from "./searchStore";

// Replace All and Replace in File: files with unsaved edits are left out, so the back end's write
// never races an edit that is not on disk yet.

export function confirmText(count: number, files: number, replacement: string, skipped: number, truncated: boolean): string {
  let text = `Replace ${plural(count, "occurrence")} in ${plural(files, "file")} with "${replacement}"?`;
  if (skipped > 0) text += `\n\n${plural(skipped, "file")} with unsaved changes will be skipped.`;
  if (truncated) text += "\n\nThe result list hit its limit, so these files may hold more matches than are shown; all of them will be replaced.";
  return text;
}

export async function replaceInFiles(paths: string[]): Promise<void> {
  const { form, results } = searchStore.get();
  if (!results) return;
  const wanted = new Set(paths);
  const files = results.files.filter((f) => wanted.has(f.path));
  const isClean = (path: string) => {
    const doc = getDoc(path);
    return !(doc && isDirty(doc));
  };
  const clean = files.filter((f) => isClean(f.path));
  if (clean.length === 0) {
    notify("warning", "All matching files have unsaved changes. Save them before replacing.");
    return;
  }
  const count = clean.reduce((sum, f) => sum + f.matches.length, 0);
  const text = confirmText(count, clean.length, form.replacement, files.length - clean.length, results.truncated);
  if (!(await confirm("Replace", text, { confirmLabel: "Replace" }))) return;
  try {
    const result = await api.search.searchReplace({ query: toQuery(form), replacement: form.replacement, paths: clean.map((f) => f.path) });
    notify("success", `Replaced ${plural(result.replacements, "occurrence")} in ${plural(result.filesChanged, "file")}.`);
    for (const [path, reason] of result.failed) notify("error", `${baseName(path)}: ${reason}`);
  } catch (e) {
    notify("error", `Replace failed: ${errorMessage(e)}`);
  }
  void run();
  void refreshGit();
}
