import { test } from "node:test";
import assert from "node:assert/strict";
import * as fs from "node:fs";
import * as path from "node:path";
import { FakeFrontEnd, extension, fileUri, fixtures, initParams, tempDir } from "./support/fakeFrontEnd.mjs";

const probe = extension(path.join(fixtures, "api-probe"));

async function withProbe(run, { config, workspace, handlers = {} } = {}) {
  const front = new FakeFrontEnd();
  for (const [method, handler] of Object.entries(handlers)) front.on(method, handler);
  await front.start();
  try {
    await front.request("init", initParams({ extensions: [probe], config: config ?? { user: {}, workspace: {} }, ...(workspace ? { workspace } : {}) }));
    await front.waitForState(probe.id, "active");
    await run(front, (id, ...args) => front.request("commands.execute", `probe.${id}`, args));
  } finally {
    await front.stop();
  }
}

function workspaceOf(folder, trusted = true) {
  return { id: "0123456789abcdef", name: path.basename(folder), folders: [{ uri: fileUri(folder), name: path.basename(folder), index: 0 }], trusted };
}

test("configuration reads the workspace over the user over the contributed default, and reports what changed", async () => {
  const updates = [];
  const config = { user: { "probe.a": 1, editor: { tabSize: 2 } }, workspace: { "probe.a": 5, "probe.nested.deep": true } };
  await withProbe(async (front, run) => {
    assert.deepEqual(await run("config"), { a: 5, nested: true, fallback: 7, default: "from-manifest", tabSize: 2, whole: 5 });
    front.notify("config.update", { user: { "probe.a": 1, editor: { tabSize: 2 } }, workspace: { "probe.a": 6 } });
    await run("updateConfig");
    assert.deepEqual(updates, [["probe.a", 42, 1, null]]);
    const { config: changes } = await run("events");
    assert.deepEqual(changes, [{ probe: true, editor: false }]);
    assert.equal((await run("config")).a, 6);
  }, { config, handlers: { "workspace.updateConfiguration": (...args) => void updates.push(args) } });
});

test("language blocks override the plain key at every level, and update writes into the document's language", async () => {
  const updates = [];
  const config = {
    user: { "editor.tabSize": 2, "[python]": { "editor.tabSize": 8 }, "[go]": { editor: { insertSpaces: false } } },
    workspace: { "editor.tabSize": 3, "[rust]": { "editor.tabSize": 6 }, "[javascript][typescript]": { "editor.tabSize": 5 } },
  };
  await withProbe(async (front, run) => {
    const tabSize = async (language) => (await run("configIn", language, "editor", "tabSize")).value;
    // Plain keys: the workspace over the user; a language's block over both, even the user's one.
    const cases = [[null, 3], ["python", 8], ["rust", 6], ["typescript", 5], ["javascript", 5], ["go", 3], ["markdown", 3]];
    for (const [language, expected] of cases) assert.equal(await tabSize(language), expected, `tabSize for ${language}`);
    assert.equal((await run("configIn", "go", "editor", "insertSpaces")).value, false);
    assert.equal((await run("configIn", null, "editor", "insertSpaces")).value, null);
    // A contributed language default is below the user's language block but above the user's plain key.
    front.notify("config.update", { user: { ...config.user, "editor.wordWrap": "off" }, workspace: config.workspace });
    await run("events");
    assert.equal((await run("configIn", "markdown", "editor", "wordWrap")).value, "on");
    assert.equal((await run("configIn", "python", "editor", "wordWrap")).value, "off");

    const { inspect } = await run("configIn", "python", "editor", "tabSize");
    assert.deepEqual(inspect, {
      key: "editor.tabSize", globalValue: 2, workspaceValue: 3, globalLanguageValue: 8, languageIds: ["javascript", "python", "rust", "typescript"],
    });
    const plain = (await run("configIn", null, "editor", "wordWrap")).inspect;
    assert.deepEqual(plain, { key: "editor.wordWrap", globalValue: "off", languageIds: ["markdown"] });
    const markdown = (await run("configIn", "markdown", "editor", "wordWrap")).inspect;
    assert.equal(markdown.defaultLanguageValue, "on");

    await run("updateIn", "python", "editor", "tabSize", 4, true, true);
    await run("updateIn", "python", "editor", "tabSize", 7, false, true);
    await run("updateIn", "python", "editor", "tabSize", 1, true, false);
    await run("updateIn", "python", "editor", "tabSize", undefined, true, true);
    assert.deepEqual(updates, [
      ["editor.tabSize", 4, 1, "python"],
      ["editor.tabSize", 7, 2, "python"],
      ["editor.tabSize", 1, 1, null],
      ["editor.tabSize", null, 1, "python"],
    ]);

    // A change inside one language's block affects that language and the section, not another language.
    front.notify("config.update", { user: { ...config.user, "editor.wordWrap": "off", "[python]": { "editor.tabSize": 4 } }, workspace: config.workspace });
    await run("events");
    assert.deepEqual(await run("changedFor", "editor", "python"), [true, true]);
    assert.deepEqual(await run("changedFor", "editor", "rust"), [true, false]);
    assert.equal(await tabSize("python"), 4);
  }, { config, handlers: { "workspace.updateConfiguration": (...args) => void updates.push(args) } });
});

