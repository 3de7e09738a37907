// The editor mirror: visible editors with their selections, ranges and options ("editors.*").
import { Emitter } from "../event";
import type { Host } from "../host";
import type { WireEditor, WireEditorOptions, WireRange, WireSelection } from "../protocol";
import { fromWireRange, fromWireSelection, toWireRange, toWireSelection, toWireTextEdit } from "../convert";
import { Position, Range, Selection, SnippetString, TextEdit, ViewColumn } from "../types";

export class MirroredEditor {
  selections: Selection[];
  visibleRanges: Range[];
  options: WireEditorOptions;
  viewColumn: number;
  readonly api: any;

  constructor(private readonly host: Host, readonly id: string, readonly uri: string, wire: WireEditor) {
    this.selections = (wire.selections ?? []).map(fromWireSelection);
    if (this.selections.length === 0) this.selections = [new Selection(0, 0, 0, 0)];
    this.visibleRanges = (wire.visibleRanges ?? []).map(fromWireRange);
    this.options = wire.options ?? {};
    this.viewColumn = wire.viewColumn ?? 1;
    const editor = this;
    this.api = {
      get document() { return host.documents.get(editor.uri)?.api; },
      get selection() { return editor.selections[0]; },
      set selection(value: Selection) { editor.setSelections([value]); },
      get selections() { return editor.selections; },
      set selections(value: Selection[]) { editor.setSelections(value); },
      get visibleRanges() { return editor.visibleRanges; },
      get options() { return editor.apiOptions(); },
      set options(value: Record<string, unknown>) { void host.rpc.call("window.editors.setOptions", editor.id, value); },
      get viewColumn() { return editor.viewColumn as ViewColumn; },
      edit: (callback: (builder: any) => void, options = { undoStopBefore: true, undoStopAfter: true }) => editor.edit(callback, options),
      insertSnippet: (snippet: SnippetString, where?: Position | Range | readonly (Position | Range)[], options = { undoStopBefore: true, undoStopAfter: true }) => {
        const places = where === undefined ? undefined : (Array.isArray(where) ? where : [where]).map((p: Position | Range) => toWireRange(p instanceof Position ? new Range(p, p) : p));
        return host.rpc.call<boolean>("window.editors.insertSnippet", editor.id, snippet.value, places ?? null, options).then((ok) => ok === true);
      },
      setDecorations: (type: { key: string }, decorations: readonly (Range | { range: Range; hoverMessage?: unknown; renderOptions?: unknown })[]) => {
        const wire = decorations.map((d) => (d instanceof Range ? { range: toWireRange(d) } : { ...d, range: toWireRange(d.range) }));
        void host.rpc.call("window.editors.setDecorations", editor.id, type.key, wire).catch(() => undefined);
      },
      revealRange: (range: Range, kind?: number) => void host.rpc.call("window.editors.reveal", editor.id, toWireRange(range), kind ?? 0).catch(() => undefined),
      show: () => void host.rpc.call("window.showTextDocument", editor.uri, {}).catch(() => undefined),
      hide: () => undefined,
    };
  }

  private apiOptions() {
    const o = this.options;
    return { tabSize: o.tabSize, indentSize: o.indentSize, insertSpaces: o.insertSpaces, cursorStyle: o.cursorStyle, lineNumbers: o.lineNumbers };
  }

  private setSelections(selections: Selection[]): void {
    this.selections = selections;
    void this.host.rpc.call("window.editors.setSelections", this.id, selections.map(toWireSelection)).catch(() => undefined);
  }

  private async edit(callback: (builder: any) => void, options: { undoStopBefore: boolean; undoStopAfter: boolean }): Promise<boolean> {
    const document = this.host.documents.get(this.uri);
    if (!document) return false;
    const edits: TextEdit[] = [];
    let eol: number | undefined;
    callback({
      replace: (where: Position | Range, text: string) => edits.push(new TextEdit(where instanceof Position ? new Range(where, where) : where, text)),
      insert: (where: Position, text: string) => edits.push(TextEdit.insert(where, text)),
      delete: (where: Range) => edits.push(TextEdit.delete(where)),
      setEndOfLine: (value: number) => (eol = value),
    });
    const wire = edits.map(toWireTextEdit);
    return (await this.host.rpc.call("window.editors.edit", this.id, document.version, wire, { ...options, eol: eol ?? null })) === true;
  }
}

export class Editors {
  private readonly byId = new Map<string, MirroredEditor>();
  private activeId: string | null = null;
  readonly activeChanged = new Emitter<any>();
  readonly visibleChanged = new Emitter<any[]>();
  readonly selectionChanged = new Emitter<any>();
  readonly visibleRangesChanged = new Emitter<any>();
  readonly optionsChanged = new Emitter<any>();
  readonly viewColumnChanged = new Emitter<any>();

  constructor(private readonly host: Host) {
    const rpc = host.rpc;
    rpc.on("editors.update", (update: { editors: WireEditor[]; active: string | null }) => this.update(update));
    rpc.on("editors.selection", (id: string, selections: WireSelection[], kind: number) => {
      const editor = this.byId.get(id);
      if (!editor) return;
      editor.selections = selections.map(fromWireSelection);
      this.selectionChanged.fire({ textEditor: editor.api, selections: editor.selections, kind });
    });
    rpc.on("editors.visibleRanges", (id: string, ranges: WireRange[]) => {
      const editor = this.byId.get(id);
      if (!editor) return;
      editor.visibleRanges = ranges.map(fromWireRange);
      this.visibleRangesChanged.fire({ textEditor: editor.api, visibleRanges: editor.visibleRanges });
    });
    rpc.on("editors.options", (id: string, options: WireEditorOptions) => {
      const editor = this.byId.get(id);
      if (!editor) return;
      editor.options = options;
      this.optionsChanged.fire({ textEditor: editor.api, options: editor.api.options });
    });
  }

  private update(update: { editors: WireEditor[]; active: string | null }): void {
    const before = this.activeId;
    const next = new Map<string, MirroredEditor>();
    for (const wire of update.editors ?? []) {
      const existing = this.byId.get(wire.id);
      const editor = existing && existing.uri === wire.uri ? existing : new MirroredEditor(this.host, wire.id, wire.uri, wire);
      editor.viewColumn = wire.viewColumn ?? editor.viewColumn;
      next.set(wire.id, editor);
    }
    this.byId.clear();
    for (const [id, editor] of next) this.byId.set(id, editor);
    this.activeId = update.active && next.has(update.active) ? update.active : null;
    this.visibleChanged.fire(this.visible());
    if (before !== this.activeId) this.activeChanged.fire(this.active()?.api);
  }

  get(id: string): MirroredEditor | undefined {
    return this.byId.get(id);
  }

  active(): MirroredEditor | undefined {
    return this.activeId ? this.byId.get(this.activeId) : undefined;
  }

  visible(): any[] {
    return [...this.byId.values()].map((e) => e.api);
  }
}
