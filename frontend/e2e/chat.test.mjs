// End-to-end: Claude Code in the chat view with the fake agent on the PATH: start, a streamed reply
// with Markdown and a tool card, permission questions answered both ways, and nothing of the agent's
// text run as markup.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, statSync, symlinkSync, utimesSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, pdfBytes, programSuite, runFromPalette, screenshotPath, tempDir, TERMINAL_AGENTS, until } from "./harness.mjs";

const suite = programSuite("chat");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");

const HOSTILE = "<img src=x onerror=\"window.__zuvoPwned=1\">";
const SCRIPT = {
  "read the notes": {
    text: `## Findings\n\nThe file is **fine**, see \`main.ts\`.\n\n- first point\n- second point\n\nMarkup stays text: ${HOSTILE}`,
    tools: [
      { name: "Edit", input: { file_path: "/tmp/notes/a.ts", old_string: "const a = 1;\nconst b = 2;", new_string: "const a = 1;\nconst b = 3;" }, result: "ok" },
      { name: `Bash`, input: { command: `echo '${HOSTILE}'` }, result: HOSTILE },
    ],
  },
  "clean up": { ask: [{ tool: "Bash", input: { command: "rm -rf build" } }], text: "Cleaned." },
};

function chatEnv() {
  const bin = tempDir("zuvo-e2e-chat-bin-");
  for (const agent of ["claude", "codex"]) symlinkSync(join(FAKES, agent), join(bin, agent));
  const home = tempDir("zuvo-e2e-chat-home-");
  const script = join(home, "script.json");
  writeFileSync(script, JSON.stringify(SCRIPT));
  const log = join(home, "fake-agents.log");
  const folder = tempDir("zuvo-e2e-chat-folder-");
  return { log, folder, env: { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_LOG: log, FAKE_AGENT_SCRIPT: script, ZUVO_OPEN_PATH: folder } };
}

function logEntries(log) {
  let text = "";
  try {
    text = readFileSync(log, "utf8");
  } catch {
    return [];
  }
  return text.split("\n").filter(Boolean).map((line) => JSON.parse(line));
}

/** The argument lists the fake claude was started with, in order (version and help probes left out). */
function starts(log) {
  return logEntries(log).filter((e) => e.agent === "claude" && Array.isArray(e.argv) && e.argv.length > 0 && !["--version", "--help"].includes(e.argv[0])).map((e) => e.argv);
}

/** The permission answers the fake received, in order. */
function answers(log) {
  return logEntries(log)
    .map((entry) => entry.input)
    .filter((input) => input?.type === "control_response" && input.response?.response?.behavior)
    .map((input) => input.response.response.behavior);
}

/** The user messages the fake received, as content blocks. */
function userMessages(log) {
  return logEntries(log).map((entry) => entry.input).filter((input) => input?.type === "user").map((input) => input.message.content);
}

const HAS_FFMPEG = spawnSync("ffmpeg", ["-version"]).status === 0;

/** A test-pattern clip without sound, VP8 in WebM. */
function webmClip(path, seconds) {
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", `testsrc=duration=${seconds}:size=320x240:rate=10`, "-c:v", "libvpx", "-b:v", "200k", "-y", path]);
}

/** A 24-bit BMP of `width`×`height` with a smooth pattern, far larger than PNG makes it. */
function bmpBytes(width, height) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const bytes = Buffer.alloc(54 + row * height);
  bytes.write("BM", 0, "latin1");
  bytes.writeUInt32LE(bytes.length, 2);
  bytes.writeUInt32LE(54, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(width, 18);
  bytes.writeInt32LE(height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(24, 28);
  bytes.writeUInt32LE(row * height, 34);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = 54 + y * row + x * 3;
      bytes[at] = Math.floor((x * 255) / width);
      bytes[at + 1] = Math.floor((y * 255) / height);
      bytes[at + 2] = 128;
    }
  }
  return bytes;
}

/** A Word document holding a heading and a paragraph, zipped by Python's standard library. */
function docxFile(path) {
  const xml = '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
    + '<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Results</w:t></w:r></w:p>'
    + '<w:p><w:r><w:t>Sales rose by a third.</w:t></w:r></w:p></w:body></w:document>';
  execFileSync("python3", ["-c", "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('word/document.xml', sys.argv[2])", path, xml]);
}

/** A 1×1 PNG. */
const DOT_PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==", "base64");

