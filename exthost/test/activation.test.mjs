import { test } from "node:test";
import assert from "node:assert/strict";
import * as fs from "node:fs";
import * as path from "node:path";
import { FakeFrontEnd, fileUri, initParams, makeExtension, tempDir } from "./support/fakeFrontEnd.mjs";

// Each extension tells the fake workbench it activated by running the workbench command "seen".
const announce = (name) => `const vscode = require("vscode");
exports.activate = () => vscode.commands.executeCommand("seen", "${name}");`;

async function started(extensions, overrides = {}) {
  const front = new FakeFrontEnd();
  const seen = [];
  front.on("commands.execute", (id, args) => {
    if (id === "seen") seen.push(args[0]);
    return null;
  });
  await front.start();
  const statuses = await front.request("init", initParams({ extensions, ...overrides }));
  return { front, seen, statuses };
}

test("activation events wake the extensions that declare them, and only those", async () => {
  const parent = tempDir();
  const folder = tempDir("zuvo-ws-");
  fs.mkdirSync(path.join(folder, "sub"));
  fs.writeFileSync(path.join(folder, "sub", "marker.cfg"), "");
  const extensions = [
    makeExtension(parent, "star", { activationEvents: ["*"] }, announce("star")),
    makeExtension(parent, "startup", { activationEvents: ["onStartupFinished"] }, announce("startup")),
    makeExtension(parent, "contains", { activationEvents: ["workspaceContains:**/marker.cfg"] }, announce("contains")),
    makeExtension(parent, "missing", { activationEvents: ["workspaceContains:**/absent.cfg"] }, announce("missing")),
    makeExtension(parent, "lang", { activationEvents: ["onLanguage:zuvolang"] }, announce("lang")),
    makeExtension(parent, "cmd", { contributes: { commands: [{ command: "cmd.run", title: "Run" }] } },
      `const vscode = require("vscode");
       exports.activate = () => { vscode.commands.executeCommand("seen", "cmd"); vscode.commands.registerCommand("cmd.run", (x) => "ran " + x); };`),
    makeExtension(parent, "view", { activationEvents: ["onView:zuvo.view"] }, announce("view")),
    makeExtension(parent, "custom", { activationEvents: ["onCustomThing:1"] }, announce("custom")),
  ];
  const workspace = { id: "0123456789abcdef", name: "ws", folders: [{ uri: fileUri(folder), name: "ws", index: 0 }], trusted: true };
  const { front, seen, statuses } = await started(extensions, { workspace });
  try {
    assert.equal(statuses.length, extensions.length);
    for (const name of ["star", "startup", "contains"]) await front.waitForState(`zuvotest.${name}`, "active");
    assert.deepEqual([...seen].sort(), ["contains", "star", "startup"]);

    front.notify("docs.open", { uri: fileUri(path.join(folder, "a.zl")), languageId: "zuvolang", versionId: 1, lines: ["x"], eol: "\n", isDirty: false });
    await front.waitForState("zuvotest.lang", "active");
    // A command declared but not yet registered activates its extension before it runs.
    assert.equal(await front.request("commands.execute", "cmd.run", ["now"]), "ran now");
    await front.request("activate", "onView:zuvo.view");
    await front.request("activate", "onCustomThing:1");
    assert.deepEqual([...seen].sort(), ["cmd", "contains", "custom", "lang", "star", "startup", "view"]);
    assert.equal(front.statusOf("zuvotest.missing"), undefined);
    assert.equal(front.statusOf("zuvotest.view").reason, "onView:zuvo.view");
    // An extension added to the running host gets the start's events.
    const late = makeExtension(parent, "late", { activationEvents: ["onStartupFinished"] }, announce("late"));
    const added = await front.request("extensions.add", [late]);
    assert.equal(added.find((s) => s.id === "zuvotest.late").state, "inactive");
    await front.waitForState("zuvotest.late", "active");
    assert.equal(seen.filter((name) => name === "star").length, 1);
  } finally {
    await front.stop();
  }
});

