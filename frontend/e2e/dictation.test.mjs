// End-to-end: dictation from the status bar's microphone with espeak-ng speech standing for the
// microphone (ZUVO_DICTATION_WAV) and the fake transcription server: the key set through its flow,
// the pill's level while listening, and the text typed where the keyboard is, an editor first and
// then a chat composer, each with smart spacing; a take that is a voice command sending the
// composer's text to its agent; a take started and finished with the composer's own microphone;
// a take typed into a terminal pane; and a take into a Browser pane's page, then one that sends
// that pane to another address.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { programSuite, screenshotPath, startScriptedFake, tempDir, until } from "./harness.mjs";

const suite = programSuite("dictation");
const ESPEAK = "/usr/bin/espeak-ng";
const AGENTS = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");

const status = (page) => page.locator('[data-status="dictation"]');
const pill = (page) => page.locator(".zv-dictation-pill");

// A take whose microphone is not open 0.9 s after it began is dropped, by design. The test recording
// opens in a moment, but on a loaded machine the microphone's thread can wait longer than that for a
// core; such a take is started again, and the run says so.
const MIC_NOT_OPEN = "The microphone did not open";
const ATTEMPTS = 3;

/**
 * Records in the page whether the level meter moved (bars stand 3 px high in silence; the speech lifts
 * them) or the take was dropped because its microphone did not open. The page keeps the answer, so a
 * meter that moved for a moment counts however slowly the test looks.
 */
async function watchTake(page) {
  await page.evaluate((dropped) => {
    const seen = (window.__zuvoTake = { listened: false, moved: false, dropped: false });
    const look = () => {
      if (document.querySelector(".zv-dictation-pill[data-phase=listening]")) seen.listened = true;
      for (const bar of document.querySelectorAll(".zv-dictation-level > span")) if (parseFloat(bar.style.height) > 3) seen.moved = true;
      // The note of an earlier dropped take may still show until this one listens.
      if (seen.listened && document.querySelector(".zv-dictation-pill .zv-dictation-error")?.textContent?.startsWith(dropped)) seen.dropped = true;
      if (seen.moved || seen.dropped) observer.disconnect();
    };
    const observer = new MutationObserver(look);
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["style"] });
  }, MIC_NOT_OPEN);
}

/** Starts a take with `start` and waits until its meter moves; a take dropped for its microphone is started again. */
async function listen(page, start) {
  for (let attempt = 1; ; attempt++) {
    await watchTake(page);
    await start();
    await page.locator(".zv-dictation-pill[data-phase=listening]").waitFor();
    const seen = await until(async () => {
      const take = await page.evaluate(() => window.__zuvoTake);
      return take.moved || take.dropped ? take : null;
    }, "the level meter to move");
    if (seen.moved) return;
    assert.ok(attempt < ATTEMPTS, `every one of ${ATTEMPTS} takes was dropped: ${MIC_NOT_OPEN}`);
    console.log(`dictation: take ${attempt} dropped (${MIC_NOT_OPEN} within 0.9 s), started again`);
    await page.locator(".zv-dictation-pill[data-phase=listening]").waitFor({ state: "detached" });
  }
}

/** Clicks the microphone, waits for the meter to move, then clicks the pill's ✓; the take's text arrives. */
async function dictate(page, shot) {
  await listen(page, () => status(page).click());
  if (shot) {
    await pill(page).screenshot({ path: screenshotPath(`${shot}-pill.png`) });
    await status(page).screenshot({ path: screenshotPath(`${shot}-status.png`) });
  }
  await pill(page).getByRole("button", { name: "Done: type what I said" }).click();
  await pill(page).waitFor({ state: "detached", timeout: 20_000 });
}