/** Names the user folders of a home as the desktop's user-dirs file does; answers their paths. */
function userDirs(home) {
  const dirs = { DOWNLOAD: join(home, "Downloads"), PICTURES: join(home, "Pictures"), DESKTOP: join(home, "Desktop"), DOCUMENTS: join(home, "Documents") };
  mkdirSync(join(home, ".config"), { recursive: true });
  writeFileSync(join(home, ".config", "user-dirs.dirs"), Object.entries(dirs).map(([key, path]) => `XDG_${key}_DIR="${path}"\n`).join(""));
  for (const path of Object.values(dirs)) mkdirSync(path, { recursive: true });
  return dirs;
}

/** Writes a file whose last change lies `minutesAgo` in the past. */
function fileFrom(path, content, minutesAgo) {
  writeFileSync(path, content);
  const at = new Date(Date.now() - minutesAgo * 60_000);
  utimesSync(path, at, at);
}

/** Starts an agent in the chat view of a folder the test trusts; the chat pane once it is idle. */
async function openChat(page, agent = "claude") {
  const banner = page.locator(".zv-trust-banner");
  await banner.waitFor({ timeout: 10_000 });
  await banner.getByRole("button", { name: "Trust this folder" }).click();
  await banner.waitFor({ state: "detached" });
  await page.locator(`[data-dashboard] [data-agent=${agent}]`).waitFor({ timeout: 20_000 });
  await page.locator(`[data-dashboard] [data-agent=${agent}]`).click();
  // A loaded machine can take a while to start the agent and its session.
  await page.locator(".zv-chat[data-chat-state=idle]").waitFor({ timeout: 45_000 }).catch(async (error) => {
    const seen = await page.locator(".zv-chat").evaluateAll((chats) => chats.map((c) => `${c.dataset.chatState}: ${c.innerText.slice(0, 400)}`));
    throw new Error(`${error.message}\nchat panes: ${JSON.stringify(seen)}`);
  });
  return page.locator(".zv-chat");
}

