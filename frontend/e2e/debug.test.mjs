// End-to-end: the Run and Debug view and breakpoints in the editor's glyph margin, in the real
// program; without a debugger extension starting says the host is needed, and with the in-house
// debugpy extension installed from the registry F5 stops at a breakpoint.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, startScriptedFake, tempDir, until, withTrustedFolder } from "./harness.mjs";
import { FIXTURE_NAMESPACE as NS, publishRoutes, writeVsix } from "./registryFixture.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const suite = programSuite("debug");
mkdirSync(SHOTS, { recursive: true });

const withFolder = (folder, body) => withTrustedFolder(suite, folder, body);
const DEBUGGER = "python-debugger";

const pids = () => readdirSync("/proc").filter((d) => /^\d+$/.test(d)).map(Number);

function commandLine(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").replaceAll("\0", " ");
  } catch {
    return "";
  }
}

/** Live processes (not zombies) whose command line mentions `text`. */
function processesWith(text) {
  return pids().filter((pid) => commandLine(pid).includes(text) && isAlive(pid));
}

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return -1;
  }
}

function descendantsOf(root) {
  const all = pids().map((pid) => [pid, parentOf(pid)]);
  const found = [];
  const queue = [root];
  while (queue.length) {
    const parent = queue.shift();
    for (const [pid, ppid] of all) if (ppid === parent) (found.push(pid), queue.push(pid));
  }
  return found;
}

function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3) !== "Z";
  } catch {
    return false;
  }
}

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

  it("F5 on a Python file stops at a breakpoint through debugpy, shows frames and variables, evaluates, and continuing ends with nothing left", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const work = tempDir("zuvo-e2e-debugpy-");
    const fixture = join(import.meta.dirname, "..", "..", "tests", "fixtures", "extensions", DEBUGGER);
    const vsix = writeVsix(join(work, `${NS}.${DEBUGGER}-1.0.0.vsix`), Object.fromEntries(["package.json", "extension.js"].map((f) => [f, readFileSync(join(fixture, f), "utf8")])));
    const fake = await startScriptedFake("registry/fake_registry.py", {}, "the fake registry");
    const api = `${fake.url}/api`;
    fake.script(publishRoutes(api, DEBUGGER, vsix, "Python Debugger (debugpy)"));
    const folder = tempDir("zuvo-debugpy-folder-");
    mkdirSync(join(folder, ".vscode"));
    writeFileSync(join(folder, ".vscode", "launch.json"), JSON.stringify({
      version: "0.2.0",
      configurations: [{ name: "Python: app", type: "python", request: "launch", program: "${workspaceFolder}/app.py", python: "/usr/bin/python3", console: "internalConsole" }],
    }));
    const app = join(folder, "app.py");
    writeFileSync(app, "def total(n):\n    s = 0\n    for i in range(n):\n        s += i\n    return s\n\nanswer = total(4)\nprint('answer', answer)\n");
    try {
      await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: folder, ZUVO_OPENVSX_URL: api, ZUVO_VSCODE_HOME: work } }, async ({ page }, program) => {
        await page.locator(".zv-trust-banner").getByRole("button", { name: "Trust this folder" }).click();
        await page.locator(".zv-trust-banner").waitFor({ state: "detached" });
        await page.locator(".zv-tree").waitFor();
        const installed = await callCommand(program.bridge, "ext_install", { id: `${NS}.${DEBUGGER}`, version: null });
        assert.deepEqual(installed.body, [`${NS}.${DEBUGGER}`]);
        await page.keyboard.press("Control+Shift+X");
        await page.locator(`[data-section="Installed"] [data-addon="ext:${NS}.${DEBUGGER}"]`).waitFor();
        await page.keyboard.press("Control+Shift+E");

        await page.locator(`.zv-tree-entry[data-path="${app}"]`).dblclick();
        const pane = page.locator(`.zv-editor-pane[data-path="${app}"]`);
        await pane.locator(".view-lines").getByText("def total(n):").waitFor();
        await clickGlyph(pane, 4);
        await until(async () => (await pane.locator(".zv-bp-glyph").count()) === 1, "the breakpoint glyph");
        await pane.locator(".view-lines").click();

        await page.keyboard.press("F5");
        const view = page.locator(".zv-debug-view");
        await view.getByText("Paused on breakpoint").waitFor({ timeout: 60_000 });
        const toolbar = page.locator(".zv-debug-toolbar");
        await toolbar.getByRole("button", { name: "Continue" }).waitFor();
        await view.getByText("total", { exact: true }).first().waitFor();
        await view.getByText("app.py:4").first().waitFor();
        await view.locator(".zv-debug-row", { hasText: /^n: 4/ }).first().waitFor();
        assert.equal(await page.evaluate(() => document.documentElement.dataset.debugging), "true");

        const input = page.getByLabel("Evaluate an expression in the focused frame");
        await input.fill("n * 10 + i");
        await input.press("Enter");
        const output = page.getByLabel("Debug Console output");
        await output.getByText("40", { exact: true }).waitFor();
        await page.screenshot({ path: join(SHOTS, "debug-stopped.png") });

        // This run's adapter, launcher and debuggee: the program's descendants that debugpy started.
        const adapters = descendantsOf(program.child.pid).filter((pid) => commandLine(pid).includes("debugpy"));
        assert.ok(adapters.length >= 2, `the adapter and the debuggee run while stopped (${adapters.length})`);
        // Remove the breakpoint so continuing runs to the end.
        await clickGlyph(pane, 4);
        await until(async () => (await pane.locator(".zv-bp-glyph").count()) === 0, "the breakpoint to go");
        await toolbar.getByRole("button", { name: "Continue" }).click();
        await output.getByText("answer 6", { exact: false }).waitFor({ timeout: 30_000 });
        await until(async () => (await page.evaluate(() => document.documentElement.dataset.debugging)) === "false", "the session to end", 30_000);
        await until(async () => processesWith(folder).length === 0 && adapters.every((pid) => !isAlive(pid)), "no debugpy process left", 15_000);
        await page.screenshot({ path: join(SHOTS, "debug-ended.png") });
      });
    } finally {
      fake.stop();
    }
  });
});