describe("dictation", () => {
  it("sets the key, listens from the status bar and types the take into an editor and then a chat composer", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!existsSync(ESPEAK)) return t.skip("espeak-ng is not installed");
    const work = tempDir("zuvo-e2e-dictation-");
    const speech = join(work, "speech.wav");
    execFileSync(ESPEAK, ["-w", speech, "Hello from the microphone. This is a dictation test."]);
    const folder = tempDir("zuvo-e2e-dictation-folder-");
    const notes = join(folder, "notes.txt");
    // The terminal's shell without start-up files, with a plain prompt.
    const shell = join(work, "bash");
    writeFileSync(shell, "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n", { mode: 0o755 });
    writeFileSync(notes, "Dear team\n");
    // A page whose one field fills the page and tells the site what it holds, and when it has loaded.
    const seen = { typed: [], paths: [] };
    const site = createServer((req, res) => {
      const url = new URL(req.url, "http://localhost");
      seen.paths.push(url.pathname);
      if (url.pathname === "/typed") seen.typed.push(url.searchParams.get("v"));
      res.writeHead(200, { "content-type": "text/html" });
      res.end('<!doctype html><body onload="fetch(\'/ready\')"><input style="position:fixed;inset:0;width:100%;height:100%" '
        + 'oninput="fetch(\'/typed?v=\'+encodeURIComponent(this.value))"></body>');
    });
    await new Promise((done) => site.listen(0, "127.0.0.1", done));
    const sitePort = site.address().port;
    const stt = await startScriptedFake(
      "stt/fake_stt.py",
      [
        { json: { text: "hello from the microphone" } },
        { json: { text: "fix the failing test" } },
        { json: { text: "Send it." } },
        { json: { text: "check the logs" } },
        { json: { text: "echo dictated words" } },
        { json: { text: "open the docs" } },
        { json: { text: `Open site 127.0.0.1:${sitePort}/next` } },
      ],
      "the fake transcription server",
      "replies",
    );
    try {
      const env = {
        ZUVO_OPEN_PATH: folder,
        ZUVO_DICTATION_WAV: speech,
        ZUVO_STT_URL: `${stt.url}/openai/v1/audio/transcriptions`,
        ZUVO_NO_HOTKEY: "1",
        PULSE_SERVER: `unix:${join(work, "no-sound-server")}`,
        ZUVO_CREDENTIAL_PREFIX: `ZUVOE2EDICT${process.pid}`,
        PATH: `${AGENTS}:/usr/local/bin:/usr/bin:/bin`,
        HOME: tempDir("zuvo-e2e-dictation-home-"),
        SHELL: shell,
        PS1: "$ ",
        // Rows drawn as text, so the terminal's screen can be read.
        ZUVO_TERMINAL_RENDERER: "dom",
      };
      const dataDir = tempDir("zuvo-e2e-");
      await suite.withProgram({ dataDir, env }, async ({ page }) => {
        const banner = page.locator(".zv-trust-banner");
        await banner.waitFor({ timeout: 10_000 });
        await banner.getByRole("button", { name: "Trust this folder" }).click();
        await banner.waitFor({ state: "detached" });

        // The key through its flow: the set-up item's menu, the prompt, the ready notice.
        await status(page).getByText("Dictation: set up").waitFor();
        await status(page).screenshot({ path: screenshotPath("dictation-setup-status.png") });
        await status(page).click();
        await page.getByRole("menuitem", { name: "Set Groq API Key…" }).click();
        const dialog = page.getByRole("dialog");
        await dialog.getByText("Groq API Key").first().waitFor();
        // The key is masked on screen as it is typed.
        assert.equal(await dialog.locator("input").getAttribute("type"), "password");
        await dialog.locator("input").fill("gsk_e2e_key");
        await dialog.locator("input").press("Enter");
        await page.locator(".zv-toast").getByText(/^Dictation is ready: hold .* and talk to ZUVOFORGE$/).waitFor();
        await until(async () => (await status(page).getAttribute("title"))?.startsWith("Dictation: hold"), "the microphone item");

        // Into the editor: the caret after "Dear team", the take spaced from it.
        await page.locator(`.zv-tree-entry[data-path="${notes}"]`).click();
        const editor = page.locator(`.zv-editor-pane[data-path="${notes}"]`);
        await editor.locator(".view-lines").getByText("Dear team").waitFor();
        await editor.locator(".view-lines").click();
        await page.keyboard.press("Control+Home");
        await page.keyboard.press("End");
        await dictate(page, "dictation-editor");
        // The editor draws spaces as no-break spaces; the clean-up ends the take with a full stop.
        await until(async () => (await editor.locator(".view-lines").innerText()).replace(/\u00a0/g, " ").includes("Dear team hello from the microphone."),
          "the take typed into the editor");
        await page.screenshot({ path: screenshotPath("dictation-editor.png") });

        // Into a chat composer: what is typed there is kept and the take follows it.
        await page.getByText("New Claude Code", { exact: true }).click();
        await page.locator(".zv-chat[data-chat-state=idle]").waitFor({ timeout: 20_000 });
        const input = page.locator(".zv-chat textarea.zv-chat-input");
        await until(() => input.evaluate((el) => document.activeElement === el), "the composer to take focus");
        await input.fill("Please");
        await dictate(page, "dictation-chat");
        await until(async () => (await input.inputValue()) === "Please fix the failing test.", "the take typed into the composer");
        await page.screenshot({ path: screenshotPath("dictation-chat.png") });

        // A take that is a voice command: "Send it." sends what the composer holds to the agent.
        await dictate(page);
        await page.locator(".zv-toast").getByText("Voice: Sent to Claude Code").waitFor();
        await until(async () => (await input.inputValue()) === "", "the composer to be sent");
        await page.locator(".zv-chat").getByText("Please fix the failing test.").first().waitFor();

        // The composer's microphone: the click gives its input the keyboard and starts a take, a
        // second click finishes it, and the text lands in that composer.
        await page.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
        const mic = page.locator(".zv-chat .zv-composer-mic");
        assert.equal(await mic.getAttribute("title"), "Dictate (or hold Ctrl+Shift+Super in any window)");
        await listen(page, () => mic.click());
        await until(() => input.evaluate((el) => document.activeElement === el), "the composer's input to take the keyboard");
        assert.equal(await mic.getAttribute("title"), "Done: type what I said");
        for (const [width, height] of [[1024, 700], [1600, 1000]]) {
          await page.setViewportSize({ width, height });
          await page.screenshot({ path: screenshotPath(`dictation-composer-mic-${width}x${height}.png`) });
        }
        await mic.click();
        await pill(page).waitFor({ state: "detached", timeout: 20_000 });
        await until(async () => (await input.inputValue()) === "check the logs.", "the take typed into the composer");

        // Into a terminal pane: the text goes to the shell as typed input, not run.
        await page.getByRole("button", { name: "New Terminal in Editor Area", exact: true }).click();
        // The chat pane is a session pane too, with its terminal view hidden: the shell is the shown one.
        const terminal = page.locator(".zv-session-pane[data-phase=live]").filter({ has: page.locator(".xterm-rows"), visible: true }).first();
        await terminal.waitFor({ timeout: 20_000 }).catch(async (error) => {
          await page.screenshot({ path: screenshotPath("dictation-terminal-missing.png") });
          throw error;
        });
        const rows = () => terminal.locator(".xterm-rows").innerText();
        await until(async () => (await rows()).includes("$"), "the prompt");
        await terminal.locator(".zv-terminal").click();
        await dictate(page);
        await until(async () => (await rows()).includes("echo dictated words."), "the take typed into the terminal");
        await page.screenshot({ path: screenshotPath("dictation-terminal.png") });

        // Into a Browser pane's page: a click gives its field the keyboard, the take goes in
        // through the pane, and the page tells the site what the field holds.
        await page.keyboard.press("Control+Shift+P");
        await page.getByRole("textbox", { name: "Palette input" }).type("Open Browser Pane");
        await page.keyboard.press("Enter");
        const address = page.getByRole("textbox", { name: "Address" });
        await address.fill(String(sitePort));
        await address.press("Enter");
        const canvas = page.locator("canvas[data-browser-page]");
        await canvas.waitFor();
        // Until the page has its field, a click focuses nothing: the site hearing "/" is not enough.
        await until(() => seen.paths.includes("/ready"), "the page to load");
        await canvas.click();
        await dictate(page);
        await until(() => seen.typed.includes("open the docs."), "the take typed into the page's field");
        await page.screenshot({ path: screenshotPath("dictation-browser.png") });

        // "Open site …" with that pane open sends the pane there rather than opening another.
        await dictate(page);
        await page.locator(".zv-toast").getByText(`Voice: Opening 127.0.0.1:${sitePort}/next`).waitFor();
        await until(() => seen.paths.includes("/next"), "the pane to go to the address said");
        assert.equal(await page.locator("canvas[data-browser-page]").count(), 1, "one Browser pane");

        // Another program's voice command through the receiver: curl with the discovery file's
        // port and token says "new terminal", a terminal pane opens and the answer says it was handled.
        const voiceDir = join(dataDir, "voice");
        const discovery = readdirSync(voiceDir).find((name) => /^\d+\.json$/.test(name));
        assert.ok(discovery, "the discovery file");
        const { port, token } = JSON.parse(readFileSync(join(voiceDir, discovery), "utf8"));
        const shells = page.locator(".zv-session-pane[data-phase=live]").filter({ has: page.locator(".xterm-rows") });
        const before = await shells.count();
        const answer = execFileSync("curl", ["-sS", "--max-time", "10", "-H", `Authorization: Bearer ${token}`,
          "-H", "Content-Type: application/json", "--data", '{"text":"new terminal"}', `http://127.0.0.1:${port}/voice`], { encoding: "utf8" });
        assert.equal(JSON.parse(answer).handled, true, answer);
        await until(async () => (await shells.count()) === before + 1, "a terminal pane for the voice command");

        const posts = stt.requests();
        assert.equal(posts.length, 7, "one transcription request per take");
        for (const post of posts) {
          const auth = post.headers.find(([name]) => name.toLowerCase() === "authorization");
          assert.equal(auth?.[1], "Bearer gsk_e2e_key");
        }
      });
    } finally {
      stt.stop();
      site.close();
    }
  });
});
