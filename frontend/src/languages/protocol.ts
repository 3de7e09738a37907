// The few Language Server Protocol shapes the client reads and writes. Positions are zero-based
// lines and UTF-16 code units, which is what the code editor's columns count too (one-based).

export interface Position {
  line: number;
  character: number;
}

export interface Range {
  start: Position;
  end: Position;
}

export interface TextEdit {
  range: Range;
  newText: string;
}

export interface Location {
  uri: string;
  range: Range;
}

export interface LocationLink {
  targetUri: string;
  targetRange: Range;
  targetSelectionRange: Range;
}

export interface Diagnostic {
  range: Range;
  severity?: number;
  code?: number | string;
  source?: string;
  message: string;
  tags?: number[];
}

export interface WorkspaceEdit {
  changes?: Record<string, TextEdit[]>;
  documentChanges?: ({ textDocument: { uri: string; version?: number | null }; edits: TextEdit[] } | { kind: string })[];
}

/** A change of an open document as `textDocument/didChange` carries it: a range replaced, or the whole text. */
export type ContentChange = { range: Range; rangeLength: number; text: string } | { text: string };

export interface ServerCapabilities {
  textDocumentSync?: number | { openClose?: boolean; change?: number; save?: boolean | { includeText?: boolean } };
  completionProvider?: { triggerCharacters?: string[]; resolveProvider?: boolean };
  hoverProvider?: unknown;
  signatureHelpProvider?: { triggerCharacters?: string[]; retriggerCharacters?: string[] };
  definitionProvider?: unknown;
  typeDefinitionProvider?: unknown;
  implementationProvider?: unknown;
  referencesProvider?: unknown;
  documentHighlightProvider?: unknown;
  documentSymbolProvider?: unknown;
  documentFormattingProvider?: unknown;
  documentRangeFormattingProvider?: unknown;
  renameProvider?: boolean | { prepareProvider?: boolean };
  codeActionProvider?: unknown;
  executeCommandProvider?: { commands?: string[] };
  [other: string]: unknown;
}

export const TextDocumentSyncKind = { None: 0, Full: 1, Incremental: 2 } as const;

/** Whether a capability is on: absent, false and null are off; true or an options object is on. */
export const hasCapability = (value: unknown) => value !== undefined && value !== null && value !== false;

/** The names of the capabilities a server announced, for the status and the Extensions view. */
export function capabilityNames(caps: ServerCapabilities): string[] {
  return Object.keys(caps)
    .filter((key) => hasCapability(caps[key]))
    .sort();
}

/** The client capabilities sent with `initialize`: what this client handles, nothing more. */
export const CLIENT_CAPABILITIES = {
  general: { positionEncodings: ["utf-16"] },
  workspace: {
    workspaceFolders: true,
    configuration: true,
    applyEdit: true,
    workspaceEdit: { documentChanges: true },
  },
  textDocument: {
    synchronization: { dynamicRegistration: false, didSave: true, willSave: false, willSaveWaitUntil: false },
    completion: {
      contextSupport: true,
      completionItem: {
        snippetSupport: true,
        documentationFormat: ["markdown", "plaintext"],
        insertReplaceSupport: true,
        labelDetailsSupport: true,
        deprecatedSupport: true,
        tagSupport: { valueSet: [1] },
        resolveSupport: { properties: ["documentation", "detail", "additionalTextEdits"] },
      },
    },
    hover: { contentFormat: ["markdown", "plaintext"] },
    signatureHelp: {
      signatureInformation: { documentationFormat: ["markdown", "plaintext"], parameterInformation: { labelOffsetSupport: true }, activeParameterSupport: true },
    },
    definition: { linkSupport: true },
    typeDefinition: { linkSupport: true },
    implementation: { linkSupport: true },
    references: {},
    documentHighlight: {},
    documentSymbol: { hierarchicalDocumentSymbolSupport: true },
    formatting: {},
    rangeFormatting: {},
    rename: { prepareSupport: true },
    codeAction: {
      codeActionLiteralSupport: {
        codeActionKind: { valueSet: ["", "quickfix", "refactor", "refactor.extract", "refactor.inline", "refactor.rewrite", "source", "source.organizeImports"] },
      },
      isPreferredSupport: true,
    },
    publishDiagnostics: { tagSupport: { valueSet: [1, 2] }, relatedInformation: false },
  },
  window: { workDoneProgress: true, showMessage: {} },
};

/** The sync kind a server asked for: 1 whole text, 2 changed ranges, anything else nothing. */
export function syncKind(caps: ServerCapabilities): number {
  const sync = caps.textDocumentSync;
  if (typeof sync === "number") return sync;
  return sync?.change ?? TextDocumentSyncKind.None;
}

/** Whether the server wants `didSave`. */
export function wantsSave(caps: ServerCapabilities): boolean {
  const sync = caps.textDocumentSync;
  return typeof sync === "object" && sync !== null && hasCapability(sync.save);
}
