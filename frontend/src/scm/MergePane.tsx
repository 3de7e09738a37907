import type * as Monaco from "monaco-editor";
import { useEffect, useRef, useState } from "react";
import { currentInstalledAgents } from "../services/installedAgents";
import { startAgents } from "../services/agentLauncher";
import { lastEngine } from "../services/lastEngine";
import { baseName, relativePath } from "../base/pathKeys";
import { visibleText } from "../base/visibleText";
import { loadMonaco } from "../components/loaders";
import { dockApi } from "../dock/dock";
import type { PaneProps } from "../dock/paneTypes";
import { parseConflictBlocks, type ConflictBlock } from "../documents/conflictBlocks";
import { ACCEPT_CONFLICT, decorateConflicts, installConflictLens, MERGE_SIDE_SCHEME } from "../documents/conflictLens";
import { monacoModelOf } from "../documents/docModel";
import { openDoc, saveDoc, type Doc } from "../documents/registry";
import { editorOptionsFromSettings } from "../editor/editorOptions";
import { refreshGit } from "../git/gitStore";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { confirm } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { workspaceRootFor } from "../workspace/workspaceStore";
import { conflictsLeftText, placeBlocks, resolveTask, type MergeSide } from "./mergeSides";
import "./merge.css";

// The three-way merge pane: incoming and current sides above (read-only, each block's lines of
// that side marked, with lenses that accept into the result), the result below (the file's shared
// document), and a toolbar to move between blocks, complete the merge or hand it to an agent.

interface SideView {
  model: Monaco.editor.ITextModel;
  editor: Monaco.editor.IStandaloneCodeEditor;
  side: MergeSide;
}

// Side models name the result they belong to, so the lens provider finds their blocks.
const sideResults = new Map<string, { result: Monaco.editor.ITextModel; side: MergeSide }>();
let sideLenses: { changed: Monaco.Emitter<Monaco.languages.CodeLensProvider>; provider: Monaco.languages.CodeLensProvider } | null = null;
let sideCounter = 0;

function installSideLens(monaco: typeof Monaco): void {
  if (sideLenses) return;
  // Fired when a result changes: the side's own text stays the same, so its lenses would not move.
  const changed = new monaco.Emitter<Monaco.languages.CodeLensProvider>();
  const provider: Monaco.languages.CodeLensProvider = {
    onDidChange: changed.event,
    provideCodeLenses(model) {
      const link = sideResults.get(model.uri.toString());
      if (!link || link.result.isDisposed()) return { lenses: [], dispose: () => undefined };
      const blocks = parseConflictBlocks(link.result.getLinesContent());
      const places = placeBlocks(blocks, model.getLinesContent(), link.side);
      const lenses = blocks.flatMap((block, i) => {
        const line = Math.max(1, Math.min(places[i].from, model.getLineCount()));
        const range = { startLineNumber: line, startColumn: 1, endLineNumber: line, endColumn: 1 };
        const lens = (title: string, choice: string) => ({ range, command: { id: ACCEPT_CONFLICT, title, arguments: [link.result.uri.toString(), block.start, choice] } });
        return [lens(link.side === "current" ? "Accept Current" : "Accept Incoming", link.side), lens("Accept Both", "both")];
      });
      return { lenses, dispose: () => undefined };
    },
  };
  sideLenses = { changed, provider };
  monaco.languages.registerCodeLensProvider({ scheme: MERGE_SIDE_SCHEME }, provider);
}

function labelOf(blocks: ConflictBlock[], side: MergeSide): string {
  const label = blocks[0]?.[side].label ?? "";
  return label ? ` (${label})` : "";
}

