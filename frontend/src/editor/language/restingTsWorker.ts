import { TypeScriptWorker, type CreateData, type LanguageService, type WorkerContext } from "monaco-editor/languages/features/typescript/tsWorker.js";
import { createLanguageService } from "monaco-editor/languages/features/typescript/lib/typescriptServices.js";

// The TypeScript/JavaScript worker of the code editor. While an editor only shows a file, the
// worker checks syntax with a service that reads the open files alone, so the built-in type
// libraries (tens of megabytes once parsed) are neither parsed nor kept. The first request that
// needs types (hover, completion, go to definition, …) wakes the full service for good.

/** Requests the full service answers from the file's own syntax tree, without building a program. */
const SYNTAX_TREE_ONLY = new Set([
  "getNavigationTree",
  "getNavigationBarItems",
  "getOutliningSpans",
  "getFormattingEditsForDocument",
  "getFormattingEditsForRange",
  "getFormattingEditsAfterKeystroke",
  "getBraceMatchingAtPosition",
  "getIndentationAtPosition",
  "getSpanOfEnclosingComment",
  "isValidBraceCompletionAtPosition",
  "getDocCommentTemplateAtPosition",
]);

/** Whether the inlay hint options ask for any hint; TypeScript's own defaults ask for none. */
export function wantsInlayHints(options: Record<string, unknown> | undefined): boolean {
  if (!options) return false;
  const parameterNames = options.includeInlayParameterNameHints;
  if (parameterNames !== undefined && parameterNames !== "none") return true;
  return ["includeInlayFunctionParameterTypeHints", "includeInlayVariableTypeHints", "includeInlayPropertyDeclarationTypeHints", "includeInlayFunctionLikeReturnTypeHints", "includeInlayEnumMemberValueHints"].some((key) => options[key] === true);
}

export class RestingTypeScriptWorker extends TypeScriptWorker {
  private syntax: LanguageService | null;

  constructor(ctx: WorkerContext, createData: CreateData) {
    super(ctx, createData);
    const full = this._languageService;
    // Same files and options, but no libraries and no imports followed: syntax needs neither.
    const host = Object.create(this) as TypeScriptWorker;
    host.getCompilationSettings = () => ({ ...this.getCompilationSettings(), noLib: true, noResolve: true, types: [] });
    this.syntax = createLanguageService(host);
    const hints = wantsInlayHints(createData.inlayHintsOptions);
    this._languageService = new Proxy(full, {
      get: (target, key) => {
        // The editor asks for inlay hints of every visible range; with none wanted, the answer is
        // known without the checker, so it must not wake the full service.
        if (key === "provideInlayHints" && !hints) return () => [];
        // The light bulb asks for fixes wherever the cursor rests; without diagnostics at that
        // place there is nothing to fix, and nothing to wake for.
        if (key === "getCodeFixesAtPosition")
          return (...args: unknown[]) => ((args[3] as unknown[]).length === 0 ? [] : (this.wake(), target.getCodeFixesAtPosition(...args)));
        if (this.syntax !== null && typeof key === "string" && !SYNTAX_TREE_ONLY.has(key)) {
          if (key === "getSyntacticDiagnostics") return this.syntax.getSyntacticDiagnostics;
          // Suggestions (unused code and the like) come from the type checker.
          if (key === "getSuggestionDiagnostics") return () => [];
          this.wake();
        }
        return target[key as keyof LanguageService];
      },
    });
  }

  /** Whether the worker still runs without the type libraries. */
  isResting(): boolean {
    return this.syntax !== null;
  }

  private wake(): void {
    this.syntax?.dispose();
    this.syntax = null;
  }
}
