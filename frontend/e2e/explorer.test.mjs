// End-to-end: the explorer, the editor and the file panes against the real program, headless.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, pdfBytes, programSuite, runFromPalette, tempDir, until } from "./harness.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const suite = programSuite("explorer");
mkdirSync(SHOTS, { recursive: true });

/** The program on a folder, the workbench open with the folder trusted. */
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

const row = (page, path) => page.locator(`.zv-tree-entry[data-path="${path}"]`);
const editorOf = (page, path) => page.locator(`.zv-editor-pane[data-path="${path}"]`);

/** Focuses the code editor of a file and puts the cursor at its very start. */
async function focusStart(page, path) {
  const pane = editorOf(page, path);
  await pane.locator(".view-lines").click();
  await page.keyboard.press("Control+Home");
}

function encode(text, encoding) {
  if (encoding === "utf8") return Buffer.from(text, "utf8");
  if (encoding === "utf8bom") return Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(text, "utf8")]);
  const le = Buffer.from(text, "utf16le");
  if (encoding === "utf16le") return Buffer.concat([Buffer.from([0xff, 0xfe]), le]);
  const be = Buffer.from(le);
  be.swap16();
  return Buffer.concat([Buffer.from([0xfe, 0xff]), be]);
}

async function waitForBytes(path, expected, what) {
  await until(() => existsSync(path) && readFileSync(path).equals(expected), what);
}