export default function MergePane({ id, params }: PaneProps) {
  const path = typeof params.path === "string" ? params.path : "";
  const name = visibleText(baseName(path));
  const incomingHost = useRef<HTMLDivElement>(null);
  const currentHost = useRef<HTMLDivElement>(null);
  const resultHost = useRef<HTMLDivElement>(null);
  const views = useRef<{ result: Monaco.editor.IStandaloneCodeEditor; sides: SideView[]; doc: Doc } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [blocks, setBlocks] = useState<ConflictBlock[]>([]);
  const [busy, setBusy] = useState(false);
  const cursor = useRef(0);

  useEffect(() => {
    let disposed = false;
    const cleanups: (() => void)[] = [];
    void (async () => {
      try {
        const [{ monaco }, doc, sides] = await Promise.all([loadMonaco(), openDoc(path), api.git.gitMergeSides({ path })]);
        if (disposed || !resultHost.current || !incomingHost.current || !currentHost.current) return;
        installConflictLens(monaco);
        installSideLens(monaco);
        const resultModel = monacoModelOf(doc.model);
        const options = { ...editorOptionsFromSettings(), minimap: { enabled: false } };
        const result = monaco.editor.create(resultHost.current, { ...options, model: resultModel });
        cleanups.push(decorateConflicts(monaco, result), () => result.dispose());
        const makeSide = (host: HTMLDivElement, side: MergeSide, text: string | null): SideView => {
          const uri = monaco.Uri.from({ scheme: MERGE_SIDE_SCHEME, path, query: `${side}-${++sideCounter}` });
          const model = monaco.editor.createModel(text ?? "", resultModel.getLanguageId(), uri);
          sideResults.set(uri.toString(), { result: resultModel, side });
          const editor = monaco.editor.create(host, { ...options, model, readOnly: true, glyphMargin: false, stickyScroll: { enabled: false } });
          cleanups.push(() => {
            sideResults.delete(uri.toString());
            editor.dispose();
            model.dispose();
          });
          return { model, editor, side };
        };
        const sideViews = [makeSide(incomingHost.current, "incoming", sides.incoming), makeSide(currentHost.current, "current", sides.current)];
        const marks = sideViews.map((v) => v.editor.createDecorationsCollection());
        const update = () => {
          const parsed = parseConflictBlocks(resultModel.getLinesContent());
          setBlocks(parsed);
          if (sideLenses) sideLenses.changed.fire(sideLenses.provider);
          sideViews.forEach((view, i) => {
            const places = placeBlocks(parsed, view.model.getLinesContent(), view.side);
            const className = view.side === "current" ? "zv-merge-current" : "zv-merge-incoming";
            marks[i].set(
              places.map((p) => {
                const line = Math.max(1, Math.min(p.count === 0 ? p.from - 1 : p.from, view.model.getLineCount()));
                const last = p.count === 0 ? line : Math.min(p.from + p.count - 1, view.model.getLineCount());
                return { range: { startLineNumber: line, startColumn: 1, endLineNumber: last, endColumn: 1 }, options: { isWholeLine: true, className: p.count === 0 ? `${className}-empty` : className } };
              }),
            );
          });
        };
        const sub = resultModel.onDidChangeContent(update);
        cleanups.push(() => sub.dispose());
        update();
        views.current = { result, sides: sideViews, doc };
      } catch (failure) {
        if (!disposed) setError(errorMessage(failure));
      }
    })();
    return () => {
      disposed = true;
      views.current = null;
      for (const clean of cleanups.reverse()) clean();
    };
  }, [path]);

  const goTo = (direction: 1 | -1) => {
    const v = views.current;
    if (!v || blocks.length === 0) return;
    cursor.current = (cursor.current + direction + blocks.length) % blocks.length;
    const block = blocks[cursor.current];
    v.result.revealLineInCenter(block.start);
    v.result.setPosition({ lineNumber: block.start, column: 1 });
    for (const side of v.sides) {
      const place = placeBlocks(blocks, side.model.getLinesContent(), side.side)[cursor.current];
      side.editor.revealLineInCenter(Math.max(1, place.from));
    }
  };

  const complete = async () => {
    const v = views.current;
    if (!v || busy) return;
    const left = blocks.length;
    if (left > 0) {
      const question = `${name} still has ${left} ${left === 1 ? "conflict" : "conflicts"} with git's markers in it. Complete the merge with them in the file?`;
      if (!(await confirm("Complete merge?", question, { confirmLabel: "Complete Merge", danger: true }))) return;
    }
    setBusy(true);
    try {
      if (!(await saveDoc(v.doc))) return;
      await api.git.gitStage({ paths: [path] });
      await refreshGit();
      notify("info", `${name} is merged and staged. Commit it in Source Control.`);
      dockApi()?.getPanel(id)?.api.close();
    } catch (failure) {
      notify("error", errorMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const resolveWithAgent = async () => {
    const v = views.current;
    if (!v) return;
    const installed = currentInstalledAgents();
    const last = lastEngine();
    const agent = installed.find((a) => a.id === last) ?? installed.find((a) => a.id === "claude") ?? installed[0];
    if (!agent) {
      notify("warning", "No agent is installed: Claude Code, Codex or another one resolves conflicts for you.");
      return;
    }
    if (!(await saveDoc(v.doc))) return;
    const root = workspaceRootFor(path);
    const relative = (root && relativePath(path, root)) || path;
    await startAgents([{ agentId: agent.id, name: agent.name, role: "Merge", task: resolveTask(relative), cwd: root }]);
  };

  if (error) return <div className="zv-pane-message zv-danger">{error}</div>;
  return (
    <div className="zv-merge" data-merge-path={path}>
      <div className="zv-merge-toolbar">
        <span className="zv-merge-left" data-conflicts={blocks.length}>{conflictsLeftText(blocks.length)}</span>
        <button type="button" className="zv-btn" onClick={() => goTo(-1)} disabled={blocks.length === 0}>Previous Conflict</button>
        <button type="button" className="zv-btn" onClick={() => goTo(1)} disabled={blocks.length === 0}>Next Conflict</button>
        <span className="zv-merge-spacer" />
        <button type="button" className="zv-btn" title="Saves the file and gives it to an agent to resolve" onClick={() => void resolveWithAgent()}>Resolve with Agent</button>
        <button type="button" className="zv-btn zv-btn-primary" title="Saves the file and marks it resolved (stages it)" disabled={busy} onClick={() => void complete()}>Complete Merge</button>
      </div>
      <div className="zv-merge-sides">
        <div className="zv-merge-part">
          <div className="zv-merge-head">Incoming{labelOf(blocks, "incoming")}</div>
          <div className="zv-merge-host" ref={incomingHost} />
        </div>
        <div className="zv-merge-part">
          <div className="zv-merge-head">Current{labelOf(blocks, "current")}</div>
          <div className="zv-merge-host" ref={currentHost} />
        </div>
      </div>
      <div className="zv-merge-part zv-merge-result">
        <div className="zv-merge-head">Result: {name}</div>
        <div className="zv-merge-host" ref={resultHost} />
      </div>
    </div>
  );
}
