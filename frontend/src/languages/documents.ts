import type { Marker } from "./markers";
import type { ContentChange } from "./protocol";

// What a language client needs of the open documents: the code editor's file models in the program,
// a small fake in the tests.

export interface OpenDocument {
  readonly path: string;
  languageId(): string;
  version(): number;
  text(): string;
}

export interface Disposable {
  dispose(): void;
}

export interface DocumentSource {
  documents(): OpenDocument[];
  onOpen(listener: (doc: OpenDocument) => void): Disposable;
  onClose(listener: (doc: OpenDocument) => void): Disposable;
  /** Changes in the order the editor made them, each range in the text before it. */
  onChange(listener: (doc: OpenDocument, changes: ContentChange[]) => void): Disposable;
  onSave(listener: (doc: OpenDocument) => void): Disposable;
}

/** Where a client's markers go on open documents; the Problems list is fed separately. */
export interface MarkerSink {
  set(owner: string, path: string, markers: Marker[]): void;
  clear(owner: string): void;
}
