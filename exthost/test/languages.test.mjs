import { test } from "node:test";
import assert from "node:assert/strict";
import * as path from "node:path";
import { FakeFrontEnd, bounded, extension, fileUri, fixtures, initParams } from "./support/fakeFrontEnd.mjs";

const probe = extension(path.join(fixtures, "lang-probe"));
const uri = fileUri("/tmp/probe.zl");
const other = fileUri("/tmp/other.zl");
const range = (sl, sc, el, ec) => ({ startLineNumber: sl, startColumn: sc, endLineNumber: el, endColumn: ec });
const at = (lineNumber, column) => ({ lineNumber, column });

async function withProviders(run) {
  const front = new FakeFrontEnd();
  const seen = [];
  front.on("commands.execute", (id, args) => void (id === "seen" && seen.push(args[0])));
  await front.start();
  try {
    await front.request("init", initParams({ extensions: [probe] }));
    front.notify("docs.open", { uri, languageId: "zuvolang", versionId: 1, lines: ["word = 1", "  abc"], eol: "\n", isDirty: false });
    await front.waitForState(probe.id, "active");
    await front.waitFor("languages.register", ([kind]) => kind === "typeDefinition");
    const handles = {};
    const registrations = {};
    for (const message of front.received.filter((m) => m.m === "languages.register")) {
      const [kind, handle, selector, name, options] = message.a;
      handles[kind] = handle;
      registrations[kind] = { selector, name, options };
    }
    await run({ front, handles, registrations, seen });
  } finally {
    await front.stop();
  }
}

test("the provider kinds register with their selectors and options", async () => {
  await withProviders(async ({ registrations }) => {
    assert.deepEqual(Object.keys(registrations).sort(), [
      "codeActions", "codeLens", "color", "completion", "declaration", "definition", "documentHighlight", "documentLink", "documentSymbol",
      "foldingRange", "formatting", "hover", "implementation", "inlayHints", "inlineCompletions", "linkedEditing", "onTypeFormatting",
      "rangeFormatting", "references", "rename", "selectionRange", "semanticTokens", "signatureHelp", "typeDefinition",
    ]);
    assert.deepEqual(registrations.completion, { selector: { language: "zuvolang" }, name: "Language Probe", options: { triggerCharacters: [".", ":"] } });
    assert.deepEqual(registrations.signatureHelp.options, { triggerCharacters: ["("], retriggerCharacters: [","] });
    assert.deepEqual(registrations.semanticTokens.options, { legend: { tokenTypes: ["keyword", "variable"], tokenModifiers: ["readonly"] }, eventful: false });
    assert.deepEqual(registrations.codeLens.options, { eventful: true });
    assert.deepEqual(registrations.codeActions.options, { providedCodeActionKinds: ["quickfix"] });
  });
});

