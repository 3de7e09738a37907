// Records the workbench sends the host (positions and ranges in the editor's one-based form).

export interface WireFolder {
  uri: string;
  name: string;
  index: number;
}

export interface WireWorkspace {
  id: string | null;
  name: string | null;
  folders: WireFolder[];
  trusted: boolean;
}

export interface ExtensionDescription {
  id: string;
  dir: string;
  manifest: Record<string, any>;
}

export interface WireConfiguration {
  user?: Record<string, unknown>;
  workspace?: Record<string, unknown>;
}

export interface InitParams {
  appName: string;
  appVersion: string;
  vscodeVersion: string;
  appRoot: string;
  dataDir: string;
  machineId: string;
  sessionId: string;
  language: string;
  shell: string;
  themeKind: number;
  logLevel: number;
  workspace: WireWorkspace;
  extensions: ExtensionDescription[];
  config: WireConfiguration;
  languages: string[];
  webviewPort: number;
}

export interface WirePosition {
  lineNumber: number;
  column: number;
}

export interface WireRange {
  startLineNumber: number;
  startColumn: number;
  endLineNumber: number;
  endColumn: number;
}

export interface WireDocument {
  uri: string;
  languageId: string;
  versionId: number;
  lines: string[];
  eol: "\r\n" | "\n";
  isDirty: boolean;
  encoding?: string;
}

export interface WireContentChange {
  range: WireRange;
  rangeOffset: number;
  rangeLength: number;
  text: string;
}

export interface WireDocumentChange {
  changes: WireContentChange[];
  versionId: number;
  eol: "\r\n" | "\n";
  isDirty: boolean;
  reason?: 1 | 2;
}

export interface WireSelection {
  selectionStartLineNumber: number;
  selectionStartColumn: number;
  positionLineNumber: number;
  positionColumn: number;
}

export interface WireEditorOptions {
  tabSize?: number;
  indentSize?: number;
  insertSpaces?: boolean;
  cursorStyle?: number;
  lineNumbers?: number;
}

export interface WireEditor {
  id: string;
  uri: string;
  selections: WireSelection[];
  visibleRanges: WireRange[];
  options: WireEditorOptions;
  viewColumn: number;
}
