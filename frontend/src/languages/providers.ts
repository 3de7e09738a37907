import type * as Monaco from "monaco-editor";
import { isInside } from "../base/pathKeys";
import { openDoc } from "../documents/registry";
import type { LanguageClient } from "./client";
import type { Disposable } from "./documents";
import { fileUri, uriPath } from "../base/fileUri";
import { isCancelled } from "./jsonRpc";
import { diagnosticOf } from "./markers";
import { hasCapability, type Location, type LocationLink, type Range, type TextEdit } from "./protocol";
import { skippedOperationsWarning, textEditsOf } from "./workspaceEdit";

// The code editor's providers for one running language server, registered for its languages as far
// as its capabilities reach. Each asks only about documents the server was told about and passes the
// editor's cancellation on.

const RESOLVE_TIMEOUT_MS = 5000;
const EXECUTE_TIMEOUT_MS = 60_000;

const LSP_COMPLETION_KINDS = [
  "", "Text", "Method", "Function", "Constructor", "Field", "Variable", "Class", "Interface", "Module", "Property", "Unit", "Value", "Enum",
  "Keyword", "Snippet", "Color", "File", "Reference", "Folder", "EnumMember", "Constant", "Struct", "Event", "Operator", "TypeParameter",
] as const;

type Markup = string | { kind?: string; language?: string; value: string };

