// The parts of the editor's TypeScript worker modules that the resting worker builds on.
declare module "monaco-editor/languages/features/typescript/tsWorker.js" {
  /** The slice of a TypeScript language service the resting worker reaches. */
  export interface LanguageService {
    getSyntacticDiagnostics(fileName: string): unknown[];
    getCodeFixesAtPosition(...args: unknown[]): unknown[];
    dispose(): void;
  }

  export interface LanguageServiceHost {
    getCompilationSettings(): Record<string, unknown>;
  }

  /** The mirror of the editor's models the worker reads files from. */
  export interface WorkerContext {
    getMirrorModels(): { uri: { path: string; toString(skipEncoding?: boolean): string }; version: number; getValue(): string }[];
  }

  export interface CreateData {
    compilerOptions: Record<string, unknown>;
    extraLibs: Record<string, { content: string; version: number }>;
    inlayHintsOptions?: Record<string, unknown>;
  }

  export interface Diagnostic {
    code: number;
    messageText: string | { messageText: string };
    start?: number;
  }

  export class TypeScriptWorker implements LanguageServiceHost {
    constructor(ctx: WorkerContext, createData: CreateData);
    protected _languageService: LanguageService;
    getCompilationSettings(): Record<string, unknown>;
    getScriptSnapshot(fileName: string): unknown;
    getSyntacticDiagnostics(fileName: string): Promise<Diagnostic[]>;
    getSuggestionDiagnostics(fileName: string): Promise<Diagnostic[]>;
    getQuickInfoAtPosition(fileName: string, position: number): Promise<{ displayParts?: { text: string }[] } | undefined>;
    getCompletionsAtPosition(fileName: string, position: number): Promise<{ entries: { name: string }[] } | undefined>;
    provideInlayHints(fileName: string, start: number, end: number): Promise<unknown[]>;
    getCodeFixesAtPosition(fileName: string, start: number, end: number, errorCodes: number[], formatOptions: unknown): Promise<{ description: string }[]>;
    getNavigationTree(fileName: string): Promise<{ childItems?: { text: string }[] } | undefined>;
  }
}

declare module "monaco-editor/languages/features/typescript/lib/typescriptServices.js" {
  import type { LanguageService, LanguageServiceHost } from "monaco-editor/languages/features/typescript/tsWorker.js";
  export function createLanguageService(host: LanguageServiceHost): LanguageService;
}

declare module "monaco-editor/internal/common/initialize.js" {
  export function initialize(create: (ctx: never, createData: never) => unknown): void;
}