test("provider results are converted both ways", async () => {
  await withProviders(async ({ front, handles }) => {
    const ask = (method, kind, ...args) => front.request(method, handles[kind], uri, ...args);
    const cases = [
      ["provide.hover", "hover", [at(1, 2)], { contents: [{ value: "**bold**", isTrusted: false, supportThemeIcons: false }, { value: "```js\nx()\n```" }], range: range(1, 1, 1, 5) }],
      ["provide.locations", "definition", [at(1, 1)], [{ uri: other, range: range(3, 4, 3, 4) }]],
      ["provide.locations", "declaration", [at(1, 1)], [{ uri: other, range: range(2, 1, 4, 1), targetSelectionRange: range(2, 5, 2, 9), originSelectionRange: range(1, 1, 1, 5) }]],
      ["provide.locations", "implementation", [at(1, 1)], []],
      ["provide.references", "references", [at(1, 1), { includeDeclaration: true }], [{ uri, range: range(1, 1, 1, 5) }, { uri: other, range: range(6, 2, 6, 3) }]],
      ["provide.references", "references", [at(1, 1), { includeDeclaration: false }], []],
      ["provide.documentHighlights", "documentHighlight", [at(1, 1)], [{ range: range(1, 1, 1, 5), kind: 2 }]],
      ["provide.documentSymbols", "documentSymbol", [], [{
        name: "outer", detail: "d", kind: 4, tags: [], range: range(1, 1, 3, 1), selectionRange: range(1, 1, 1, 6),
        children: [{ name: "inner", detail: "", kind: 5, tags: [], range: range(2, 1, 2, 4), selectionRange: range(2, 1, 2, 4), children: [] }],
      }]],
      ["provide.formatting", "formatting", [{ tabSize: 2, insertSpaces: true }], [{ range: range(1, 1, 1, 1), text: "  " }]],
      ["provide.rangeFormatting", "rangeFormatting", [range(1, 2, 1, 4), { tabSize: 4, insertSpaces: false }], [{ range: range(1, 2, 1, 4), text: "" }]],
      ["provide.onTypeFormatting", "onTypeFormatting", [at(2, 3), ";", {}], [{ range: range(2, 3, 2, 3), text: ";;" }]],
      ["provide.renameLocation", "rename", [at(1, 2)], { range: range(1, 1, 1, 5), text: "word" }],
      ["provide.renameLocation", "rename", [at(2, 2)], { rejectReason: "You cannot rename this." }],
      ["provide.renameEdits", "rename", [at(1, 2), "term"], { edits: [
        { kind: "text", uri, edit: { range: range(1, 1, 1, 5), text: "term" } },
        { kind: "file", oldUri: other, newUri: fileUri("/tmp/renamed.zl"), options: {} },
      ] }],
      ["provide.signatureHelp", "signatureHelp", [at(1, 3), { triggerKind: 2, triggerCharacter: "(" }], {
        activeSignature: 0, activeParameter: 1,
        signatures: [{ label: "f(a, b)", documentation: { value: "makes f" }, parameters: [{ label: [2, 3] }, { label: "b", documentation: { value: "*b*", isTrusted: false, supportThemeIcons: false } }] }],
      }],
      ["provide.colors", "color", [], [{ range: range(1, 1, 1, 8), color: { red: 1, green: 0, blue: 0, alpha: 1 } }]],
      ["provide.colorPresentations", "color", [{ color: { red: 1, green: 0, blue: 0, alpha: 1 }, range: range(1, 1, 1, 8) }], [{ label: "rgb(255, 0, 0)", textEdit: { range: range(1, 1, 1, 8), text: "#ff0000" } }]],
      ["provide.foldingRanges", "foldingRange", [], [{ start: 1, end: 3, kind: "region" }, { start: 4, end: 5 }]],
      ["provide.selectionRanges", "selectionRange", [[at(2, 3)]], [[range(2, 3, 2, 4), range(2, 1, 2, 10)]]],
      ["provide.semanticTokens", "semanticTokens", [null], { resultId: "r1", data: [0, 0, 4, 0, 0, 1, 2, 3, 1, 1] }],
      ["provide.semanticTokens", "semanticTokens", ["r1"], { resultId: "r1+1", edits: [{ start: 0, deleteCount: 1, data: [9] }] }],
      ["provide.linkedEditing", "linkedEditing", [at(1, 2)], { ranges: [range(1, 2, 1, 5), range(2, 3, 2, 6)], wordPattern: { source: "[a-z]+", flags: "i" } }],
    ];
    for (const [method, kind, args, expected] of cases) {
      const actual = JSON.parse(JSON.stringify(await ask(method, kind, ...args)));
      assert.deepEqual(actual, expected, `${method} (${kind})`);
    }
  });
});

