import { docStates } from "../documents/docState";
import { commands } from "../commands/registry";
import { useRegistryVersion } from "../commands/useRegistry";
import { useStore } from "../store/store";
import { cursorText } from "../base/format";
import { runFromStatus } from "./WorkbenchItems";

// The cursor facts of the code editor that reported last: position, indentation, encoding, line
// ends and language.

export function EditorItems() {
  useRegistryVersion();
  const cursor = useStore(docStates, (s) => s.cursor);
  if (!cursor) return null;
  return (
    <>
      <button type="button" className="zv-status-item" data-status="cursor" title={commands.titleWithChord("Go to Line/Column", "workbench.action.gotoLine")}
        onClick={() => runFromStatus("workbench.action.gotoLine")}>
        {cursorText(cursor.line, cursor.column, cursor.selected)}
      </button>
      <span className="zv-status-item zv-status-static" title="Indentation (detected from file)">{cursor.indent}</span>
      <button type="button" className="zv-status-item" title="Select Encoding" onClick={() => runFromStatus("editor.action.saveWithEncoding")}>{cursor.encoding}</button>
      <button type="button" className="zv-status-item" title="Select End of Line Sequence" onClick={() => runFromStatus("editor.action.changeEol")}>{cursor.eol}</button>
      <span className="zv-status-item zv-status-static" title="Language Mode">{cursor.language}</span>
    </>
  );
}