test("a plain extension key round-trips: read, written through the workbench, inspected and removed", async () => {
  // The fake workbench keeps the two scopes and answers every write with the new pair, as the program does.
  const config = { user: { "probe.trace": "off" }, workspace: {} };
  const writes = [];
  let front;
  const write = (key, value, target, language) => {
    writes.push([key, value, target, language]);
    const scope = target === 1 ? config.user : config.workspace;
    if (value === null) delete scope[key];
    else scope[key] = value;
    front.notify("config.update", structuredClone(config));
  };
  await withProbe(async (started, run) => {
    front = started;
    const trace = () => run("configIn", null, "probe", "trace");
    assert.equal((await trace()).value, "off");
    await run("updateIn", null, "probe", "trace", "verbose", 2, false);
    assert.deepEqual(await trace(), { value: "verbose", inspect: { key: "probe.trace", globalValue: "off", workspaceValue: "verbose" } });
    assert.deepEqual(await run("changedFor", "probe", null), [true, true]);
    await run("updateIn", null, "probe", "trace", undefined, 2, false);
    assert.deepEqual(await trace(), { value: "off", inspect: { key: "probe.trace", globalValue: "off" } });
    assert.deepEqual(writes, [["probe.trace", "verbose", 2, null], ["probe.trace", null, 2, null]]);
  }, { config: structuredClone(config), handlers: { "workspace.updateConfiguration": write } });
});

test("the document mirror follows opens, changes and closes", async () => {
  await withProbe(async (front, run) => {
    const uri = "untitled:Untitled-1";
    front.notify("docs.open", { uri, languageId: "plaintext", versionId: 1, lines: ["hello world", "second line"], eol: "\r\n", isDirty: false });
    const change = (versionId, changes) => front.notify("docs.change", uri, { changes, versionId, eol: "\r\n", isDirty: true });
    // An insertion of two lines, then a deletion across the line break, each against the text before it.
    change(2, [{ range: { startLineNumber: 1, startColumn: 6, endLineNumber: 1, endColumn: 6 }, rangeOffset: 5, rangeLength: 0, text: ",\nbig" }]);
    change(3, [
      { range: { startLineNumber: 2, startColumn: 4, endLineNumber: 3, endColumn: 1 }, rangeOffset: 0, rangeLength: 0, text: "" },
      { range: { startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 6 }, rangeOffset: 0, rangeLength: 5, text: "Hi" },
    ]);
    const doc = await run("document", uri);
    assert.deepEqual(doc, {
      text: "Hi,\r\nbigsecond line", version: 3, lines: 2, offset: 5 + 2, back: { line: 1, character: 2 }, word: "Hi",
      language: "plaintext", dirty: true, eol: 2,
    });
    front.notify("docs.close", uri);
    assert.equal(await run("document", uri), null);
    const events = await run("events");
    assert.deepEqual(events.opened, [uri]);
    assert.deepEqual(events.changed, [{ version: 2, changes: 1 }, { version: 3, changes: 2 }]);
    assert.deepEqual(events.closed, [uri]);
  });
});

