import { docStates } from "../documents/docState";
import { commands } from "../commands/registry";
import { useRegistryVersion } from "../commands/useRegistry";
import { useStore } from "../store/store";
import { cursorText } from "../base/format";
import { runFromStatus } from "./WorkbenchItems";
import { activeGridPaneId, useDock } from "../dock/dock";
import { LanguageServerItem } from "../languages/LanguageServerItem";
import { ExtensionLanguageStatus } from "../exthost/ExtensionLanguageStatus";

// The cursor facts of the code editor in front: position, indentation, encoding, line ends and
// language. A picture, a PDF or an agent in front has none, so the items go.

export function EditorItems() {
  useRegistryVersion();
  const cursor = useStore(docStates, (s) => s.cursor);
  useDock((s) => s.version);
  if (!cursor || cursor.paneId !== activeGridPaneId()) return null;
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
      <ExtensionLanguageStatus language={cursor.language} />
      <LanguageServerItem language={cursor.language} />
    </>
  );
}