test("failures of activation are reported and harm no other extension", async () => {
  const parent = tempDir();
  fs.writeFileSync(path.join(parent, "elsewhere.js"), announce("outside"));
  const extensions = [
    makeExtension(parent, "throws", { activationEvents: ["*"] }, `exports.activate = () => { throw new Error("boom at start"); };`),
    makeExtension(parent, "hangs", { activationEvents: ["*"] }, `exports.activate = () => new Promise(() => {});`),
    makeExtension(parent, "outside", { activationEvents: ["*"], main: "../elsewhere.js" }),
    makeExtension(parent, "newer", { activationEvents: ["*"], engines: { vscode: "^1.111.0" } }, announce("newer")),
    makeExtension(parent, "fine", { activationEvents: ["*"] }, announce("fine")),
  ];
  const { front, seen, statuses } = await started(extensions);
  try {
    assert.equal(statuses.find((s) => s.id === "zuvotest.newer").state, "incompatible");
    const failed = (await front.waitForState("zuvotest.throws", "failed"))[0].find((s) => s.id === "zuvotest.throws");
    assert.equal(failed.error, "boom at start");
    await front.waitForState("zuvotest.fine", "active");
    const outside = (await front.waitForState("zuvotest.outside", "failed"))[0].find((s) => s.id === "zuvotest.outside");
    assert.match(outside.error, /outside the extension's folder/);
    assert.equal(front.statusOf("zuvotest.hangs").state, "activating");
    assert.deepEqual(seen, ["fine"]);
    // The host still answers while one activation never ends.
    assert.deepEqual(await front.request("extensions.remove", ["zuvotest.newer", "zuvotest.fine"]), ["zuvotest.newer"]);
  } finally {
    await front.stop();
  }
});

test("in an untrusted folder only extensions that declare untrusted support activate", async () => {
  const parent = tempDir();
  const extensions = [
    makeExtension(parent, "careful", { activationEvents: ["*"], capabilities: { untrustedWorkspaces: { supported: "limited" } } }, announce("careful")),
    makeExtension(parent, "plain", { activationEvents: ["*"] }, announce("plain")),
    makeExtension(parent, "viewer", { activationEvents: ["onView:viewer.tree"] }, announce("viewer")),
  ];
  const folder = tempDir("zuvo-ws-");
  const workspace = { id: "00000000000000aa", name: "ws", folders: [{ uri: fileUri(folder), name: "ws", index: 0 }], trusted: false };
  const { front, seen, statuses } = await started(extensions, { workspace });
  try {
    assert.equal(statuses.find((s) => s.id === "zuvotest.plain").restricted, true);
    await front.waitForState("zuvotest.careful", "active");
    // A view shown while restricted wakes its extension once the folder is trusted.
    await front.request("activate", "onView:viewer.tree");
    assert.deepEqual(seen, ["careful"]);
    front.notify("workspace.update", { ...workspace, trusted: true });
    await front.waitForState("zuvotest.plain", "active");
    await front.waitForState("zuvotest.viewer", "active");
    assert.deepEqual(seen.sort(), ["careful", "plain", "viewer"]);
  } finally {
    await front.stop();
  }
});

test("the extension context keeps state in files, reaches secrets through the workbench and names its folders", async () => {
  const parent = tempDir();
  const dataDir = tempDir("zuvo-data-");
  const ext = makeExtension(parent, "ctx", { activationEvents: ["*"] }, `const vscode = require("vscode");
    exports.activate = async (context) => {
      await context.globalState.update("count", { n: 3 });
      await context.secrets.store("token", "s3cret");
      const secret = await context.secrets.get("token");
      vscode.commands.registerCommand("ctx.report", () => ({
        secret, shell: vscode.env.shell, global: context.globalStorageUri.fsPath, log: context.logUri.fsPath,
        state: context.globalState.get("count"), self: vscode.extensions.getExtension("zuvotest.ctx").id,
        version: vscode.version,
      }));
    };`);
  const secrets = new Map();
  const front = new FakeFrontEnd();
  front.on("secrets.store", (id, key, value) => void secrets.set(`${id}/${key}`, value));
  front.on("secrets.get", (id, key) => secrets.get(`${id}/${key}`) ?? null);
  await front.start();
  try {
    await front.request("init", initParams({ extensions: [ext], dataDir, shell: "/usr/bin/zsh" }));
    await front.waitForState("zuvotest.ctx", "active");
    const report = await front.request("commands.execute", "ctx.report", []);
    assert.deepEqual(report, {
      secret: "s3cret", shell: "/usr/bin/zsh", global: path.join(dataDir, "exthost", "globalStorage", "zuvotest.ctx"),
      log: path.join(dataDir, "exthost", "logs", "zuvotest.ctx"), state: { n: 3 }, self: "zuvotest.ctx", version: "1.110.0",
    });
    const stateFile = path.join(dataDir, "exthost", "state", "global", "zuvotest.ctx.json");
    assert.deepEqual(JSON.parse(fs.readFileSync(stateFile, "utf8")), { count: { n: 3 } });
    assert.deepEqual([...secrets], [["zuvotest.ctx/token", "s3cret"]]);
  } finally {
    await front.stop();
  }
});
