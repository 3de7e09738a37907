// End-to-end: language servers in the editor against the real program and Debian's clangd, headless.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { programSuite, tempDir, until, untilCompletion } from "./harness.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const suite = programSuite("languages");
mkdirSync(SHOTS, { recursive: true });

const CLANGD = "/usr/bin/clangd";
const SOURCE = ["struct point { int xcoord; int ycoord; };", "", "int main(void) {", "  struct point p = {0};", "  return missing_value;", "}", ""].join("\n");

const row = (page, path) => page.locator(`.zv-tree-entry[data-path="${path}"]`);
const editorOf = (page, path) => page.locator(`.zv-editor-pane[data-path="${path}"]`);
const serverItem = (page) => page.locator('[data-status="language-server"]');

const PEERS_BIN = join(import.meta.dirname, "..", "..", "tests", "peers", "node_modules", ".bin");
const TS_SOURCE = ["const origin = { xcoord: 1, ycoord: 2 };", "export const total = origin.xcoord + missingValue;", ""].join("\n");

/** The program on a folder holding main.c, trusted or not, with the bridge's calls counted. */
function withC(trusted, body) {
  return withFile("main.c", SOURCE, "missing_value", trusted, body);
}

/** The program on a folder holding `name`, trusted or not, its editor showing `shown`; servers from tests/peers too. */
function withFile(name, source, shown, trusted, body) {
  const folder = tempDir("zuvo-e2e-lsp-");
  const file = join(folder, name);
  writeFileSync(file, source);
  return suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: folder, ZUVO_LSP_PATH: PEERS_BIN } }, async (session) => {
    const { page } = session;
    await page.evaluate(() => (window.__zuvoIpcCounts = {}));
    const banner = page.locator(".zv-trust-banner");
    await banner.waitFor({ timeout: 10_000 });
    if (trusted) await banner.getByRole("button", { name: "Trust this folder" }).click();
    await row(page, file).dblclick();
    await editorOf(page, file).locator(".view-lines").getByText(shown).waitFor();
    await body(page, file);
  });
}

describe("language servers", () => {
  it("clangd reports a diagnostic into the Problems pane and completes members in a trusted folder", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!existsSync(CLANGD)) return t.skip("clangd is not installed");
    await withC(true, async (page, file) => {
      await until(async () => (await serverItem(page).innerText()).includes("ready"), "the language server item saying ready", 30_000);
      const pane = editorOf(page, file);
      await pane.locator(".squiggly-error").first().waitFor({ timeout: 30_000 });

      await page.locator('[data-status="problems"]').click();
      const problem = page.locator(".zv-problem-row", { hasText: "missing_value" });
      await problem.first().waitFor({ timeout: 15_000 });
      assert.equal(await problem.count(), 1, "the diagnostic is listed once, not once more as an editor marker");
      assert.match(await problem.first().innerText(), /main\.c.*\[5, 10\]/s);
      await page.screenshot({ path: join(SHOTS, "lsp-problems.png") });

      await pane.locator(".view-lines").getByText("struct point p").click();
      await page.keyboard.press("End");
      await page.keyboard.press("Enter");
      await page.keyboard.type("p.");
      await untilCompletion(page, "xcoord", 30_000);
      await page.screenshot({ path: join(SHOTS, "lsp-completion.png") });
      await page.keyboard.press("Escape");
      const counts = await page.evaluate(() => window.__zuvoIpcCounts);
      assert.equal(counts.lsp_start, 1, "one server for the folder");
    });
  });

  it("starts nothing in a folder that is not trusted and says why", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withC(false, async (page) => {
      const item = serverItem(page);
      await until(async () => (await item.innerText()).includes("disabled"), "the language server item saying disabled");
      assert.match(await item.getAttribute("title"), /Restricted Mode: language servers start only in a trusted folder/);
      await page.waitForTimeout(500);
      const counts = await page.evaluate(() => window.__zuvoIpcCounts);
      assert.equal(counts.lsp_start, undefined, "no server was asked to start");
    });
  });

  it("typescript-language-server completes in a trusted folder and starts nothing in an untrusted one", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!existsSync(join(PEERS_BIN, "typescript-language-server"))) return t.skip("tests/peers is not installed");
    await withFile("main.ts", TS_SOURCE, "missingValue", true, async (page, file) => {
      await until(async () => (await serverItem(page).innerText()).includes("ready"), "the TypeScript server item saying ready", 60_000);
      const pane = editorOf(page, file);
      await pane.locator(".squiggly-error").first().waitFor({ timeout: 60_000 });
      await pane.locator(".view-lines").getByText("export const total").click();
      await page.keyboard.press("End");
      await page.keyboard.press("Enter");
      await page.keyboard.type("origin.");
      await untilCompletion(page, "ycoord", 60_000);
      await page.keyboard.press("Escape");
      const counts = await page.evaluate(() => window.__zuvoIpcCounts);
      assert.equal(counts.lsp_start, 1, "one TypeScript server for the folder");
    });
    await withFile("main.ts", TS_SOURCE, "missingValue", false, async (page) => {
      await until(async () => (await serverItem(page).innerText()).includes("disabled"), "the TypeScript server item saying disabled");
      await page.waitForTimeout(500);
      const counts = await page.evaluate(() => window.__zuvoIpcCounts);
      assert.equal(counts.lsp_start, undefined, "no server was asked to start");
    });
  });
});
