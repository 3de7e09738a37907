// End-to-end: the search view and the bookmarks pane against the real program, headless.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, tempDir, until } from "./harness.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const suite = programSuite("search");
mkdirSync(SHOTS, { recursive: true });

function withFolder(folder, body, { env = {} } = {}) {
  return suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: folder, ...env } }, async (session, program) => {
    const banner = session.page.locator(".zv-trust-banner");
    await banner.waitFor({ timeout: 10_000 });
    await banner.getByRole("button", { name: "Trust this folder" }).click();
    await banner.waitFor({ state: "detached" });
    await session.page.locator(".zv-tree").waitFor();
    await body(session, program);
  });
}

describe("the search view", () => {
  it("finds, toggles whole word, opens a match and replaces all but a dirty file", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-search-");
    writeFileSync(join(folder, "a.txt"), "cat concatenate\ncat\n");
    writeFileSync(join(folder, "b.txt"), "one cat\n");
    writeFileSync(join(folder, "c.txt"), "dirty cat\n");
    await withFolder(folder, async ({ page }) => {
      await page.keyboard.press("Control+Shift+F");
      const input = page.getByRole("textbox", { name: "Search" });
      await input.waitFor();
      await input.type("cat");
      const status = page.locator(".zv-search-status");
      await until(async () => (await status.textContent())?.startsWith("5 results in 3 files"), "five results");
      await page.getByRole("button", { name: "Match Whole Word" }).click();
      await until(async () => (await status.textContent())?.startsWith("4 results in 3 files"), "whole-word results");
      await page.screenshot({ path: join(SHOTS, "search-results.png") });

      // A match opens its file in the editor.
      await page.locator(".zv-search-file", { hasText: "a.txt" }).waitFor();
      await page.locator(".zv-search-match").nth(1).click();
      await page.locator(`.zv-editor-pane[data-path="${join(folder, "a.txt")}"]`).waitFor();

      // c.txt gets unsaved edits, so Replace All leaves it alone and says so.
      await page.locator(".zv-search-file", { hasText: "c.txt" }).locator("..").locator(".zv-search-match").first().click();
      const pane = page.locator(`.zv-editor-pane[data-path="${join(folder, "c.txt")}"]`);
      await pane.locator(".view-lines").click();
      await page.keyboard.press("Control+Home");
      await page.keyboard.type("X");
      await page.getByRole("button", { name: "Toggle Replace" }).click();
      await page.getByRole("textbox", { name: "Replace" }).fill("dog");
      await page.getByRole("button", { name: "Replace All" }).click();
      const dialog = page.getByRole("dialog");
      await until(async () => (await dialog.textContent())?.includes("1 file with unsaved changes will be skipped."), "the skip note");
      await dialog.getByRole("button", { name: "Replace" }).click();
      await until(() => readFileSync(join(folder, "b.txt"), "utf8") === "one dog\n", "b.txt replaced");
      assert.equal(readFileSync(join(folder, "a.txt"), "utf8"), "dog concatenate\ndog\n");
      assert.equal(readFileSync(join(folder, "c.txt"), "utf8"), "dirty cat\n");
      await page.screenshot({ path: join(SHOTS, "search-replaced.png") });
    });
  });
});

describe("Find in Folder", () => {
  it("searches only the folder picked in the explorer, a folder name with glob characters included", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-search-");
    for (const sub of ["[id]", "id", "other"]) mkdirSync(join(folder, sub));
    for (const file of ["[id]/a.txt", "[id]/b.txt", "id/c.txt", "other/d.txt", "top.txt"]) writeFileSync(join(folder, file), "needle\n");
    await withFolder(folder, async ({ page }) => {
      await page.locator(`.zv-tree-entry[data-path="${join(folder, "[id]")}"]`).click({ button: "right" });
      await page.getByRole("menuitem", { name: "Find in Folder…" }).click();
      const input = page.getByRole("textbox", { name: "Search" });
      await until(() => input.evaluate((el) => document.activeElement === el), "the search input to take the focus");
      assert.equal(await page.locator(".zv-search input[placeholder^='e.g. src']").first().inputValue(), "\\[id\\]/**");
      await page.keyboard.type("needle");
      const status = page.locator(".zv-search-status");
      await until(async () => (await status.textContent())?.startsWith("2 results in 2 files"), "the two files of [id]");
      const files = await page.locator(".zv-search-file").allInnerTexts();
      assert.ok(files.every((f) => !/c\.txt|d\.txt|top\.txt/.test(f)), files.join(" | "));
      await page.screenshot({ path: join(SHOTS, "search-find-in-folder.png") });
    });
  });
});

describe("the bookmarks pane", () => {
  it("lists, searches, renames and deletes bookmarks added through the command", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-search-");
    await withFolder(folder, async ({ page }, program) => {
      for (const [label, content] of [["first note", "alpha"], ["second note", "beta"]]) {
        const added = await callCommand(program.bridge, "bookmark_add", { bookmark: { label, kind: "note", content, source: "Session 1", sessionId: 4 } });
        assert.equal(added.ok, true, JSON.stringify(added.body));
      }
      await page.keyboard.press("Control+Shift+P");
      const palette = page.getByRole("textbox", { name: "Palette input" });
      await palette.type("Show Bookmarks");
      await page.locator(".zv-palette-row").first().filter({ hasText: "Show Bookmarks" }).waitFor();
      await page.keyboard.press("Enter");
      const rows = page.locator(".zv-bookmark");
      await until(async () => (await rows.count()) === 2, "two bookmarks");
      assert.match(await rows.first().textContent(), /note · Session 1 · session #4/);
      await page.getByRole("textbox", { name: "Search bookmarks" }).fill("beta");
      await until(async () => (await rows.count()) === 1, "one match");
      await page.getByRole("textbox", { name: "Search bookmarks" }).fill("nothing like it");
      await page.getByText("No bookmark matches.").waitFor();
      await page.getByRole("textbox", { name: "Search bookmarks" }).fill("");
      await until(async () => (await rows.count()) === 2, "both again");
      await rows.first().hover();
      await rows.first().getByRole("button", { name: "Rename" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("textbox").fill("renamed");
      await page.keyboard.press("Enter");
      await page.locator(".zv-bookmark-label", { hasText: "renamed" }).waitFor();
      await rows.first().hover();
      await rows.first().getByRole("button", { name: "Delete" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Delete" }).click();
      await until(async () => (await rows.count()) === 1, "one left");
      await page.screenshot({ path: join(SHOTS, "bookmarks.png") });
    });
  });
});
