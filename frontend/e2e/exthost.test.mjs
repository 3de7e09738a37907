// End-to-end: an installed extension with code runs in our extension host under the real program:
// its status item shows, and its command is in the palette and shows its message.
import assert from "node:assert/strict";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, runFromPalette, screenshotPath, startScriptedFake, tempDir } from "./harness.mjs";
import { FIXTURE_NAMESPACE as NS, publishRoutes, writeVsix } from "./registryFixture.mjs";

const suite = programSuite("extension host");
const NAME = "hello-host";

function buildVsix(dir) {
  const manifest = {
    name: NAME, publisher: NS, version: "1.0.0", displayName: "Hello Host", engines: { vscode: "^1.90.0" }, main: "./extension.js",
    activationEvents: ["onStartupFinished"], contributes: { commands: [{ command: "helloHost.greet", title: "Hello Host: Greet" }] },
  };
  const code = [
    'const vscode = require("vscode");',
    "exports.activate = (context) => {",
    "  const item = vscode.window.createStatusBarItem(vscode.StatusBarAlignment.Left);",
    '  item.text = "Hello item";',
    '  item.command = "helloHost.greet";',
    "  item.show();",
    '  const out = vscode.window.createOutputChannel("Hello Host");',
    '  out.appendLine("activated in " + process.version);',
    '  context.subscriptions.push(item, out, vscode.commands.registerCommand("helloHost.greet", () => vscode.window.showInformationMessage("Hello from the extension host")));',
    "};",
  ].join("\n");
  return writeVsix(join(dir, `${NS}.${NAME}-1.0.0.vsix`), { "package.json": JSON.stringify(manifest), "extension.js": code });
}

describe("extension host", () => {
  it("runs an installed extension: its status item shows and its command shows its message", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const work = tempDir("zuvo-e2e-exthost-");
    const fake = await startScriptedFake("registry/fake_registry.py", {}, "the fake registry");
    const api = `${fake.url}/api`;
    fake.script(publishRoutes(api, NAME, buildVsix(work), "Hello Host"));
    try {
      await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPENVSX_URL: api, ZUVO_VSCODE_HOME: work } }, async ({ page }, program) => {
        const installed = await callCommand(program.bridge, "ext_install", { id: `${NS}.${NAME}`, version: null });
        assert.deepEqual(installed.body, [`${NS}.${NAME}`]);
        // Installed from outside the page: the Extensions view reads the list again.
        await page.keyboard.press("Control+Shift+X");
        await page.locator(`[data-section="Installed"] [data-addon="ext:${NS}.${NAME}"]`).waitFor();
        const item = page.locator(".zv-statusbar .zv-status-item").filter({ hasText: "Hello item" });
        await item.waitFor({ timeout: 60_000 });
        await page.screenshot({ path: screenshotPath("exthost-status-item.png") });
        await runFromPalette(page, "Hello Host: Greet");
        const toast = page.locator(".zv-toast").filter({ hasText: "Hello from the extension host" });
        await toast.waitFor({ timeout: 20_000 });
        await page.screenshot({ path: screenshotPath("exthost-command.png") });
      });
    } finally {
      fake.stop();
    }
  });
});
