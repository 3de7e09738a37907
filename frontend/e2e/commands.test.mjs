// End-to-end: commands, key bindings, the palette, the settings page and syntax highlighting,
// against the real program, headless.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, runFromPalette, tempDir, until } from "./harness.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const FIXTURE_TOML = join(import.meta.dirname, "..", "..", "tests", "fixtures", "frontend", "config.toml");
const suite = programSuite("commands");
const withProgram = suite.withProgram;
const density = (page) => page.locator("html").getAttribute("data-density");

async function trustBanner(page) {
  const banner = page.locator(".zv-trust-banner");
  await banner.waitFor({ timeout: 10_000 });
  await banner.getByRole("button", { name: "Trust this folder" }).click();
  await banner.waitFor({ state: "detached" });
}

describe("commands", () => {
  it("opens the palette with its chord and runs a command", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withProgram({ dataDir: tempDir("zuvo-e2e-") }, async ({ page }) => {
      assert.equal(await density(page), "default");
      await runFromPalette(page, "compact density");
      await page.waitForFunction(() => document.documentElement.dataset.density === "compact");
      // The command is now the most recent and leads the list.
      await page.keyboard.press("Control+Shift+P");
      assert.equal(await page.locator(".zv-palette-row").first().innerText().then((s) => s.split("\n")[0]), "View: Toggle Compact Density");
      await page.keyboard.press("Escape");
    });
  });

  it("quick-opens a file by a fuzzy name", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    for (const rel of ["src/getTextFile.ts", "src/gateway/transfer.ts", "docs/guide.md"]) {
      mkdirSync(join(folder, rel, ".."), { recursive: true });
      writeFileSync(join(folder, rel), "export {};\n// two\n// three");
    }
    await withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: folder } }, async ({ page }, program) => {
      await trustBanner(page);
      const listed = await callCommand(program.bridge, "fs_list_files", { limit: 10 });
      assert.equal(listed.status, 200, `fs_list_files failed: ${JSON.stringify(listed.body)}`);
      await page.keyboard.press("Control+P");
      const input = page.getByRole("textbox", { name: "Palette input" });
      await input.type("gtf");
      const first = page.locator(".zv-palette-row").first();
      await first.waitFor();
      assert.match(await first.innerText(), /^getTextFile\.ts\s+src$/);
      assert.equal(await first.locator("mark").allInnerTexts().then((m) => m.join("")), "gTF");
      await page.keyboard.press("Enter");
      // Typed at once, while the first editor is still loading: the keys reach the document.
      await page.keyboard.type("early");
      await input.waitFor({ state: "detached" });
      const opened = await page.evaluate(() => window.__zuvoDock?.panels.some((p) => p.params?.path?.endsWith("/src/getTextFile.ts")) ?? false);
      const notice = await page.locator(".zv-toast").allInnerTexts();
      assert.ok(opened || notice.some((n) => n.includes("getTextFile.ts cannot be opened: this build has no editor pane.")), "the chosen file opens (or the build says it has no editor)");
      if (!opened) return;
      const firstLine = () => page.evaluate(() => document.querySelector(".monaco-editor .view-line")?.textContent ?? "");
      await page.waitForFunction(() => /^early/.test(document.querySelector(".monaco-editor .view-lines")?.textContent ?? ""), null, { timeout: 20_000 }).catch(() => undefined);
      assert.match(await firstLine(), /^earlyexport\s\{\};/);

      // Go to Line by its chord; the status bar follows the cursor.
      await page.locator(".monaco-editor .view-lines").first().click({ timeout: 20_000 });
      await page.locator('[data-status="cursor"]').waitFor({ timeout: 10_000 });
      await page.keyboard.press("Control+G");
      const dialog = page.getByRole("dialog");
      await dialog.getByText("Line 1–3 (optionally line:column)").waitFor();
      await page.keyboard.type("3:4");
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => document.querySelector('[data-status="cursor"]')?.textContent === "Ln 3, Col 4", null, { timeout: 10_000 });

      // A file made after the list was read is found while the palette stays open.
      await page.keyboard.press("Control+P");
      await input.type("brandnew");
      writeFileSync(join(folder, "docs", "brandNewNotes.md"), "# notes\n");
      await page.locator(".zv-palette-row", { hasText: "brandNewNotes.md" }).waitFor({ timeout: 20_000 });
      await page.keyboard.press("Escape");
    });
  });

  it("gives the keyboard back to the editor after a command that opens nothing, and after Escape", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    const file = join(folder, "notes.txt");
    writeFileSync(file, "first line\n");
    await withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: folder } }, async ({ page }) => {
      await trustBanner(page);
      await page.locator(`.zv-tree-entry[data-path="${file}"]`).dblclick();
      const lines = page.locator(`.zv-editor-pane[data-path="${file}"] .view-lines`);
      await lines.getByText("first line").waitFor({ timeout: 20_000 });
      await lines.click();
      await page.keyboard.press("Control+Home");
      const editorHasKeyboard = () => page.evaluate(() => !!document.activeElement?.closest(".monaco-editor"));
      await until(editorHasKeyboard, "the editor to have the keyboard");

      await runFromPalette(page, "compact density");
      await page.waitForFunction(() => document.documentElement.dataset.density === "compact");
      await until(editorHasKeyboard, "the keyboard back in the editor after the command");
      await page.keyboard.type("after-command ");

      await page.keyboard.press("Control+Shift+P");
      await page.getByRole("textbox", { name: "Palette input" }).waitFor();
      await page.keyboard.press("Escape");
      await until(editorHasKeyboard, "the keyboard back in the editor after Escape");
      await page.keyboard.type("after-escape ");
      await until(async () => (await lines.innerText()).replace(/\u00a0/g, " ").includes("after-command after-escape first line"), "both texts typed into the file");
    });
  });

  it("rebinds a command in the shortcuts tab and keeps the chord after a restart", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const dataDir = tempDir("zuvo-e2e-");
    await withProgram({ dataDir }, async ({ page }) => {
      await runFromPalette(page, "open keyboard shortcuts");
      await page.getByRole("textbox", { name: "Search commands" }).fill("compact density");
      const row = page.locator('tr[data-command="workbench.action.toggleDensity"]');
      await row.getByRole("button", { name: "unbound" }).click();
      const recorder = page.getByRole("textbox", { name: "New key binding for Toggle Compact Density" });
      await recorder.waitFor();
      await page.keyboard.press("Shift"); // a modifier alone records nothing
      assert.equal(await recorder.count(), 1);
      await page.keyboard.press("Control+Alt+K");
      await row.getByRole("button", { name: "Ctrl+Alt+K" }).waitFor();
      await page.keyboard.press("Escape");
      await page.locator(".zv-settings-page").waitFor({ state: "detached" });
    });
    await withProgram({ dataDir }, async ({ page }) => {
      assert.equal(await density(page), "default");
      await page.keyboard.press("Control+Alt+K");
      await page.waitForFunction(() => document.documentElement.dataset.density === "compact");
    });
  });

  it("changes a workspace setting and keeps the folder file's comments", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    mkdirSync(join(folder, ".zuvo"));
    const file = join(folder, ".zuvo", "settings.json");
    writeFileSync(file, '{\n  // Team defaults; keep these notes.\n  "editor.fontSize": 14, /* readable */\n  "files.autoSave": "off"\n}\n');
    await withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: folder } }, async ({ page }) => {
      await trustBanner(page);
      await page.keyboard.press("Control+,");
      await page.locator(".zv-settings-page").waitFor();
      await page.getByRole("tab", { name: "Workspace" }).click();
      await page.getByRole("textbox", { name: "Search settings" }).fill("editor font size");
      const field = page.locator('[data-setting="editor.fontSize"]').getByRole("textbox", { name: "Font size" });
      await field.fill("18");
      await field.press("Enter");
      await page.waitForFunction(() => document.querySelector('[data-setting="editor.fontSize"] .zv-setting-mark')?.textContent === "Modified");
      const expected = '{\n  // Team defaults; keep these notes.\n  "editor.fontSize": 18, /* readable */\n  "files.autoSave": "off"\n}\n';
      const written = await until(() => readFileSync(file, "utf8") === expected, "the folder file written", 10_000).catch(() => false);
      assert.equal(written ? expected : readFileSync(file, "utf8"), expected);
    });
  });

  it("applies a language's settings to that language's files only", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    mkdirSync(join(folder, ".zuvo"));
    writeFileSync(join(folder, ".zuvo", "settings.json"), '{\n  "editor.tabSize": 2,\n  // python files indent by eight\n  "[python]": { "editor.tabSize": 8 }\n}\n');
    const files = { python: join(folder, "tool.py"), plain: join(folder, "notes.txt") };
    for (const file of Object.values(files)) writeFileSync(file, "first\n");
    await withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: folder } }, async ({ page }) => {
      await trustBanner(page);
      // In each file a Tab on the empty last line, a letter and a save: the file shows the indent.
      for (const file of [files.python, files.plain]) {
        await page.locator(`.zv-tree-entry[data-path="${file}"]`).dblclick();
        const lines = page.locator(`.zv-editor-pane[data-path="${file}"] .view-lines`);
        await lines.getByText("first").waitFor({ timeout: 20_000 });
        await lines.click();
        await page.keyboard.press("Control+End");
        await page.keyboard.press("Tab");
        await page.keyboard.type("z");
        await page.keyboard.press("Control+S");
      }
      const expected = { [files.python]: "first\n        z", [files.plain]: "first\n  z" };
      const saved = () => Object.entries(expected).every(([file, text]) => readFileSync(file, "utf8") === text);
      await until(saved, "both files saved", 10_000).catch(() => undefined);
      assert.deepEqual(Object.fromEntries(Object.keys(expected).map((file) => [file, readFileSync(file, "utf8")])), expected);
    });
  });

  it("colours a TOML file with its grammar", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    mkdirSync(SHOTS, { recursive: true });
    const text = readFileSync(FIXTURE_TOML, "utf8");
    await withProgram({ dataDir: tempDir("zuvo-e2e-") }, async ({ page }) => {
      const tokens = await page.evaluate(async (source) => {
        const { monaco } = await window.__zuvoComponents.editor();
        const host = document.createElement("div");
        host.id = "zv-e2e-editor";
        host.style.cssText = "position:fixed;left:60px;top:60px;width:700px;height:320px;z-index:99";
        document.body.append(host);
        const model = monaco.editor.createModel(source, "toml");
        monaco.editor.create(host, { model, minimap: { enabled: false } });
        const started = Date.now();
        for (;;) {
          const lines = monaco.editor.tokenize(source, "toml");
          if (lines[0]?.[0]?.type.startsWith("tm.f")) return lines.map((l) => l.map((tok) => tok.type));
          if (Date.now() - started > 10_000) return lines.map((l) => l.map((tok) => tok.type));
          await new Promise((r) => setTimeout(r, 100));
        }
      }, text);
      assert.match(tokens[0][0], /^tm\.f\d+\.comment/, "the comment line has a comment class");
      assert.ok(tokens[2].some((c) => /^tm\.f\d+\.string/.test(c)), "the quoted value has a string class");
      const keyClass = tokens[2][0];
      const stringClass = tokens[2].find((c) => /\.string/.test(c));
      assert.notEqual(keyClass.split(".")[1], stringClass.split(".")[1], "keys and strings get different colours");
      // The editor paints the tokens on its next frames; a loaded machine may take a while.
      const drawnColours = () => new Set([...document.querySelectorAll("#zv-e2e-editor .view-line span span")].map((s) => getComputedStyle(s).color)).size;
      let colours = 0;
      for (const started = Date.now(); Date.now() - started < 10_000; await page.waitForTimeout(100)) {
        colours = await page.evaluate(drawnColours);
        if (colours >= 4) break;
      }
      assert.ok(colours >= 4, `the editor draws several colours (${colours})`);
      await page.locator("#zv-e2e-editor").screenshot({ path: join(SHOTS, "toml-grammar.png") });
    });
  });
});

