// The document mirror: the workbench's open documents, kept in step through "docs.*" messages.
import { Emitter } from "./event";
import { MirroredDocument } from "./textDocument";
import type { Endpoint } from "./rpc";
import type { WireDocument, WireDocumentChange } from "./protocol";
import { fromWireRange } from "./convert";
import { TextDocumentChangeReason } from "./types";

export class Documents {
  private readonly byUri = new Map<string, MirroredDocument>();
  readonly opened = new Emitter<any>();
  readonly closed = new Emitter<any>();
  readonly changed = new Emitter<any>();
  readonly saved = new Emitter<any>();
  readonly languageChanged = new Emitter<any>();

  constructor(private readonly rpc: Endpoint) {
    rpc.on("docs.open", (wire: WireDocument) => void this.open(wire));
    rpc.on("docs.change", (uri: string, change: WireDocumentChange) => this.change(uri, change));
    rpc.on("docs.close", (uri: string) => this.close(uri));
    rpc.on("docs.saved", (uri: string) => {
      const doc = this.byUri.get(uri);
      if (!doc) return;
      doc.isDirty = false;
      this.saved.fire(doc.api);
    });
    rpc.on("docs.language", (uri: string, languageId: string) => {
      const doc = this.byUri.get(uri);
      if (!doc || doc.languageId === languageId) return;
      this.closed.fire(doc.api);
      doc.languageId = languageId;
      this.opened.fire(doc.api);
      this.languageChanged.fire(doc);
    });
  }

  get(uri: string): MirroredDocument | undefined {
    return this.byUri.get(uri);
  }

  all(): MirroredDocument[] {
    return [...this.byUri.values()];
  }

  open(wire: WireDocument): MirroredDocument {
    const existing = this.byUri.get(wire.uri);
    if (existing) return existing;
    const doc = new MirroredDocument(wire);
    doc.save = () => this.rpc.call<boolean>("workspace.save", wire.uri).then((done) => done === true);
    this.byUri.set(wire.uri, doc);
    this.opened.fire(doc.api);
    return doc;
  }

  private change(uri: string, change: WireDocumentChange): void {
    const doc = this.byUri.get(uri);
    if (!doc) return;
    const contentChanges = change.changes.map((c) => {
      const range = doc.validateRange(fromWireRange(c.range));
      return { range, rangeOffset: c.rangeOffset, rangeLength: c.rangeLength, text: c.text };
    });
    doc.applyChanges(change.changes);
    doc.version = change.versionId;
    doc.isDirty = change.isDirty;
    doc.eolMarker = change.eol;
    const reason = change.reason === 1 ? TextDocumentChangeReason.Undo : change.reason === 2 ? TextDocumentChangeReason.Redo : undefined;
    this.changed.fire({ document: doc.api, contentChanges, reason });
  }

  private close(uri: string): void {
    const doc = this.byUri.get(uri);
    if (!doc) return;
    this.byUri.delete(uri);
    doc.isClosed = true;
    this.closed.fire(doc.api);
  }
}