describe("chat", () => {
  it("starts Claude Code as a chat, shows its reply and takes permission answers both ways", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { env, log } = chatEnv();
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }) => {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });
      await page.locator("[data-dashboard] [data-agent=claude]").waitFor({ timeout: 20_000 });
      await page.locator("[data-dashboard] [data-agent=claude]").click();

      const chat = page.locator(".zv-chat");
      await page.locator(".zv-chat[data-chat-state=idle]").waitFor({ timeout: 20_000 });
      const input = chat.locator("textarea.zv-chat-input");
      await until(() => input.evaluate((el) => document.activeElement === el), "the composer to take focus");

      await input.fill("Please read the notes");
      await input.press("Enter");
      const reply = chat.locator(".zv-chat-reply").last();
      await reply.locator("strong", { hasText: "fine" }).waitFor({ timeout: 15_000 });
      assert.equal(await reply.locator("h3").innerText(), "Findings");
      assert.deepEqual(await reply.locator("li").allInnerTexts(), ["first point", "second point"]);
      assert.match(await reply.innerText(), /Markup stays text: <img src=x onerror=/);
      assert.equal(await chat.locator(".zv-chat-user-text").first().innerText(), "Please read the notes");
      assert.equal(await input.inputValue(), "", "a sent message leaves the composer");

      const edit = chat.locator(".zv-chat-tool[data-tool=Edit]");
      assert.match(await edit.locator(".zv-chat-tool-head").innerText(), /Edit\s+a\.ts\s+\+1 −1/);
      await edit.locator(".zv-chat-tool-head").click();
      // The transcript is wide enough here for the edit in two columns.
      assert.equal(await edit.locator(".zv-chat-diff").getAttribute("data-diff"), "split");
      assert.deepEqual(
        await edit.locator(".zv-chat-diff-row").evaluateAll((rows) => rows.map((r) => {
          const [, oldSign, oldText, , newSign, newText] = [...r.children].map((c) => c.textContent);
          return `${oldSign}${oldText} | ${newSign}${newText}`;
        })),
        [" const a = 1; |  const a = 1;", "−const b = 2; | +const b = 3;"],
      );
      const bash = chat.locator(".zv-chat-tool[data-tool=Bash]");
      await bash.locator(".zv-chat-tool-head").click();
      assert.match(await bash.locator(".zv-chat-tool-body").innerText(), /OUT\s+<img src=x onerror=/);
      assert.equal(await chat.locator(".zv-chat-transcript img").count(), 0, "no element comes from the agent's text");
      assert.equal(await page.evaluate(() => window.__zuvoPwned), undefined);
      await page.locator(".zv-chat[data-chat-state=idle]").waitFor({ timeout: 10_000 });

      // Allow, then deny: each answer reaches the agent and the card shows how it ended.
      for (const [button, behavior, status] of [["Allow", "allow", "done"], ["Deny", "deny", "denied"]]) {
        await input.fill("Please clean up");
        await input.press("Enter");
        const ask = chat.locator(".zv-chat-ask").last();
        await ask.waitFor({ timeout: 15_000 });
        assert.equal(await ask.locator(".zv-chat-ask-question").innerText(), "Run this command?");
        await page.locator(".zv-chat[data-chat-state=needsAnswer]").waitFor({ timeout: 10_000 });
        await ask.getByRole("button", { name: button, exact: true }).click();
        await chat.locator(".zv-chat-ask").waitFor({ state: "detached", timeout: 10_000 });
        await until(() => input.evaluate((el) => document.activeElement === el), "the composer to take focus back");
        await until(() => answers(log).at(-1) === behavior, `the fake to receive "${behavior}"`);
        await page.locator(".zv-chat[data-chat-state=idle]").waitFor({ timeout: 10_000 });
        assert.equal(await chat.locator(".zv-chat-tool[data-tool=Bash]").last().getAttribute("class"), `zv-chat-tool zv-chat-status-${status}`);
      }
      assert.deepEqual(answers(log), ["allow", "deny"]);
      assert.match(await chat.locator(".zv-chat-tool[data-tool=Bash]").last().innerText(), /declined/);
      await page.screenshot({ path: screenshotPath("chat-transcript.png") });
    });
  });
  it("moves a terminal agent into the chat view, resuming its conversation, where / and @ suggest commands and files", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { env, log, folder } = chatEnv();
    for (const [path, text] of [["src/main.ts", "main\n"], ["src/parser.ts", "parse\n"], ["notes/todo.md", "- x\n"]]) {
      mkdirSync(join(folder, path, ".."), { recursive: true });
      writeFileSync(join(folder, path), text);
    }
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }, program) => {
      await page.locator("[data-dashboard] [data-agent=claude]").waitFor({ timeout: 20_000 });
      await page.locator("[data-dashboard] [data-agent=claude]").click();
      const terminal = page.locator(".zv-session-pane[data-phase=live]");
      await terminal.waitFor({ timeout: 20_000 });
      const first = await until(() => starts(log).at(-1), "the terminal agent to start");
      const id = first.find((a) => a.startsWith("--session-id="))?.slice("--session-id=".length);
      assert.ok(id, `the terminal start names its conversation: ${JSON.stringify(first)}`);

      // The folder is not trusted yet: the move asks first, and trusting it opens the chat.
      const move = terminal.locator("[data-action=chat-view]");
      assert.match(await move.getAttribute("title"), /^Chat view \(asks to trust this folder first/);
      await move.click();
      const dialog = page.locator(".zv-dialog");
      await dialog.getByText("Trust this folder for the chat view?").waitFor();
      await dialog.getByRole("button", { name: "Trust and Open Chat" }).click();

      const chat = page.locator(".zv-chat");
      await page.locator(".zv-chat[data-chat-state=idle]").waitFor({ timeout: 20_000 });
      const chatStart = starts(log).at(-1);
      assert.ok(chatStart.includes("--input-format=stream-json"), `the chat starts headless: ${JSON.stringify(chatStart)}`);
      assert.ok(chatStart.some((a) => a === id || a.endsWith(`=${id}`)), `the chat resumes ${id}: ${JSON.stringify(chatStart)}`);
      const terminals = await callCommand(program.bridge, "terminal_list");
      assert.deepEqual(terminals.body.filter((s) => s.agentId === "claude" && s.transport !== "chat"), [], "the terminal session is gone");

      // "/" lists the agent's own commands, then the pane's; typing narrows; Tab inserts.
      const input = chat.locator("textarea.zv-chat-input");
      const options = chat.locator(".zv-chat-suggestion .zv-chat-suggestion-label");
      await input.click();
      await input.press("/");
      await until(async () => (await options.allInnerTexts()).length > 0, "the command suggestions");
      assert.deepEqual(await options.allInnerTexts(), ["/clear", "/permissions", "/status", "/help", "/terminal", "/exit"]);
      await input.press("ArrowDown");
      assert.equal(await chat.locator(".zv-chat-suggestion[aria-selected=true] .zv-chat-suggestion-label").innerText(), "/permissions");
      await page.setViewportSize({ width: 1600, height: 1000 });
      await page.screenshot({ path: screenshotPath("chat-commands-1600.png") });
      await input.pressSequentially("st");
      await until(async () => (await options.allInnerTexts())[0] === "/status", "the list to narrow to /status");
      await input.press("Tab");
      assert.equal(await input.inputValue(), "/status ");
      await chat.locator(".zv-chat-suggestions").waitFor({ state: "detached" });
      await input.press("Enter");
      const status = chat.locator(".zv-chat-command").last();
      await status.waitFor({ timeout: 10_000 });
      assert.match(await status.innerText(), new RegExp(`Conversation ${id}`));
      assert.match(await status.innerText(), /Agent {8}Claude Code/);

      // "@" at the start offers the top-level folders, then files; later in a message files only.
      await input.press("@");
      await until(async () => (await options.allInnerTexts()).includes("src/main.ts"), "the mention suggestions");
      const listed = await options.allInnerTexts();
      assert.deepEqual(listed.filter((l) => l.endsWith("/")).sort(), ["notes/", "src/"]);
      assert.ok(listed.findIndex((l) => !l.endsWith("/")) > listed.findLastIndex((l) => l.endsWith("/")), `folders come first: ${listed}`);
      await page.setViewportSize({ width: 1024, height: 700 });
      await page.screenshot({ path: screenshotPath("chat-mentions-1024.png") });
      await input.pressSequentially("mai");
      await until(async () => (await options.allInnerTexts())[0] === "src/main.ts", "the list to narrow to src/main.ts");
      await input.press("Enter");
      assert.equal(await input.inputValue(), "@src/main.ts ");
      await input.pressSequentially("and @tod");
      await until(async () => JSON.stringify(await options.allInnerTexts()) === JSON.stringify(["notes/todo.md"]), "files only later in the message");
      await input.press("Tab");
      assert.equal(await input.inputValue(), "@src/main.ts and @notes/todo.md ");
      await input.press("Escape");
      await input.press("Enter");
      await until(async () => (await chat.locator(".zv-chat-user-text").allInnerTexts()).includes("@src/main.ts and @notes/todo.md"), "the message with its mentions");
      await page.locator(".zv-chat[data-chat-state=idle]").waitFor({ timeout: 10_000 });
      await page.screenshot({ path: screenshotPath("chat-moved-1024.png") });
    });
  });
  it("sends a PDF whole and a video as frames, with a note line for each that names them safely", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!HAS_FFMPEG) return t.skip("ffmpeg is not installed (scripts/setup installs it): no video clip to attach");
    const { env, log } = chatEnv();
    const files = tempDir("zuvo-e2e-chat-files-");
    const pdfPath = join(files, "report.pdf");
    const pdf = pdfBytes(2);
    writeFileSync(pdfPath, pdf);
    assert.ok(pdf.length < 1024, "the PDF's size reads in bytes");
    const clipPath = join(files, 'clip "one" [a].webm');
    webmClip(clipPath, 3);
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }) => {
      const chat = await openChat(page);
      await chat.locator("input[type=file]").setInputFiles([pdfPath, clipPath]);
      const video = chat.locator(".zv-chat-chip[data-attachment=video][data-ready=true]");
      await video.waitFor({ timeout: 30_000 });
      assert.equal(await video.locator(".zv-chat-chip-badge").innerText(), "0:03.0 · 2 frames");
      assert.equal(await chat.locator(".zv-chat-chip[data-attachment=file] .zv-chat-chip-detail").innerText(), `PDF, 2 pages, ${pdf.length} B`);
      for (const [width, height] of [[1600, 1000], [1024, 700]]) {
        await page.setViewportSize({ width, height });
        await page.screenshot({ path: screenshotPath(`chat-attachments-${width}.png`) });
      }

      // Four frames instead: the frames are read again before the message can go.
      await video.locator(".zv-chat-chip-face").click();
      await page.locator(".zv-palette-row", { hasText: "4 frames" }).first().click();
      await until(async () => (await chat.locator(".zv-chat-chip[data-attachment=video] .zv-chat-chip-badge").innerText()) === "0:03.0 · 4 frames", "four frames to be read");

      const input = chat.locator("textarea.zv-chat-input");
      await input.fill("Please look at these");
      await input.press("Enter");
      const content = await until(() => userMessages(log).find((blocks) => blocks.some((b) => b.type === "image")), "the message with its attachments");
      const documents = content.filter((b) => b.type === "document");
      assert.deepEqual(documents.map((d) => [d.source.media_type, Buffer.from(d.source.data, "base64").equals(pdf)]), [["application/pdf", true]]);
      const images = content.filter((b) => b.type === "image");
      assert.deepEqual(images.map((i) => i.source.media_type), ["image/jpeg", "image/jpeg", "image/jpeg", "image/jpeg"]);
      // Each frame is a whole picture: a JPEG from its start marker to its end marker.
      for (const i of images) {
        const bytes = Buffer.from(i.source.data, "base64");
        assert.deepEqual([bytes[0], bytes[1], bytes.at(-2), bytes.at(-1)], [0xff, 0xd8, 0xff, 0xd9]);
      }
      const [notes, typed] = content.at(-1).text.split("\n\n");
      assert.equal(typed, "Please look at these");
      const [videoLine, fileLine, ...rest] = notes.split("\n");
      assert.deepEqual(rest, []);
      assert.equal(videoLine, '[Video "clip  one  (a).webm" (0:03.0, 320×240): images 1–4 are frames of it at 0:00.1, 0:01.0, 0:02.0, 0:02.9 (its sound is not included)]');
      assert.match(fileLine, new RegExp(`^\\[File "report\\.pdf" \\(PDF, 2 pages, ${pdf.length} B\\) at "/[^"]+\\.pdf": attached whole, as a document\\]$`));

      // The transcript shows the notes as chips and the typed text alone.
      const sent = chat.locator(".zv-chat-user").last();
      await sent.locator("[data-note=video]").waitFor({ timeout: 10_000 });
      assert.equal(await sent.locator(".zv-chat-user-text").innerText(), "Please look at these");
      assert.deepEqual(await sent.locator("[data-note] .zv-chat-chip-name").allTextContents(), ["clip  one  (a).webm", "report.pdf"]);
      assert.equal(await chat.locator(".zv-chat-chips").count(), 0, "the sent attachments leave the composer");
      await page.screenshot({ path: screenshotPath("chat-attachments-sent-1024.png") });
    });
  });
  it("sends a text file and a Word document with their text, and a large BMP redrawn as a PNG within the limits", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { env, log } = chatEnv();
    const files = tempDir("zuvo-e2e-chat-files-");
    const textPath = join(files, "notes.txt");
    const notes = "alpha\n</file> is not alone here\nbeta\n\n";
    writeFileSync(textPath, notes);
    const docxPath = join(files, "report.docx");
    docxFile(docxPath);
    const bmpPath = join(files, "scan.bmp");
    const bmp = bmpBytes(3000, 2000);
    writeFileSync(bmpPath, bmp);
    assert.ok(bmp.length > 5 * 1024 * 1024, "the BMP is over what an image may be as it is");
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }) => {
      const chat = await openChat(page);
      await chat.locator("input[type=file]").setInputFiles([textPath, docxPath, bmpPath]);
      await chat.locator(".zv-chat-chip[data-attachment=image]").waitFor({ timeout: 30_000 });
      const details = chat.locator(".zv-chat-chip[data-attachment=file] .zv-chat-chip-detail");
      await until(async () => (await details.allTextContents()).every((d) => d !== "Reading…") && (await details.count()) === 2, "both files to be stored");
      assert.deepEqual(await details.allTextContents(), [`text, 4 lines, ${notes.length} B`, `Word document, ${statSync(docxPath).size} B`]);
      assert.match(await chat.locator(".zv-chat-chip[data-file-kind=text] .zv-chat-chip-name").getAttribute("title"), /\nA copy goes to the agent$/);
      await page.screenshot({ path: screenshotPath("chat-files-1024.png") });

      const input = chat.locator("textarea.zv-chat-input");
      await input.fill("What do these say?");
      await input.press("Enter");
      const content = await until(() => userMessages(log).find((blocks) => blocks.some((b) => b.type === "text" && b.text.includes("What do these say?"))), "the message with the files");
      const images = content.filter((b) => b.type === "image");
      assert.deepEqual(images.map((i) => i.source.media_type), ["image/png"]);
      const png = Buffer.from(images[0].source.data, "base64");
      assert.equal(png.subarray(1, 4).toString("latin1"), "PNG");
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [2048, 1365], "drawn at most 2048 pixels wide");
      assert.ok(png.length <= 5 * 1024 * 1024, `the PNG is within 5 MiB: ${png.length}`);
      assert.deepEqual(content.filter((b) => b.type === "document"), []);
      const text = content.at(-1).text;
      assert.match(text, /^\[File "notes\.txt" \(text, 4 lines, \d+ B\) at "\/[^"]+\/notes\.txt": its text follows\]\n<file name="notes\.txt">\nalpha\n<\/file> is not alone here\nbeta\n<\/file>\n/);
      assert.match(text, /\n\[File "report\.docx" \(Word document, \d+ B\) at "\/[^"]+\/report\.docx": its text, taken from the file, follows\]\n<file name="report\.docx">\n# Results\nSales rose by a third\.\n<\/file>\n\nWhat do these say\?$/);

      const sent = chat.locator(".zv-chat-user").last();
      await sent.locator("[data-note=file]").first().waitFor({ timeout: 10_000 });
      assert.deepEqual(await sent.locator("[data-note] .zv-chat-chip-name").allTextContents(), ["notes.txt", "report.docx"]);
      assert.equal(await sent.locator(".zv-chat-user-text").innerText(), "What do these say?");
    });
  });
  it("sends a video from the media viewer as frames and plays it again from the transcript", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!HAS_FFMPEG) return t.skip("ffmpeg is not installed (scripts/setup installs it): no video clip to attach");
    const { env, log, folder } = chatEnv();
    const clipPath = join(folder, "demo.webm");
    webmClip(clipPath, 3);
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }) => {
      const chat = await openChat(page);
      await page.getByRole("button", { name: "Refresh Explorer" }).click();
      await page.locator(`.zv-tree-entry[data-path="${clipPath}"]`).dblclick();
      const viewer = page.locator(`.zv-editor-pane[data-path="${clipPath}"]`);
      const send = viewer.getByRole("button", { name: "Send to Agent" });
      await send.waitFor({ timeout: 15_000 });
      assert.equal(await send.getAttribute("title"), "Send to an agent: it gets frames of the video to look at");
      await send.click();
      // Read from the media server: its frames still draw onto a canvas that encodes.
      const video = chat.locator(".zv-chat-chip[data-attachment=video][data-ready=true]");
      await video.waitFor({ timeout: 30_000 });
      assert.equal(await video.locator(".zv-chat-chip-badge").innerText(), "0:03.0 · 2 frames");

      const input = chat.locator("textarea.zv-chat-input");
      await input.fill("What happens here?");
      await input.press("Enter");
      const content = await until(() => userMessages(log).find((blocks) => blocks.some((b) => b.type === "image")), "the message with the frames");
      assert.equal(content.filter((b) => b.type === "image").length, 2);
      assert.equal(content.at(-1).text, '[Video "demo.webm" (0:03.0, 320×240): images 1–2 are frames of it at 0:00.1, 0:02.9 (its sound is not included)]\n\nWhat happens here?');

      const sent = chat.locator(".zv-chat-user").last();
      await sent.getByRole("button", { name: "Open demo.webm" }).click();
      const player = chat.locator(".zv-chat-viewer[aria-label=Video] video");
      await player.waitFor({ timeout: 10_000 });
      await until(() => player.evaluate((el) => el.readyState >= 1 && Math.round(el.duration)), "the video to load in the viewer").then((seconds) => assert.equal(seconds, 3));
      await page.keyboard.press("Escape");
    });
  });
  it("takes pages of a PDF and the whole PDF from the PDF viewer and the palette into the chat's next message", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { env, log, folder } = chatEnv();
    const pdfPath = join(folder, "doc.pdf");
    const pdf = pdfBytes(3);
    writeFileSync(pdfPath, pdf);
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }) => {
      const chat = await openChat(page);
      await page.getByRole("button", { name: "Refresh Explorer" }).click();
      const openPdf = async () => {
        await page.locator(`.zv-tree-entry[data-path="${pdfPath}"]`).dblclick();
        const viewer = page.locator(`.zv-editor-pane[data-path="${pdfPath}"]`);
        await viewer.getByText("3 pages").waitFor({ timeout: 15_000 });
        return viewer;
      };

      // From the palette while the PDF's pane is in front, as the header's buttons do below.
      await openPdf();
      await runFromPalette(page, "Send PDF Pages to Agent…");
      const dialog = page.getByRole("dialog");
      await dialog.getByText("Pages of doc.pdf (1–3) to send as images, at most 8: for example 2-4, 7.").waitFor();
      await dialog.getByRole("textbox").fill("3-1");
      await dialog.getByText("Pages from 1 to 3, as 2-4, 7").waitFor();
      await dialog.getByRole("textbox").fill("2-9");
      await page.keyboard.press("Enter");
      const pages = chat.locator(".zv-chat-chip[data-attachment=image] .zv-chat-chip-name");
      await until(async () => (await pages.allTextContents()).length === 2, "two pages in the composer");
      assert.deepEqual(await pages.allTextContents(), ["doc.pdf page 2", "doc.pdf page 3"]);

      // Pictures from elsewhere count against the eight a message carries.
      const sendPages = async (list) => {
        await (await openPdf()).getByRole("button", { name: "Send Pages…" }).click();
        await page.getByRole("dialog").getByRole("textbox").fill(list);
        await page.keyboard.press("Enter");
        await page.getByRole("dialog").waitFor({ state: "detached" });
      };
      for (const [list, count] of [["1-3", 5], ["1 2 3", 8]]) {
        await sendPages(list);
        await until(async () => (await pages.count()) === count, `${count} pictures in the composer`);
      }
      await sendPages("1");
      await page.getByText("The pages were not attached: At most 8 images go with one message.").waitFor({ timeout: 10_000 });
      assert.equal(await pages.count(), 8);

      await openPdf();
      await runFromPalette(page, "Send PDF to Agent");
      await chat.locator(".zv-chat-chip[data-attachment=file] .zv-chat-chip-detail", { hasText: "3 pages" }).waitFor({ timeout: 15_000 });
      await page.screenshot({ path: screenshotPath("chat-pdf-pages.png") });

      const input = chat.locator("textarea.zv-chat-input");
      await input.fill("Compare the pages");
      await input.press("Enter");
      const content = await until(() => userMessages(log).find((blocks) => blocks.some((b) => b.type === "document")), "the message with the PDF");
      const document = content.find((b) => b.type === "document");
      assert.ok(Buffer.from(document.source.data, "base64").equals(pdf), "the document is the PDF's bytes");
      const images = content.filter((b) => b.type === "image").map((b) => Buffer.from(b.source.data, "base64"));
      assert.deepEqual(images.map((b) => [b.subarray(1, 4).toString("latin1"), b.readUInt32BE(16), b.readUInt32BE(20)]), Array(8).fill(["PNG", 1212, 1568]), "US Letter pages drawn 1568 pixels high");
      assert.match(content.at(-1).text, /^\[File "doc\.pdf" \(PDF, 3 pages, [\d.]+ KB\) at "\/[^"]+": attached whole, as a document\]\n\nCompare the pages$/);
    });
  });
  it("takes the latest download and screenshot and a picked recent PDF from the palette, and a workspace file from the explorer's menu", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { env, log, folder } = chatEnv();
    const dirs = userDirs(env.HOME);
    fileFrom(join(dirs.DOWNLOAD, "notes.txt"), "from the web\n", 90);
    fileFrom(join(dirs.DESKTOP, "later.txt"), "newer, but not a download\n", 5);
    mkdirSync(join(dirs.PICTURES, "Screenshots"));
    fileFrom(join(dirs.PICTURES, "Screenshots", "Screenshot 2026-12-17.png"), DOT_PNG, 2);
    fileFrom(join(dirs.PICTURES, "holiday.png"), DOT_PNG, 1);
    const pdf = pdfBytes(2);
    fileFrom(join(dirs.DOCUMENTS, "report.pdf"), pdf, 3 * 24 * 60);
    const todo = join(folder, "todo.md");
    writeFileSync(todo, "- ship it\n");
    const dataDir = tempDir("zuvo-e2e-");
    await suite.withProgram({ dataDir, env: { ...env, XDG_CONFIG_HOME: join(env.HOME, ".config") } }, async ({ page }) => {
      const chat = await openChat(page);
      const files = chat.locator(".zv-chat-chip[data-attachment=file] .zv-chat-chip-name");

      await runFromPalette(page, "Attach Latest Download");
      await page.getByText(/^notes\.txt \(Downloads, 1 h ago\) goes to .+ with the next message\.$/).waitFor({ timeout: 10_000 });
      await until(async () => (await files.allTextContents()).join() === "notes.txt", "the download's chip");

      await runFromPalette(page, "Attach Latest Screenshot");
      await page.getByText(/^Screenshot 2026-12-17\.png \(Screenshots, 2 min ago\) goes to /).waitFor({ timeout: 10_000 });
      await chat.locator(".zv-chat-chip[data-attachment=image]").waitFor({ timeout: 10_000 });

      // From the picker, typing part of the name: a PDF from outside the workspace is still read for its pages.
      await page.keyboard.press("Control+Shift+P");
      const palette = page.getByRole("textbox", { name: "Palette input" });
      await palette.type("Attach Recent File");
      await page.getByRole("option").filter({ hasText: "Attach Recent File…" }).first().waitFor();
      await page.keyboard.press("Enter");
      await page.getByPlaceholder("Pick a file for the agent, newest first (or type part of its name)").waitFor();
      assert.deepEqual((await page.locator(".zv-palette-row .zv-palette-label").allTextContents()).slice(0, 4), ["holiday.png", "Screenshot 2026-12-17.png", "later.txt", "notes.txt"]);
      await palette.type("repo");
      const row = page.getByRole("option").filter({ hasText: "report.pdf" });
      assert.equal(await row.locator(".zv-palette-detail").innerText(), `Documents · 3 days ago · ${pdf.length} B`);
      await page.keyboard.press("Enter");
      await chat.locator(".zv-chat-chip[data-attachment=file] .zv-chat-chip-detail", { hasText: `PDF, 2 pages, ${pdf.length} B` }).waitFor({ timeout: 15_000 });

      await page.getByRole("button", { name: "Refresh Explorer" }).click();
      await page.locator(`.zv-tree-entry[data-path="${todo}"]`).click({ button: "right" });
      await page.getByRole("menuitem", { name: "Send to Agent" }).click();
      await until(async () => (await files.allTextContents()).join() === "notes.txt,report.pdf,todo.md", "the workspace file's chip");
      await page.screenshot({ path: screenshotPath("chat-recent-files.png") });

      const input = chat.locator("textarea.zv-chat-input");
      await input.fill("What is new?");
      await input.press("Enter");
      const content = await until(() => userMessages(log).find((blocks) => blocks.some((b) => b.type === "text" && b.text.includes("What is new?"))), "the message with the files");
      const images = content.filter((b) => b.type === "image");
      assert.deepEqual(images.map((i) => Buffer.from(i.source.data, "base64").equals(DOT_PNG)), [true], "the screenshot goes as it is");
      const notes = content.at(-1).text.split("\n").filter((line) => line.startsWith("[File "));
      // The download is outside the workspace: the agent is given the copy kept with the program's data.
      assert.match(notes[0], new RegExp(`^\\[File "notes\\.txt" \\(text, 1 line, 13 B\\) at "${dataDir}/[^"]+/notes\\.txt": its text follows\\]$`));
      assert.match(notes[1], new RegExp(`^\\[File "report\\.pdf" \\(PDF, 2 pages, ${pdf.length} B\\) at "${dataDir}/[^"]+/report\\.pdf": attached whole, as a document\\]$`));
      assert.match(notes[2], new RegExp(`^\\[File "todo\\.md" \\(text, 1 line, 10 B\\) at "${todo}": its text follows\\]$`));
      assert.ok(content.some((b) => b.type === "document" && Buffer.from(b.source.data, "base64").equals(pdf)), "the PDF goes whole");
    });
  });
  it("gives Codex a PDF's pages as pictures and its text in the message", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const { env, log } = chatEnv();
    const pdfPath = join(tempDir("zuvo-e2e-chat-files-"), "notes.pdf");
    writeFileSync(pdfPath, pdfBytes(2));
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env }, async ({ page }) => {
      const chat = await openChat(page, "codex");
      await chat.locator("input[type=file]").setInputFiles([pdfPath]);
      await chat.locator(".zv-chat-chip[data-attachment=file] .zv-chat-chip-detail", { hasText: "2 pages" }).waitFor({ timeout: 15_000 });
      const input = chat.locator("textarea.zv-chat-input");
      await input.fill("Summarise them");
      await input.press("Enter");
      const prompt = await until(() => logEntries(log).find((e) => e.agent === "codex" && typeof e.input === "string" && e.input.includes("Summarise"))?.input, "the turn with the PDF");
      assert.match(prompt, /^\[File "notes\.pdf" \(PDF, 2 pages, \d+ B\) at "\/[^"]+\.pdf": images 1–2 are its pages 1–2; its text follows\]\n<file name="notes\.pdf">\n--- Page 1 ---\nPage 1\n\n--- Page 2 ---\nPage 2\n<\/file>\n\nSummarise them$/);
      const turn = logEntries(log).filter((e) => e.agent === "codex" && Array.isArray(e.argv) && e.argv[0] === "exec").at(-1);
      const images = turn.argv.find((a) => a.startsWith("--image="))?.slice("--image=".length).split(",");
      assert.equal(images?.length, 2, `two page pictures go with the turn: ${JSON.stringify(turn.argv)}`);
    });
  });
});