test("window requests reach the workbench and their answers come back", async () => {
  const shown = [];
  await withProbe(async (front, run) => {
    assert.equal(await run("message"), "No");
    assert.deepEqual(shown, [[1, "Proceed?", { modal: true, detail: "details" }, [{ title: "Yes" }, { title: "No" }], probe.id]]);

    // The quick pick: the host shows it, the workbench selects the second item and accepts.
    front.on("window.quickInput.show", (session, state) => {
      assert.equal(state.type, "quickPick");
      assert.deepEqual(state.items.map((i) => i.label), ["red", "green", "blue"]);
      setImmediate(() => {
        front.notify("quickInput.event", session, { type: "selection", items: [1] });
        front.notify("quickInput.event", session, { type: "accept" });
      });
    });
    assert.equal(await run("pick"), "green");
    // The input box refuses a short value with its validation message, then accepts a longer one.
    front.on("window.quickInput.show", (session) => {
      setImmediate(() => {
        front.notify("quickInput.event", session, { type: "value", value: "ab" });
        front.notify("quickInput.event", session, { type: "accept" });
      });
      front.on("window.quickInput.update", (s, changes) => {
        if (changes.validationMessage === "too short") {
          front.notify("quickInput.event", session, { type: "value", value: "abcd" });
          front.notify("quickInput.event", session, { type: "accept" });
        }
      });
    });
    assert.equal(await run("input"), "abcd");

    await run("output");
    const [channel] = await front.waitFor("window.output.create");
    assert.deepEqual({ ...channel, id: undefined }, { id: undefined, name: "Probe", extensionId: probe.id, log: false });
    assert.deepEqual(await front.waitFor("window.output.append"), [channel.id, "hello\n"]);
    const [itemId, item] = await front.waitFor("window.statusBar.set", ([, item]) => item?.text);
    assert.equal(itemId, "zuvotest.api-probe.probe.item");
    assert.equal(item.text, "$(check) Probe");
    assert.equal(item.alignment, 2);
    // The item's command runs by reference with the arguments it was given.
    assert.equal(await front.request("commands.executeRef", item.command.ref), "echo from status");

    const progress = run("progress");
    const [id, options] = await front.waitFor("window.progress.start");
    assert.deepEqual(options, { location: 15, title: "Working", cancellable: true });
    assert.deepEqual(await front.waitFor("window.progress.report"), [id, { message: "half", increment: 50 }]);
    front.notify("progress.cancel", id);
    assert.equal(await progress, "cancelled");
    await front.waitFor("window.progress.end", ([ended]) => ended === id);
  }, { handlers: { "window.showMessage": (...args) => (shown.push(args), 1) } });
});

