import { test } from "node:test";
import assert from "node:assert/strict";
import * as path from "node:path";
import { FakeFrontEnd, extension, fileUri, fixtures, initParams } from "./support/fakeFrontEnd.mjs";

test("an extension on vscode-languageclient activates and serves hover, completion and diagnostics", async () => {
  const client = extension(path.join(fixtures, "lsp-client"));
  const uri = fileUri("/tmp/client-probe.zl");
  const front = new FakeFrontEnd();
  await front.start();
  try {
    await front.request("init", initParams({ extensions: [client] }));
    front.notify("docs.open", { uri, languageId: "zuvolang", versionId: 1, lines: ["word here"], eol: "\n", isDirty: false });
    const [statuses] = await front.waitFor("extensions.status", ([list]) => list.some((s) => s.state !== "activating"), "the client's activation");
    assert.equal(statuses[0].state, "active", statuses[0].error ?? "");

    const [, entries] = await front.waitFor("diagnostics.change", ([, list]) => list.length > 0 && list[0][1].length > 0, "the server's diagnostics");
    assert.equal(entries[0][0], uri);
    assert.deepEqual(entries[0][1].map((m) => [m.message, m.severity, m.startColumn, m.endColumn]), [["from the server", 8, 1, 5]]);

    const registered = (kind) => front.received.find((m) => m.m === "languages.register" && m.a[0] === kind)?.a[1];
    const hover = await front.request("provide.hover", registered("hover"), uri, { lineNumber: 1, column: 3 });
    assert.equal(hover.contents[0].value, "hover at 0:2");
    const completion = await front.request("provide.completion", registered("completion"), uri, { lineNumber: 1, column: 1 }, { triggerKind: 0 });
    assert.deepEqual(completion.suggestions.map((s) => [s.label, s.kind]), [["fromServer", 1]]);
  } finally {
    await front.stop();
  }
});