test("cached results resolve later, commands inside them run by reference, and a released cache is gone", async () => {
  await withProviders(async ({ front, handles }) => {
    const completion = await front.request("provide.completion", handles.completion, uri, at(2, 3), { triggerKind: 1, triggerCharacter: "." });
    assert.equal(completion.incomplete, true);
    const [word, snippet] = completion.suggestions;
    assert.deepEqual(word, { id: 0, label: "word", kind: 1, insertText: "word", range: range(2, 1, 2, 3) });
    assert.deepEqual({ ...snippet, command: undefined }, { id: 1, label: { label: "snip", description: "a snippet" }, kind: 27, insertText: "for ${1:i}", insertTextRules: 4, command: undefined });
    assert.equal(snippet.command.id, "_zuvo.exthost.command");
    assert.equal(snippet.command.arguments[0], "lang.after");
    assert.equal(await front.request("commands.executeRef", snippet.command.arguments[1]), "after .");
    const resolved = await front.request("resolve.completion", handles.completion, completion.cacheId, 1);
    assert.deepEqual(resolved.documentation, { value: "**resolved**", isTrusted: false, supportThemeIcons: false });

    const marker = { ...range(1, 2, 1, 4), severity: 8, message: "m", source: "s" };
    const actions = await front.request("provide.codeActions", handles.codeActions, uri, range(1, 1, 1, 1), { only: "quickfix", trigger: 1, markers: [marker] });
    assert.deepEqual(actions.actions[0], {
      id: 0, title: "Fix it", kind: "quickfix", diagnostics: [marker],
      edit: { edits: [{ kind: "text", uri, edit: { range: range(1, 1, 1, 1), text: "quickfix:" } }] },
    });
    assert.equal(actions.actions[1].title, "Bare");
    assert.equal(await front.request("commands.executeRef", actions.actions[1].command.arguments[1]), "after 1");

    const lenses = await front.request("provide.codeLenses", handles.codeLens, uri);
    assert.deepEqual(lenses.lenses, [{ id: `${lenses.cacheId}:0`, range: range(1, 1, 1, 2) }]);
    const lens = await front.request("resolve.codeLens", handles.codeLens, lenses.lenses[0].id);
    assert.equal(lens.command.title, "1 reference");
    front.notify("cache.release", lenses.cacheId);
    assert.equal(await front.request("resolve.codeLens", handles.codeLens, lenses.lenses[0].id), null);
    await front.request("commands.execute", "lang.fireLens", []);
    assert.deepEqual(await front.waitFor("languages.emitChange"), [handles.codeLens]);

    const links = await front.request("provide.links", handles.documentLink, uri);
    assert.deepEqual(links.links, [{ id: 0, range: range(1, 1, 1, 5) }]);
    assert.equal((await front.request("resolve.link", handles.documentLink, links.cacheId, 0)).url, "https://example.com/x");
    const hints = await front.request("provide.inlayHints", handles.inlayHints, uri, range(1, 1, 3, 1));
    assert.deepEqual(hints.hints, [{ id: 0, position: at(1, 5), label: ": number", kind: 1, paddingLeft: true }]);
    assert.equal((await front.request("resolve.inlayHint", handles.inlayHints, hints.cacheId, 0)).tooltip, "resolved");
    const inline = await front.request("provide.inlineCompletions", handles.inlineCompletions, uri, at(1, 3), { triggerKind: 0 });
    assert.deepEqual(inline.items, [{ insertText: "rest()", range: range(1, 3, 1, 3) }]);
    // Arguments the editor leaves out or adds do not move the token.
    assert.deepEqual(await front.request("provide.references", handles.references, uri, at(1, 1)), [{ uri, range: range(1, 1, 1, 5) }, { uri: other, range: range(6, 2, 6, 3) }]);
    assert.equal((await front.request("provide.documentSymbols", handles.documentSymbol, uri, "extra")).length, 1);
    // A request for a document the host does not mirror answers nothing.
    assert.equal(await front.request("provide.hover", handles.hover, fileUri("/tmp/unknown.zl"), at(1, 1)), null);
  });
});

test("a cancelled request cancels the provider's token", async () => {
  await withProviders(async ({ front, handles, seen }) => {
    const { id, result } = front.call("provide.hover", handles.hover, uri, at(2, 1));
    await new Promise((done) => setTimeout(done, 50));
    front.cancel(id);
    assert.equal(await result, null);
    await bounded((async () => { while (!seen.includes("hover cancelled")) await new Promise((d) => setTimeout(d, 10)); })(), "the provider to see the cancellation");
  });
});

test("diagnostics and language configuration reach the workbench in its shapes", async () => {
  await withProviders(async ({ front }) => {
    const [handle, language, configuration] = await front.waitFor("languages.setConfiguration");
    assert.equal(typeof handle, "number");
    assert.equal(language, "zuvolang");
    assert.deepEqual(configuration, { comments: { lineComment: "//" }, wordPattern: { $regex: "[\\w$]+", flags: "g" }, brackets: [["(", ")"]] });
    assert.equal(await front.request("commands.execute", "lang.diagnose", [uri]), 1);
    const [owner, entries] = await front.waitFor("diagnostics.change");
    assert.equal(owner, "probe");
    assert.deepEqual(entries, [[uri, [{ ...range(1, 2, 1, 4), severity: 4, message: "bad word", source: "probe", code: { value: "E1", target: "https://example.com/E1" }, tags: [1] }]]]);
    await front.request("commands.execute", "lang.clear", []);
    assert.deepEqual(await front.waitFor("diagnostics.clear"), ["probe"]);
  });
});
