import { test } from "node:test";
import assert from "node:assert/strict";
import * as path from "node:path";
import { FakeFrontEnd, extension, fixtures, initParams } from "./support/fakeFrontEnd.mjs";

const probe = extension(path.join(fixtures, "views-probe"));

async function withViews(run) {
  const front = new FakeFrontEnd();
  await front.start();
  try {
    await front.request("init", initParams({ extensions: [probe], webviewPort: 4321 }));
    await front.waitForState(probe.id, "active");
    await run(front, (id, ...args) => front.request("commands.execute", `views.${id}`, args));
  } finally {
    await front.stop();
  }
}

test("a tree view's items are fetched by handle, and its events and refreshes cross both ways", async () => {
  await withViews(async (front, run) => {
    assert.deepEqual(await front.waitFor("tree.register"), ["probe.tree", probe.id, { showCollapseAll: true, canSelectMany: false, manageCheckboxStateManually: false }]);
    const roots = await front.request("tree.children", "probe.tree", null);
    assert.deepEqual(roots.map((i) => [i.handle, i.label, i.collapsibleState, i.icon?.id]), [["i:fruit", "fruit", 2, "folder"], ["i:veg", "veg", 1, "folder"]]);
    const fruit = await front.request("tree.children", "probe.tree", "i:fruit");
    assert.deepEqual(fruit.map((i) => [i.label, i.parent, i.contextValue, i.description, i.collapsibleState]), [["apple", "i:fruit", "leaf", "a leaf", 0], ["pear", "i:fruit", "leaf", "a leaf", 0]]);
    assert.equal(fruit[0].command.id, "views.pick");
    assert.equal(await front.request("commands.executeRef", fruit[0].command.ref), "picked apple");
    assert.deepEqual(await front.request("tree.children", "probe.tree", "no such handle"), []);

    front.notify("tree.event", "probe.tree", { type: "expand", handle: "i:veg" });
    front.notify("tree.event", "probe.tree", { type: "select", handles: [fruit[1].handle] });
    assert.deepEqual(await run("seen"), [["expand", "veg"], ["selection", ["pear"]]]);

    await run("grow");
    assert.deepEqual(await front.waitFor("tree.refresh"), ["probe.tree", ["i:veg"]]);
    assert.deepEqual(await front.waitFor("tree.update"), ["probe.tree", { message: "grown" }]);
    assert.deepEqual((await front.request("tree.children", "probe.tree", "i:veg")).map((i) => i.label), ["leek"]);
    await run("reveal");
    const [, items, options] = await front.waitFor("tree.reveal");
    assert.deepEqual(items.map((i) => i.handle), ["i:fruit", fruit[1].handle]);
    assert.deepEqual(options, { select: true, focus: false, expand: 0 });
  });
});

test("an item's action gets the extension's element, checkboxes and late tooltips reach the provider", async () => {
  await withViews(async (front, run) => {
    await front.waitFor("tree.register");
    await front.request("tree.children", "probe.tree", null);
    const [apple] = await front.request("tree.children", "probe.tree", "i:fruit");
    assert.deepEqual(apple.checkbox, { state: 0 });
    assert.equal(await run("peel", { $zuvoTreeItem: apple.handle, viewId: "probe.tree" }), "peeled apple");
    assert.equal(await run("peel", { $zuvoTreeItem: "gone", viewId: "probe.tree" }), "peeled undefined");
    assert.equal(await run("peel", { $zuvoTreeItem: apple.handle, viewId: "no.view" }), "peeled undefined");

    front.notify("tree.event", "probe.tree", { type: "checkbox", items: [[apple.handle, 1], ["gone", 1]] });
    assert.deepEqual((await run("seen")).filter(([kind]) => kind === "checkbox"), [["checkbox", "apple", 1]]);
    const [again] = await front.request("tree.children", "probe.tree", "i:fruit");
    assert.deepEqual(again.checkbox, { state: 1 });

    const resolved = await front.request("tree.resolve", "probe.tree", apple.handle);
    assert.equal(resolved.tooltip.value, "**apple** from the tree");
    assert.equal(resolved.command.id, "views.pick");
    assert.equal(await front.request("tree.resolve", "probe.tree", "gone"), null);
  });
});

