// End-to-end: the Run and Debug view and breakpoints in the editor's glyph margin, in the real
// program. No extension host offers adapters yet, so starting says it is needed.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { programSuite, tempDir, until, withTrustedFolder } from "./harness.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const suite = programSuite("debug");
mkdirSync(SHOTS, { recursive: true });

const withFolder = (folder, body) => withTrustedFolder(suite, folder, body);

/** Clicks the glyph margin beside line `n` of the editor pane. */
async function clickGlyph(pane, n) {
  const number = pane.locator(".line-numbers").filter({ hasText: new RegExp(`^${n}$`) });
  const lineBox = await number.boundingBox();
  const margin = await pane.locator(".glyph-margin").boundingBox();
  await pane.page().mouse.click(margin.x + margin.width / 2, lineBox.y + lineBox.height / 2);
}

describe("debugging", () => {
  it("shows the Run and Debug view, toggles breakpoints in the margin, moves them with edits, and says an adapter needs the host", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-debug-");
    mkdirSync(join(folder, ".vscode"));
    const launchJson = `{
      // the user's own file: a refusal never rewrites it
      "version": "0.2.0",
      "configurations": [
        { "name": "Python: app", "type": "python", "request": "launch", "program": "\${workspaceFolder}/app.py", "python": "/usr/bin/python3" },
      ],
    }`;
    writeFileSync(join(folder, ".vscode", "launch.json"), launchJson);
    const app = join(folder, "app.py");
    writeFileSync(app, "def total(n):\n    s = 0\n    for i in range(n):\n        s += i\n    return s\n\nprint(total(4))\n");
    await withFolder(folder, async ({ page }) => {
      await page.locator(`.zv-tree-entry[data-path="${app}"]`).dblclick();
      const pane = page.locator(`.zv-editor-pane[data-path="${app}"]`);
      await pane.locator(".view-lines").getByText("def total(n):").waitFor();
      await page.keyboard.press("Control+Shift+D");
      const view = page.locator(".zv-debug-view");
      await view.waitFor();
      await until(async () => (await view.getByLabel("Launch configuration").inputValue()) === "Python: app", "the configuration in the start bar");
      await view.getByText("No breakpoints. Click left of a line number to add one (F9).").waitFor();

      await clickGlyph(pane, 4);
      await clickGlyph(pane, 2);
      await until(async () => (await pane.locator(".zv-bp-glyph").count()) === 2, "two breakpoint glyphs");
      const rows = view.locator("[data-breakpoint]");
      await until(async () => (await rows.count()) === 2, "two rows in Breakpoints");
      await clickGlyph(pane, 2);
      await until(async () => (await rows.count()) === 1, "the second click to remove it");
      assert.match(await rows.first().innerText(), /app\.py[\s\S]*4/);

      // A line typed at the top carries the breakpoint down once the 200 ms pass.
      await pane.locator(".view-lines").click();
      await page.keyboard.press("Control+Home");
      await page.keyboard.type("import sys");
      await page.keyboard.press("Enter");
      await until(async () => /app\.py[\s\S]*\b5\b/.test(await rows.first().innerText()), "the breakpoint to move to line 5");
      await pane.locator(".zv-bp-glyph").first().hover();
      await page.screenshot({ path: join(SHOTS, "debug-breakpoints.png") });

      await page.keyboard.press("F5");
      await page.getByText("Debugging needs the extension host, which is not running.", { exact: false }).first().waitFor();
      await page.screenshot({ path: join(SHOTS, "debug-run-and-debug.png") });
      assert.equal(readFileSync(join(folder, ".vscode", "launch.json"), "utf8"), launchJson);
      assert.equal(await page.evaluate(() => document.documentElement.dataset.debugging), "false");
    });
  });
});