describe("explorer and editor", () => {
  it("opens files from the explorer, edits and saves them in all four encodings with either line ending", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-files-");
    const cases = [];
    for (const encoding of ["utf8", "utf8bom", "utf16le", "utf16be"])
      for (const eol of ["\n", "\r\n"]) {
        const name = `${encoding}-${eol === "\n" ? "lf" : "crlf"}.txt`;
        const text = ["first line ä€", "second line", ""].join(eol);
        writeFileSync(join(folder, name), encode(text, encoding));
        cases.push({ path: join(folder, name), encoding, text });
      }
    await withFolder(folder, async ({ page }) => {
      for (const c of cases) {
        await row(page, c.path).click();
        await editorOf(page, c.path).locator(".view-lines").getByText("second line").waitFor();
        await focusStart(page, c.path);
        await page.keyboard.type("Z");
        await page.keyboard.press("Control+s");
        await waitForBytes(c.path, encode(`Z${c.text}`, c.encoding), `${c.path} saved`);
      }
      await page.screenshot({ path: join(SHOTS, "explorer-editor.png") });
    });
  });

  it("keeps both versions through a change on disk while the file has unsaved edits", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-conflict-");
    const file = join(folder, "notes.txt");
    writeFileSync(file, "base\n");
    await withFolder(folder, async ({ page }) => {
      await row(page, file).dblclick();
      const pane = editorOf(page, file);
      await pane.locator(".view-lines").getByText("base").waitFor();
      await focusStart(page, file);
      await page.keyboard.type("mine ");
      writeFileSync(file, "theirs\n");
      const bar = pane.locator(".zv-conflict-bar");
      await bar.waitFor({ timeout: 10_000 });
      assert.equal(await bar.locator("span").innerText(), "notes.txt changed on disk while you have unsaved edits.");
      assert.match(await pane.locator(".view-lines").innerText(), /mine\sbase/);

      // Saving asks; Cancel leaves both versions where they are.
      await pane.locator(".view-lines").click();
      await page.keyboard.press("Control+s");
      const dialog = page.locator(".zv-dialog");
      await dialog.waitFor();
      assert.match(await dialog.innerText(), /notes\.txt was modified outside ZUVOFORGE after you opened it/);
      await dialog.getByRole("button", { name: "Cancel" }).click();
      assert.equal(readFileSync(file, "utf8"), "theirs\n");
      assert.match(await pane.locator(".view-lines").innerText(), /mine\sbase/);

      // The disk's version beside the unsaved one.
      await bar.getByRole("button", { name: "Compare" }).click();
      const compare = page.locator(".zv-compare");
      await compare.waitFor();
      await compare.locator(".editor.original .view-lines").getByText("theirs").waitFor();
      await compare.locator(".editor.modified .view-lines").getByText("mine base").waitFor();
      await page.screenshot({ path: join(SHOTS, "editor-conflict-compare.png") });
      await page.locator(".dv-tab", { hasText: "notes.txt" }).first().click();
      await pane.locator(".zv-conflict-bar").waitFor();
      await page.screenshot({ path: join(SHOTS, "editor-conflict.png") });
      await pane.getByRole("button", { name: "Keep Mine & Overwrite" }).click();
      await until(() => readFileSync(file, "utf8") === "mine base\n", "the forced save");
      await pane.locator(".zv-conflict-bar").waitFor({ state: "detached" });

      // Reload from Disk drops the unsaved edits for the disk's version and writes nothing.
      await focusStart(page, file);
      await page.keyboard.type("dropped ");
      writeFileSync(file, "theirs again\n");
      await bar.waitFor({ timeout: 10_000 });
      await bar.getByRole("button", { name: "Reload from Disk" }).click();
      await bar.waitFor({ state: "detached" });
      await pane.locator(".view-lines").getByText("theirs again").waitFor();
      assert.doesNotMatch(await pane.locator(".view-lines").innerText(), /dropped/);
      assert.equal(readFileSync(file, "utf8"), "theirs again\n");

      // A file deleted under unsaved edits: Save to Re-create writes it back with them.
      await focusStart(page, file);
      await page.keyboard.type("kept ");
      rmSync(file);
      await bar.waitFor({ timeout: 10_000 });
      assert.equal(await bar.locator("span").innerText(), "notes.txt was deleted on disk. Saving will create it again.");
      await bar.getByRole("button", { name: "Save to Re-create" }).click();
      await until(() => existsSync(file) && readFileSync(file, "utf8") === "kept theirs again\n", "the file saved again");
      await bar.waitFor({ state: "detached" });
    });
  });

  it("answers the save dialog of a file changed on disk with reload or overwrite", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-save-answer-");
    const cases = [
      { answer: "Reload from disk", file: join(folder, "reload.txt"), shown: "theirs", onDisk: "theirs\n" },
      { answer: "Overwrite", file: join(folder, "overwrite.txt"), shown: "mine base", onDisk: "mine base\n" },
    ];
    for (const c of cases) writeFileSync(c.file, "base\n");
    await withFolder(folder, async ({ page }) => {
      for (const c of cases) {
        await row(page, c.file).dblclick();
        const pane = editorOf(page, c.file);
        await pane.locator(".view-lines").getByText("base").waitFor();
        await focusStart(page, c.file);
        await page.keyboard.type("mine ");
        writeFileSync(c.file, "theirs\n");
        const bar = pane.locator(".zv-conflict-bar");
        await bar.waitFor({ timeout: 10_000 });
        await pane.locator(".view-lines").click();
        await page.keyboard.press("Control+s");
        const dialog = page.locator(".zv-dialog");
        await dialog.waitFor();
        await dialog.getByRole("button", { name: c.answer, exact: true }).click();
        await dialog.waitFor({ state: "detached" });
        await until(() => readFileSync(c.file, "utf8") === c.onDisk, `${c.answer}: the file on disk`);
        await bar.waitFor({ state: "detached" });
        await pane.locator(".view-lines").getByText(c.shown, { exact: true }).waitFor();
        assert.equal(readFileSync(c.file, "utf8"), c.onDisk, c.answer);
      }
    });
  });

  it("asks before closing the last pane of a file with unsaved edits", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-close-");
    const file = join(folder, "draft.txt");
    writeFileSync(file, "kept\n");
    await withFolder(folder, async ({ page }) => {
      await row(page, file).dblclick();
      const pane = editorOf(page, file);
      await pane.locator(".view-lines").getByText("kept").waitFor();
      await focusStart(page, file);
      await page.keyboard.type("draft ");
      const close = page.getByRole("button", { name: "Unsaved changes — close" });
      const dialog = page.locator(".zv-dialog");

      // Cancel keeps the pane and its edits.
      await close.click();
      await dialog.waitFor();
      assert.match(await dialog.innerText(), /Save changes to draft\.txt before closing\?/);
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
      assert.match(await pane.locator(".view-lines").innerText(), /draft\skept/);

      // Don't Save closes it; the file on disk is untouched and reopens clean.
      await close.click();
      await dialog.getByRole("button", { name: "Don't Save" }).click();
      await pane.waitFor({ state: "detached" });
      assert.equal(readFileSync(file, "utf8"), "kept\n");
      await row(page, file).dblclick();
      await editorOf(page, file).locator(".view-lines").getByText("kept").waitFor();
      assert.doesNotMatch(await editorOf(page, file).locator(".view-lines").innerText(), /draft/);

      // Save writes the edits, then closes.
      await focusStart(page, file);
      await page.keyboard.type("saved ");
      await close.click();
      await dialog.getByRole("button", { name: "Save", exact: true }).click();
      await editorOf(page, file).waitFor({ state: "detached" });
      assert.equal(readFileSync(file, "utf8"), "saved kept\n");
    });
  });

  it("shows merge conflict blocks with lenses that accept a side", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-merge-");
    const file = join(folder, "merge.ts");
    writeFileSync(file, ["const a = 1;", "<<<<<<< HEAD", "const b = 2;", "=======", "const b = 3;", ">>>>>>> feature", "const c = 4;", ""].join("\n"));
    await withFolder(folder, async ({ page }) => {
      await row(page, file).dblclick();
      const pane = editorOf(page, file);
      const lens = pane.getByText("Accept Incoming Change");
      await lens.waitFor({ timeout: 10_000 });
      await pane.locator(".zv-conflict-current").first().waitFor();
      await page.screenshot({ path: join(SHOTS, "editor-merge-conflict.png") });
      await lens.click();
      await pane.locator(".view-lines").click();
      await page.keyboard.press("Control+s");
      await until(() => readFileSync(file, "utf8") === "const a = 1;\nconst b = 3;\nconst c = 4;\n", "the accepted block saved");
    });
  });

  it("accepts every conflict block of a file at once, in one step that one undo takes back", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-merge-all-");
    const file = join(folder, "both.txt");
    const text = ["top", "<<<<<<< HEAD", "mine 1", "=======", "theirs 1", ">>>>>>> x", "middle", "<<<<<<< HEAD", "mine 2", "=======", "theirs 2", ">>>>>>> x", ""].join("\r\n");
    writeFileSync(file, text);
    await withFolder(folder, async ({ page }) => {
      await row(page, file).dblclick();
      const pane = editorOf(page, file);
      await pane.getByText("Accept Incoming Change").first().waitFor({ timeout: 10_000 });
      // From the first line, two steps reach the second block; an edit there shows where the cursor went.
      await focusStart(page, file);
      await runFromPalette(page, "Next Conflict");
      await runFromPalette(page, "Next Conflict");
      await page.keyboard.press("ArrowDown");
      await page.keyboard.type("X");

      await runFromPalette(page, "Accept All Current");
      await page.getByText("2 conflicts resolved. Save the file, then mark it resolved in Source Control.").waitFor();
      await pane.locator(".view-lines").click();
      await page.keyboard.press("Control+s");
      await waitForBytes(file, Buffer.from("top\r\nmine 1\r\nmiddle\r\nXmine 2\r\n"), "every block accepted and saved with its line ending");

      await page.keyboard.press("Control+z");
      await page.keyboard.press("Control+s");
      await waitForBytes(file, Buffer.from(text.replace("mine 2", "Xmine 2")), "one undo brings every block back");
    });
  });

  it("saves by itself after the auto-save delay", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-autosave-");
    const file = join(folder, "auto.txt");
    writeFileSync(file, "start\n");
    await withFolder(folder, async ({ page }, program) => {
      const set = async (key, value) => (await callCommand(program.bridge, "settings_set_user", { key, value })).status;
      assert.equal(await set("files.autoSave", "afterDelay"), 200);
      assert.equal(await set("files.autoSaveDelay", 300), 200);
      await page.reload();
      await page.waitForSelector("[data-shell=ready]");
      await row(page, file).click();
      await editorOf(page, file).locator(".view-lines").getByText("start").waitFor();
      await focusStart(page, file);
      await page.keyboard.type("auto ");
      // The keys first, then the save: a failure says which of the two did not happen.
      await editorOf(page, file).locator(".view-lines").getByText("auto start").waitFor();
      await until(() => readFileSync(file, "utf8") === "auto start\n", "the auto-save");
    });
  });

  it("marks syntax errors in a TypeScript file, then answers hover and completion with the built-in types", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-ts-");
    const file = join(folder, "app.ts");
    writeFileSync(file, "const doubled = [1, 2].map((n) => n * 2);\nconst broken = (;\n");
    await withFolder(folder, async ({ page }) => {
      await row(page, file).dblclick();
      const pane = editorOf(page, file);
      await pane.locator(".view-lines").getByText("broken").waitFor();
      await pane.locator(".squiggly-error").first().waitFor({ timeout: 15_000 });

      await pane.locator(".view-lines span", { hasText: /^map$/ }).first().hover();
      await until(async () => /Array<number>\.map/.test((await page.locator(".monaco-hover").allInnerTexts()).join("\n")), "the hover naming Array<number>.map", 20_000);

      await pane.locator(".view-lines").click();
      await page.keyboard.press("Control+End");
      await page.keyboard.type("doubled.");
      await until(async () => {
        if (!(await page.locator(".suggest-widget.visible").count())) await page.keyboard.press("Control+Space");
        return (await page.locator(".suggest-widget.visible .monaco-list-row").allInnerTexts()).some((row) => /^filter\b/.test(row));
      }, "filter among the completions", 20_000);
      await page.keyboard.press("Escape");
    });
  });

  it("keeps the editor's find widget out of the tab order while it is hidden", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-find-");
    const file = join(folder, "find.txt");
    writeFileSync(file, "alpha\nbeta\n");
    await withFolder(folder, async ({ page }) => {
      await row(page, file).click();
      await editorOf(page, file).locator(".view-lines").getByText("alpha").waitFor();
      await focusStart(page, file);
      const widget = editorOf(page, file).locator(".find-widget");
      const inputs = (wanted) => widget.evaluate((w, t) => {
        const all = [...w.querySelectorAll("textarea, input")];
        return all.length > 0 && all.every((el) => el.tabIndex === t);
      }, wanted);
      await page.keyboard.press("Control+F");
      await editorOf(page, file).locator(".find-widget.visible").waitFor();
      await until(() => inputs(0), "the shown widget's inputs in the tab order");
      await page.keyboard.press("Escape");
      await editorOf(page, file).locator(".find-widget:not(.visible)").waitFor({ state: "attached" });
      await until(() => inputs(-1), "the hidden widget's inputs out of the tab order");
    });
  });

  it("creates, renames, moves and deletes from the explorer and follows changes made outside", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-actions-");
    const xdg = tempDir("zuvo-e2e-xdg-");
    mkdirSync(join(folder, "target"));
    writeFileSync(join(folder, "keep.txt"), "k");
    await withFolder(
      folder,
      async ({ page }) => {
        const tree = page.locator(".zv-tree");
        // Create: folders in the typed name are made on the way, and the new file opens.
        await page.getByRole("button", { name: "New File", exact: true }).click();
        const input = page.getByLabel("New file name");
        await input.fill("src/util/new.ts");
        await input.press("Enter");
        const created = join(folder, "src", "util", "new.ts");
        await until(() => existsSync(created), "the new file");
        await row(page, created).waitFor();
        await editorOf(page, created).waitFor();

        // Validation shows under the input and creates nothing.
        await page.getByRole("button", { name: "New Folder", exact: true }).click();
        const folderInput = page.getByLabel("New folder name");
        await folderInput.fill("new.ts");
        assert.equal(await page.locator(".zv-tree-edit-message").innerText(), '"new.ts" already exists here.');
        await folderInput.press("Escape");

        // Rename with F2.
        await row(page, created).click();
        await tree.press("F2");
        const rename = page.getByLabel("New name");
        assert.equal(await rename.inputValue(), "new.ts");
        await rename.fill("renamed.ts");
        await rename.press("Enter");
        const renamed = join(folder, "src", "util", "renamed.ts");
        await until(() => existsSync(renamed) && !existsSync(created), "the rename");
        await row(page, renamed).waitFor();
        await editorOf(page, renamed).waitFor();

        // "New File…" from the palette starts the same entry in the selected folder.
        await row(page, join(folder, "target")).click();
        await runFromPalette(page, "File: New File…");
        const commandInput = page.getByLabel("New file name");
        await commandInput.fill("from-command.txt");
        await commandInput.press("Enter");
        await until(() => existsSync(join(folder, "target", "from-command.txt")), "the file made through the command");

        // Move by drag and drop onto a folder row.
        await row(page, renamed).dragTo(row(page, join(folder, "target")));
        const moved = join(folder, "target", "renamed.ts");
        await until(() => existsSync(moved), "the move");
        await page.screenshot({ path: join(SHOTS, "explorer.png") });

        // Delete to the Trash after the question; Shift+Delete deletes for good.
        await row(page, join(folder, "keep.txt")).click();
        await tree.press("Delete");
        await page.locator(".zv-dialog").getByRole("button", { name: "Move to Trash" }).click();
        await until(() => !existsSync(join(folder, "keep.txt")), "the trash");
        assert.ok(readdirSync(join(xdg, "Trash", "files")).includes("keep.txt"));
        await row(page, join(folder, "src")).click();
        await tree.press("Shift+Delete");
        await page.locator(".zv-dialog").getByRole("button", { name: "Delete Permanently" }).click();
        await until(() => !existsSync(join(folder, "src")), "the permanent delete");
        await row(page, join(folder, "src")).waitFor({ state: "detached" });

        // Changes made outside show up, and go again.
        writeFileSync(join(folder, "outside.txt"), "o");
        mkdirSync(join(folder, "outer"));
        await row(page, join(folder, "outside.txt")).waitFor({ timeout: 10_000 });
        await row(page, join(folder, "outer")).waitFor();
        rmSync(join(folder, "outside.txt"));
        await row(page, join(folder, "outside.txt")).waitFor({ state: "detached", timeout: 10_000 });
      },
      { env: { XDG_DATA_HOME: xdg } },
    );
  });

  it("shows an image, a video and a PDF, and pages through the PDF", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-media-");
    writeFileSync(join(folder, "doc.pdf"), pdfBytes(5));
    await withFolder(folder, async ({ page }) => {
      // The picture and the clip are made by the browser itself: a canvas, and a recording of it.
      const made = await page.evaluate(async () => {
        const canvas = document.createElement("canvas");
        canvas.width = 64;
        canvas.height = 48;
        const ctx = canvas.getContext("2d");
        ctx.fillStyle = "#c03";
        ctx.fillRect(0, 0, 64, 48);
        const png = canvas.toDataURL("image/png").split(",")[1];
        const recorder = new MediaRecorder(canvas.captureStream(10), { mimeType: "video/webm" });
        const chunks = [];
        recorder.ondataavailable = (e) => chunks.push(e.data);
        const stopped = new Promise((r) => (recorder.onstop = r));
        recorder.start();
        for (let i = 0; i < 8; i++) {
          ctx.fillStyle = i % 2 ? "#03c" : "#c03";
          ctx.fillRect(0, 0, 64, 48);
          await new Promise((r) => setTimeout(r, 80));
        }
        recorder.stop();
        await stopped;
        const bytes = new Uint8Array(await new Blob(chunks).arrayBuffer());
        let binary = "";
        for (const b of bytes) binary += String.fromCharCode(b);
        return { png, webm: btoa(binary) };
      });
      writeFileSync(join(folder, "red.png"), Buffer.from(made.png, "base64"));
      writeFileSync(join(folder, "broken.png"), Buffer.from("not a picture at all"));
      writeFileSync(join(folder, "clip.webm"), Buffer.from(made.webm, "base64"));
      await page.getByRole("button", { name: "Refresh Explorer" }).click();

      await row(page, join(folder, "red.png")).dblclick();
      const image = editorOf(page, join(folder, "red.png"));
      await image.getByText("64×48").waitFor({ timeout: 10_000 });
      assert.ok(await image.locator("img").evaluate((img) => img.naturalWidth === 64));

      await row(page, join(folder, "broken.png")).dblclick();
      const broken = editorOf(page, join(folder, "broken.png"));
      await broken.getByText("This image is in a format this window cannot show.").waitFor({ timeout: 10_000 });
      await broken.getByRole("button", { name: "Reveal in File Explorer" }).waitFor();

      await row(page, join(folder, "clip.webm")).dblclick();
      const video = editorOf(page, join(folder, "clip.webm"));
      await video.getByText(/^64×48 · /).waitFor({ timeout: 10_000 });

      await row(page, join(folder, "doc.pdf")).dblclick();
      const pdf = editorOf(page, join(folder, "doc.pdf"));
      await pdf.getByText("5 pages").waitFor({ timeout: 15_000 });
      await pdf.locator('.zv-pdf-page[data-page="1"] canvas[data-rendered=true]').waitFor({ timeout: 15_000 });
      const field = pdf.getByLabel("Go to page");
      await field.fill("4");
      await pdf.locator('.zv-pdf-page[data-page="4"] canvas[data-rendered=true]').waitFor({ timeout: 15_000 });
      await until(async () => (await field.inputValue()) === "4", "the page field to follow the scroll");
      // The first page, far from the view now, has given its pixels back.
      await pdf.locator('.zv-pdf-page[data-page="1"] canvas:not([data-rendered])').waitFor({ timeout: 15_000 });
      assert.equal(await pdf.locator('.zv-pdf-page[data-page="1"] canvas').evaluate((c) => c.width * c.height), 0);
      await pdf.getByRole("button", { name: "Zoom In" }).click();
      assert.match(await pdf.locator(".zv-pdf-zoom .zv-btn").innerText(), /^\d+%$/);
      await page.screenshot({ path: join(SHOTS, "pdf-viewer.png") });
    });
  });
});