test("a web view panel is a page of its own origin whose messages cross both ways", async () => {
  await withViews(async (front, run) => {
    const posted = [];
    front.on("webview.post", (handle, message) => (posted.push([handle, message]), true));
    await run("panel");
    const [descriptor] = await front.waitFor("webview.createPanel");
    assert.match(descriptor.handle, /^wvp-[0-9a-f]{32}$/);
    assert.deepEqual({ ...descriptor, handle: undefined }, {
      handle: undefined, extensionId: probe.id, viewType: "probe.panel", title: "Probe Panel", iconPath: null, viewColumn: -2, preserveFocus: false,
      options: { enableScripts: true, enableForms: true, enableCommandUris: false, localResourceRoots: [probe.dir], retainContextWhenHidden: false },
    });
    const origin = `http://${descriptor.handle}.localhost:4321`;
    const [, html] = await front.waitFor("webview.setHtml");
    assert.equal(html, `<img src="${origin}${probe.dir}/media/a%20b.png"><meta content="${origin}">`);

    front.notify("webview.message", descriptor.handle, { hello: 1 });
    front.notify("webview.message", "wvp-someoneelse", { hello: 2 });
    await front.waitFor("webview.post");
    assert.deepEqual(posted, [[descriptor.handle, { echo: { hello: 1 } }]]);

    front.notify("webview.disposed", descriptor.handle);
    await new Promise((done) => setTimeout(done, 50));
    assert.deepEqual((await run("seen")).filter(([kind]) => kind === "disposed"), [["disposed", "Probe Panel"]]);
  });
});

test("a kept panel goes back to its view type's serializer with its saved state", async () => {
  await withViews(async (front, run) => {
    const posted = [];
    front.on("webview.post", (handle, message) => (posted.push([handle, message]), true));
    const handle = `wvp-${"ab".repeat(16)}`;
    const kept = { handle, viewType: "probe.panel", title: "Kept Panel", state: { count: 3 }, options: { enableScripts: true, localResourceRoots: [probe.dir] } };
    assert.equal(await front.request("webview.deserializePanel", kept), true);
    const [htmlHandle, html] = await front.waitFor("webview.setHtml");
    assert.deepEqual([htmlHandle, html], [handle, '<p>restored {"count":3}</p>']);
    assert.deepEqual((await run("seen")).filter(([kind]) => kind === "restored"), [["restored", "probe.panel", "Kept Panel", { count: 3 }, true]]);
    front.notify("webview.message", handle, { again: true });
    await front.waitFor("webview.post");
    assert.deepEqual(posted, [[handle, { echo: { again: true } }]]);

    // A type without a serializer, a handle already live, or a malformed request is not taken.
    assert.equal(await front.request("webview.deserializePanel", { ...kept, handle: `wvp-${"cd".repeat(16)}`, viewType: "other.panel" }), false);
    assert.equal(await front.request("webview.deserializePanel", kept), false);
    assert.equal(await front.request("webview.deserializePanel", { viewType: "probe.panel" }), false);
    assert.equal((await run("seen")).filter(([kind]) => kind === "restored").length, 1);
  });
});

test("a web view view is resolved when the workbench shows it", async () => {
  await withViews(async (front) => {
    assert.deepEqual(await front.waitFor("webview.registerView"), ["probe.side", probe.id, { retainContextWhenHidden: false }]);
    const handle = "wvv-" + "a".repeat(32);
    assert.equal(await front.request("webview.resolveView", "probe.side", handle, null), true);
    assert.equal(await front.request("webview.resolveView", "probe.unknown", handle, null), false);
    assert.deepEqual(await front.waitFor("webview.setHtml"), [handle, "<p>side</p>"]);
    assert.deepEqual(await front.waitFor("webview.setViewState"), [handle, { title: "Side" }]);
  });
});