test("workspace edits go to the workbench; a binary file is written by the host, inside the folders only", async () => {
  const folder = tempDir("zuvo-ws-");
  const outside = path.join(tempDir("zuvo-out-"), "escape.bin");
  fs.writeFileSync(path.join(folder, "a.txt"), "abc");
  fs.mkdirSync(path.join(folder, "deep"));
  fs.writeFileSync(path.join(folder, "deep", "b.txt"), "");
  fs.mkdirSync(path.join(folder, "node_modules"));
  fs.writeFileSync(path.join(folder, "node_modules", "skip.txt"), "");
  const edits = [];
  await withProbe(async (front, run) => {
    assert.equal(await run("edit", folder), true);
    assert.deepEqual([...fs.readFileSync(path.join(folder, "new.bin"))], [0, 1, 2, 255]);
    assert.deepEqual(edits, [{
      edits: [
        { kind: "text", uri: fileUri(path.join(folder, "a.txt")), edit: { range: { startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 2 }, text: "X" } },
        { kind: "file", newUri: fileUri(path.join(folder, "new.bin")), options: {}, written: true },
      ],
    }]);
    assert.equal(await run("editOutside", outside), false);
    assert.equal(fs.existsSync(outside), false);
    assert.equal(edits.length, 1);
    assert.deepEqual(await run("find"), ["a.txt", "deep/b.txt"]);

    fs.writeFileSync(path.join(folder, "x.watched"), "");
    front.notify("fs.changed", { paths: [path.join(folder, "x.watched"), path.join(folder, "gone.watched"), path.join(folder, "other.txt")] });
    await run("events"); // the host has taken the first batch before the file goes
    fs.rmSync(path.join(folder, "x.watched"));
    front.notify("fs.changed", { paths: [path.join(folder, "x.watched")] });
    const { watched } = await run("events");
    assert.deepEqual(watched, [["created", path.join(folder, "x.watched")], ["deleted", path.join(folder, "gone.watched")], ["deleted", path.join(folder, "x.watched")]]);
  }, { workspace: workspaceOf(folder), handlers: { "workspace.applyEdit": (edit) => (edits.push(edit), true) } });
});

test("what this program does not offer throws an Error that names it", async () => {
  await withProbe(async (_front, run) => {
    const results = await run("refusals");
    for (const [api, message] of Object.entries(results)) {
      assert.equal(message, `${api} is not offered: ZUVOFORGE does not offer this part of the extension API.`, api);
    }
    assert.equal(Object.keys(results).length, 10);
  });
});

test("the editor mirror gives the active editor, and its edits and decorations go to the workbench", async () => {
  const requests = [];
  const record = (method, answer) => (...args) => (requests.push([method, ...args]), answer);
  await withProbe(async (front, run) => {
    const uri = "untitled:Untitled-9";
    front.notify("docs.open", { uri, languageId: "plaintext", versionId: 4, lines: ["hello there"], eol: "\n", isDirty: false });
    front.notify("editors.update", {
      editors: [{ id: "pane-1", uri, selections: [{ selectionStartLineNumber: 1, selectionStartColumn: 1, positionLineNumber: 1, positionColumn: 6 }], visibleRanges: [], options: { tabSize: 4 }, viewColumn: 1 }],
      active: "pane-1",
    });
    const result = await run("editor");
    assert.deepEqual(result, { uri, anchor: { line: 0, character: 0 }, active: { line: 0, character: 5 }, visible: 1, applied: true });
    const [, key, options] = requests.find(([m]) => m === "window.decorationType.create");
    assert.deepEqual(options, { backgroundColor: { id: "editor.findMatchBackground" }, isWholeLine: true });
    assert.deepEqual(requests.find(([m]) => m === "window.editors.setDecorations"), ["window.editors.setDecorations", "pane-1", key, [{ range: { startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 3 } }]]);
    assert.deepEqual(requests.find(([m]) => m === "window.editors.edit"), [
      "window.editors.edit", "pane-1", 4, [{ range: { startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 6 }, text: "HELLO" }],
      { undoStopBefore: true, undoStopAfter: true, eol: null },
    ]);
    await assert.rejects(run("huge"), /larger than the 64 MiB/);
    assert.equal(await run("echo", "still here"), "echo still here");
    // Virtual documents of the extension's scheme are answered by its content provider.
    assert.equal(await front.request("content.provide", "probe:/some/doc"), "content of /some/doc");
    assert.equal(await front.request("content.provide", "nobody:/x"), null);
  }, {
    handlers: {
      "window.decorationType.create": record("window.decorationType.create", null),
      "window.editors.setDecorations": record("window.editors.setDecorations", null),
      "window.editors.edit": record("window.editors.edit", true),
    },
  });
});