/** Markdown of a hover or documentation value; marked code blocks are fenced with their language. */
export function markdownOf(value: Markup | Markup[] | null | undefined): string {
  if (value === null || value === undefined) return "";
  if (Array.isArray(value)) return value.map(markdownOf).filter(Boolean).join("\n\n");
  if (typeof value === "string") return value;
  if (value.language !== undefined) return `\`\`\`${value.language}\n${value.value}\n\`\`\``;
  return value.kind === "plaintext" ? value.value.replace(/[\\`*_{}[\]()#+\-.!<>|]/g, "\\$&") : value.value;
}

export const editorRange = (r: Range): Monaco.IRange => ({
  startLineNumber: r.start.line + 1,
  startColumn: r.start.character + 1,
  endLineNumber: r.end.line + 1,
  endColumn: r.end.character + 1,
});

const protocolPosition = (p: Monaco.Position) => ({ line: p.lineNumber - 1, character: p.column - 1 });

const protocolRange = (r: Monaco.IRange): Range => ({
  start: { line: r.startLineNumber - 1, character: r.startColumn - 1 },
  end: { line: r.endLineNumber - 1, character: r.endColumn - 1 },
});

function signalOf(token: Monaco.CancellationToken): AbortSignal {
  const controller = new AbortController();
  if (token.isCancellationRequested) controller.abort();
  else token.onCancellationRequested(() => controller.abort());
  return controller.signal;
}

function markupOf(value: Markup | undefined): Monaco.IMarkdownString | string | undefined {
  if (value === undefined) return undefined;
  if (typeof value === "string") return value;
  return value.kind === "markdown" ? { value: value.value } : value.value;
}

export function registerFeatures(monaco: typeof Monaco, client: LanguageClient, warn: (message: string) => void): Disposable {
  const caps = client.caps;
  const langs = client.server.languages;
  const name = client.serverInfo?.name ?? client.server.name;
  const disposables: Monaco.IDisposable[] = [];
  const handled = (model: Monaco.editor.ITextModel) => model.uri.scheme === "file" && client.isOpen(model.uri.path);
  const textDocument = (model: Monaco.editor.ITextModel) => ({ uri: fileUri(model.uri.path) });

  /** One request for the editor; cancellation and failures answer nothing, failures are logged. */
  async function ask<T>(method: string, params: unknown, token: Monaco.CancellationToken, timeoutMs?: number): Promise<T | null> {
    try {
      return await client.request<T>(method, params, { signal: signalOf(token), timeoutMs });
    } catch (error) {
      if (!isCancelled(error)) console.warn(`[lsp] ${method}: ${error instanceof Error ? error.message : String(error)}`);
      return null;
    }
  }

  const insideRoot = (uri: string) => {
    const path = uriPath(uri);
    return path !== null && isInside(path, client.root) ? path : null;
  };

  async function locations(answer: Location | Location[] | LocationLink[] | null): Promise<Monaco.languages.Location[]> {
    const list = answer === null ? [] : Array.isArray(answer) ? answer : [answer];
    const out: Monaco.languages.Location[] = [];
    for (const item of list) {
      const [uri, range] = "targetUri" in item ? [item.targetUri, item.targetSelectionRange] : [item.uri, item.range];
      const path = insideRoot(uri);
      if (path === null) continue;
      await openDoc(path).catch(() => undefined);
      out.push({ uri: monaco.Uri.file(path), range: editorRange(range) });
    }
    return out;
  }

  const commandId = `zuvo.lsp.${client.server.id}.${Math.random().toString(36).slice(2, 8).padEnd(6, "0")}.execute`;
  disposables.push(
    monaco.editor.registerCommand(commandId, async (_accessor, command: { command: string; arguments?: unknown[] }) => {
      try {
        await client.request("workspace/executeCommand", { command: command.command, arguments: command.arguments }, { timeoutMs: EXECUTE_TIMEOUT_MS });
      } catch (error) {
        warn(`${name}: ${error instanceof Error ? error.message : String(error)}`);
      }
    }),
  );
  const editorCommand = (command: { title: string; command: string; arguments?: unknown[] } | undefined): Monaco.languages.Command | undefined =>
    command ? { id: commandId, title: command.title, arguments: [command] } : undefined;

  const workspaceEdit = async (edit: Parameters<typeof textEditsOf>[0]): Promise<Monaco.languages.WorkspaceEdit> => {
    const cut = textEditsOf(edit, client.root);
    if (cut.skippedFileOperations > 0) warn(skippedOperationsWarning(name, cut.skippedFileOperations));
    const edits: Monaco.languages.IWorkspaceTextEdit[] = [];
    for (const [path, list] of cut.edits) {
      await openDoc(path).catch(() => undefined);
      for (const e of list) edits.push({ resource: monaco.Uri.file(path), textEdit: { range: editorRange(e.range), text: e.newText }, versionId: undefined });
    }
    return { edits };
  };

  const textEdits = (list: TextEdit[] | null) => (list ?? []).map((e) => ({ range: editorRange(e.range), text: e.newText }));

  for (const language of langs) {
    const completion = caps.completionProvider;
    if (completion) {
      type LspItem = Record<string, unknown> & { label: string; kind?: number; textEdit?: { range?: Range; insert?: Range; replace?: Range; newText: string } };
      const original = new WeakMap<Monaco.languages.CompletionItem, LspItem>();
      const convert = (item: LspItem, fallback: Monaco.IRange): Monaco.languages.CompletionItem => {
        const te = item.textEdit;
        const range = te?.range ? editorRange(te.range) : te?.insert && te.replace ? { insert: editorRange(te.insert), replace: editorRange(te.replace) } : fallback;
        const details = item.labelDetails as { detail?: string; description?: string } | undefined;
        const kindName = LSP_COMPLETION_KINDS[item.kind ?? 0] || "Text";
        const converted: Monaco.languages.CompletionItem = {
          label: details ? { label: item.label, detail: details.detail, description: details.description } : item.label,
          kind: monaco.languages.CompletionItemKind[kindName as keyof typeof monaco.languages.CompletionItemKind] as Monaco.languages.CompletionItemKind,
          insertText: te?.newText ?? (item.insertText as string | undefined) ?? item.label,
          insertTextRules: item.insertTextFormat === 2 ? monaco.languages.CompletionItemInsertTextRule.InsertAsSnippet : undefined,
          range,
          sortText: item.sortText as string | undefined,
          filterText: item.filterText as string | undefined,
          detail: item.detail as string | undefined,
          documentation: markupOf(item.documentation as Markup | undefined),
          additionalTextEdits: textEdits((item.additionalTextEdits as TextEdit[]) ?? null),
          commitCharacters: item.commitCharacters as string[] | undefined,
          preselect: item.preselect === true,
          tags: item.deprecated === true || (item.tags as number[] | undefined)?.includes(1) ? [monaco.languages.CompletionItemTag.Deprecated] : undefined,
        };
        original.set(converted, item);
        return converted;
      };
      disposables.push(
        monaco.languages.registerCompletionItemProvider(language, {
          triggerCharacters: (completion as { triggerCharacters?: string[] }).triggerCharacters,
          provideCompletionItems: async (model, position, context, token) => {
            if (!handled(model)) return undefined;
            const answer = await ask<LspItem[] | { isIncomplete?: boolean; items: LspItem[] }>(
              "textDocument/completion",
              { textDocument: textDocument(model), position: protocolPosition(position), context: { triggerKind: context.triggerKind + 1, triggerCharacter: context.triggerCharacter } },
              token,
            );
            if (answer === null) return undefined;
            const word = model.getWordUntilPosition(position);
            const fallback = { startLineNumber: position.lineNumber, endLineNumber: position.lineNumber, startColumn: word.startColumn, endColumn: position.column };
            const items = Array.isArray(answer) ? answer : answer.items;
            return { suggestions: items.map((i) => convert(i, fallback)), incomplete: !Array.isArray(answer) && answer.isIncomplete === true };
          },
          resolveCompletionItem: (completion as { resolveProvider?: boolean }).resolveProvider
            ? async (item, token) => {
                const lsp = original.get(item);
                if (!lsp) return item;
                const resolved = await ask<LspItem>("completionItem/resolve", lsp, token, RESOLVE_TIMEOUT_MS);
                if (!resolved) return item;
                return {
                  ...item,
                  detail: (resolved.detail as string | undefined) ?? item.detail,
                  documentation: markupOf(resolved.documentation as Markup | undefined) ?? item.documentation,
                  additionalTextEdits: resolved.additionalTextEdits ? textEdits(resolved.additionalTextEdits as TextEdit[]) : item.additionalTextEdits,
                };
              }
            : undefined,
        }),
      );
    }

    if (hasCapability(caps.hoverProvider))
      disposables.push(
        monaco.languages.registerHoverProvider(language, {
          provideHover: async (model, position, token) => {
            if (!handled(model)) return undefined;
            const answer = await ask<{ contents: Markup | Markup[]; range?: Range }>("textDocument/hover", { textDocument: textDocument(model), position: protocolPosition(position) }, token);
            const text = markdownOf(answer?.contents);
            return text ? { contents: [{ value: text }], range: answer?.range ? editorRange(answer.range) : undefined } : undefined;
          },
        }),
      );

    const signature = caps.signatureHelpProvider;
    if (signature)
      disposables.push(
        monaco.languages.registerSignatureHelpProvider(language, {
          signatureHelpTriggerCharacters: signature.triggerCharacters,
          signatureHelpRetriggerCharacters: signature.retriggerCharacters,
          provideSignatureHelp: async (model, position, token, context) => {
            if (!handled(model)) return undefined;
            type Sig = { label: string; documentation?: Markup; parameters?: { label: string | [number, number]; documentation?: Markup }[]; activeParameter?: number };
            const answer = await ask<{ signatures: Sig[]; activeSignature?: number; activeParameter?: number }>(
              "textDocument/signatureHelp",
              { textDocument: textDocument(model), position: protocolPosition(position), context: { triggerKind: context.triggerKind, triggerCharacter: context.triggerCharacter, isRetrigger: context.isRetrigger } },
              token,
            );
            if (!answer || answer.signatures.length === 0) return undefined;
            return {
              value: {
                signatures: answer.signatures.map((s) => ({
                  label: s.label,
                  documentation: markupOf(s.documentation),
                  parameters: (s.parameters ?? []).map((p) => ({ label: p.label, documentation: markupOf(p.documentation) })),
                  activeParameter: s.activeParameter,
                })),
                activeSignature: answer.activeSignature ?? 0,
                activeParameter: answer.activeParameter ?? 0,
              },
              dispose: () => undefined,
            };
          },
        }),
      );

    const locationProvider = (method: string) => ({
      provide: async (model: Monaco.editor.ITextModel, position: Monaco.Position, token: Monaco.CancellationToken) =>
        handled(model) ? locations(await ask(method, { textDocument: textDocument(model), position: protocolPosition(position) }, token)) : undefined,
    });
    if (hasCapability(caps.definitionProvider)) {
      const p = locationProvider("textDocument/definition");
      disposables.push(monaco.languages.registerDefinitionProvider(language, { provideDefinition: p.provide }));
    }
    if (hasCapability(caps.typeDefinitionProvider)) {
      const p = locationProvider("textDocument/typeDefinition");
      disposables.push(monaco.languages.registerTypeDefinitionProvider(language, { provideTypeDefinition: p.provide }));
    }
    if (hasCapability(caps.implementationProvider)) {
      const p = locationProvider("textDocument/implementation");
      disposables.push(monaco.languages.registerImplementationProvider(language, { provideImplementation: p.provide }));
    }
    if (hasCapability(caps.referencesProvider))
      disposables.push(
        monaco.languages.registerReferenceProvider(language, {
          provideReferences: async (model, position, context, token) =>
            handled(model)
              ? locations(await ask("textDocument/references", { textDocument: textDocument(model), position: protocolPosition(position), context: { includeDeclaration: context.includeDeclaration } }, token))
              : undefined,
        }),
      );

    if (hasCapability(caps.documentHighlightProvider))
      disposables.push(
        monaco.languages.registerDocumentHighlightProvider(language, {
          provideDocumentHighlights: async (model, position, token) => {
            if (!handled(model)) return undefined;
            const answer = await ask<{ range: Range; kind?: number }[]>("textDocument/documentHighlight", { textDocument: textDocument(model), position: protocolPosition(position) }, token);
            return (answer ?? []).map((h) => ({ range: editorRange(h.range), kind: (h.kind ?? 1) - 1 }));
          },
        }),
      );

    if (hasCapability(caps.documentSymbolProvider))
      disposables.push(
        monaco.languages.registerDocumentSymbolProvider(language, {
          displayName: name,
          provideDocumentSymbols: async (model, token) => {
            if (!handled(model)) return undefined;
            type Sym = { name: string; detail?: string; kind: number; range?: Range; selectionRange?: Range; location?: Location; children?: Sym[] };
            const answer = await ask<Sym[]>("textDocument/documentSymbol", { textDocument: textDocument(model) }, token);
            const convert = (s: Sym): Monaco.languages.DocumentSymbol => {
              const range = editorRange(s.range ?? s.location!.range);
              return {
                name: s.name,
                detail: s.detail ?? "",
                kind: Math.min(25, Math.max(0, s.kind - 1)),
                tags: [],
                range,
                selectionRange: s.selectionRange ? editorRange(s.selectionRange) : range,
                children: (s.children ?? []).map(convert),
              };
            };
            return (answer ?? []).filter((s) => s.range || s.location).map(convert);
          },
        }),
      );

    if (hasCapability(caps.documentFormattingProvider))
      disposables.push(
        monaco.languages.registerDocumentFormattingEditProvider(language, {
          displayName: name,
          provideDocumentFormattingEdits: async (model, options, token) =>
            handled(model)
              ? textEdits(await ask<TextEdit[]>("textDocument/formatting", { textDocument: textDocument(model), options: { tabSize: options.tabSize, insertSpaces: options.insertSpaces } }, token))
              : undefined,
        }),
      );
    if (hasCapability(caps.documentRangeFormattingProvider))
      disposables.push(
        monaco.languages.registerDocumentRangeFormattingEditProvider(language, {
          displayName: name,
          provideDocumentRangeFormattingEdits: async (model, range, options, token) =>
            handled(model)
              ? textEdits(
                  await ask<TextEdit[]>("textDocument/rangeFormatting", { textDocument: textDocument(model), range: protocolRange(range), options: { tabSize: options.tabSize, insertSpaces: options.insertSpaces } }, token),
                )
              : undefined,
        }),
      );

    const rename = caps.renameProvider;
    if (hasCapability(rename))
      disposables.push(
        monaco.languages.registerRenameProvider(language, {
          provideRenameEdits: async (model, position, newName, token) => {
            if (!handled(model)) return undefined;
            const answer = await ask<Parameters<typeof textEditsOf>[0]>("textDocument/rename", { textDocument: textDocument(model), position: protocolPosition(position), newName }, token);
            return answer ? workspaceEdit(answer) : undefined;
          },
          resolveRenameLocation:
            typeof rename === "object" && rename?.prepareProvider
              ? async (model, position, token) => {
                  const refuse = (text: string) => ({ range: { startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 1 }, text, rejectReason: text });
                  if (!handled(model)) return refuse("This element cannot be renamed.");
                  const answer = await ask<Range | { range: Range; placeholder: string } | { defaultBehavior: boolean }>(
                    "textDocument/prepareRename",
                    { textDocument: textDocument(model), position: protocolPosition(position) },
                    token,
                  );
                  if (!answer) return refuse("This element cannot be renamed.");
                  if ("defaultBehavior" in answer) {
                    const word = model.getWordAtPosition(position);
                    return word
                      ? { range: { startLineNumber: position.lineNumber, endLineNumber: position.lineNumber, startColumn: word.startColumn, endColumn: word.endColumn }, text: word.word }
                      : refuse("Nothing to rename here.");
                  }
                  const range = editorRange("range" in answer ? answer.range : answer);
                  return { range, text: "placeholder" in answer ? answer.placeholder : model.getValueInRange(range) };
                }
              : undefined,
        }),
      );

    if (hasCapability(caps.codeActionProvider))
      disposables.push(
        monaco.languages.registerCodeActionProvider(language, {
          provideCodeActions: async (model, range, context, token) => {
            if (!handled(model)) return undefined;
            const ours = client.markersOf(model.uri.path);
            const diagnostics = ours
              .filter((m) => context.markers.some((c) => c.message === m.message && c.startLineNumber === m.startLine && c.startColumn === m.startColumn))
              .map(diagnosticOf);
            type Command = { title: string; command: string; arguments?: unknown[] };
            type Action = { title: string; kind?: string; isPreferred?: boolean; edit?: Parameters<typeof textEditsOf>[0]; command?: Command | string };
            const answer = await ask<(Action | Command)[]>(
              "textDocument/codeAction",
              { textDocument: textDocument(model), range: protocolRange(range), context: { diagnostics, only: context.only ? [context.only] : undefined, triggerKind: context.trigger } },
              token,
            );
            const actions: Monaco.languages.CodeAction[] = [];
            for (const item of answer ?? []) {
              if (typeof item.command === "string") {
                actions.push({ title: item.title, command: editorCommand(item as Command) });
                continue;
              }
              const action = item as Action;
              actions.push({
                title: action.title,
                kind: action.kind,
                isPreferred: action.isPreferred,
                edit: action.edit ? await workspaceEdit(action.edit) : undefined,
                command: editorCommand(action.command as Command | undefined),
              });
            }
            return { actions, dispose: () => undefined };
          },
        }),
      );
  }
  return { dispose: () => disposables.splice(0).forEach((d) => d.dispose()) };
}
