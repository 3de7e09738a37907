import { loadMonaco } from "../components/loaders";
import { baseName } from "../base/pathKeys";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { openDiffOf } from "./openCompare";
import { notify } from "../ui/notify";
import { monacoModelOf } from "./docModel";
import type { Doc } from "./registry";

// In a disk conflict, the version on disk beside the unsaved one, so neither is lost while the
// user decides.

let snapshots = 0;

export async function openCompareWithDisk(doc: Doc): Promise<void> {
  const name = baseName(doc.path);
  let content: string;
  try {
    content = (await api.workspace.fsReadText({ path: doc.path })).content;
  } catch (error) {
    notify("error", `Could not read ${name} from disk: ${errorMessage(error)}`);
    return;
  }
  const { monaco } = await loadMonaco();
  const mine = monacoModelOf(doc.model);
  const uri = monaco.Uri.from({ scheme: "zuvo-disk", path: doc.path, query: String(++snapshots) });
  monaco.editor.createModel(content, mine.getLanguageId(), uri);
  await openDiffOf(uri.toString(), mine.uri.toString(), `${name} (on disk) ↔ ${name} (yours)`);
}
