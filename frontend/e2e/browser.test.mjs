// End-to-end: a Browser pane against the real program, headless, with a loopback site of its own.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, tempDir, TERMINAL_AGENTS, until } from "./harness.mjs";

const SHOTS = join(import.meta.dirname, "..", "test-results");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");
const suite = programSuite("browser");

const PAGE = `<!doctype html><title>fixture</title>
<style>body{margin:0;font:16px sans-serif}#b{position:fixed;left:0;top:0;width:160px;height:80px;background:#2a6;color:#fff}
#t{position:fixed;left:0;top:100px;width:200px}</style>
<button id=b onclick="document.title='clicked';console.error('clicked once')">click me</button>
<input id=t oninput="if (this.value === 'hello') console.warn('typed:' + this.value)">
<script>fetch('/missing');</script>`;

function startSite() {
  const server = createServer((req, res) => {
    if (req.url === "/" || req.url === "/page") {
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      res.end(PAGE);
    } else if (req.url === "/alert") {
      res.writeHead(200, { "Content-Type": "text/html" });
      res.end("<title>alert</title><script>setTimeout(() => { alert('hello from the page'); console.error('answered'); }, 50)</script>");
    } else {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("not here");
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function openPane(page, address) {
  await page.keyboard.press("Control+Shift+P");
  const input = page.getByRole("textbox", { name: "Palette input" });
  await input.waitFor();
  await input.type("Open Browser Pane");
  await page.keyboard.press("Enter");
  const field = page.getByRole("textbox", { name: "Address" });
  await field.waitFor();
  await field.fill(address);
  await field.press("Enter");
  return page.locator("canvas[data-browser-page]");
}

// Runs the steps with the page and the bridge; a failure leaves a picture of the window behind.
const shotOnFailure = (name, steps) => async ({ page }, program) => {
  try {
    await steps(page, program.bridge);
  } catch (error) {
    mkdirSync(SHOTS, { recursive: true });
    await page.screenshot({ path: join(SHOTS, name) });
    throw error;
  }
};

// Whether the canvas shows more than a blank page: the page's green button draws there.
const drawsGreen = (canvas) =>
  canvas.evaluate((el) => {
    const data = el.getContext("2d").getImageData(0, 0, Math.min(el.width, 40), Math.min(el.height, 40)).data;
    for (let i = 0; i < data.length; i += 4) if (data[i + 1] > 120 && data[i] < 100 && data[i + 2] < 140) return true;
    return false;
  });

/** A new pane on the fixture site, once the page is drawn in its canvas. */
async function openDrawn(page, port) {
  const canvas = await openPane(page, String(port));
  await canvas.waitFor();
  await until(() => drawsGreen(canvas), "the page drawn in the canvas", 30_000);
  return canvas;
}

// The fixture page's one failed request (its fetch of a missing file) as the problems button counts it.
const failedRequestCounted = (page) =>
  until(async () => /1 failed request/.test((await page.getByTestId("browser-problems").getAttribute("aria-label")) ?? ""), "the 404 counted", 15_000);

describe("browser pane", () => {
  it("draws a local page, takes clicks and typing, lists its problems, answers an alert and saves a shot", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!existsSync("/usr/bin/chromium")) return t.skip("no Chromium");
    const site = await startSite();
    const port = site.address().port;
    const dataDir = tempDir("zuvo-e2e-browser-");
    try {
      await suite.withProgram({ dataDir }, shotOnFailure("browser-pane-failed.png", steps));
    } finally {
      site.close();
    }

    async function steps(page, bridge) {
        // A port alone is enough: it means this machine.
        const canvas = await openPane(page, String(port));
        await canvas.waitFor();
        await until(() => drawsGreen(canvas), "the page drawn in the canvas", 30_000);

        // A click on the canvas reaches the button; typing reaches the field. Both log, so the
        // problems list shows they arrived.
        const problems = page.getByTestId("browser-problems");
        await until(async () => /1 failed request/.test((await problems.getAttribute("aria-label")) ?? ""), "the 404 counted", 15_000);
        // The first click may come before the page takes input: it is repeated until one lands.
        await until(async () => {
          await canvas.click({ position: { x: 40, y: 30 } });
          await page.waitForTimeout(500);
          return /\d+ errors?, 1 failed request/.test((await problems.getAttribute("aria-label")) ?? "");
        }, "the click in the page", 15_000);
        await canvas.click({ position: { x: 20, y: 110 } });
        await page.keyboard.type("hello");
        await until(async () => /\d+ errors?, 1 warning/.test((await problems.getAttribute("aria-label")) ?? ""), "the typing in the page", 10_000);

        await problems.click();
        const list = page.getByTestId("browser-problem-list");
        await list.waitFor();
        const text = await list.innerText();
        assert.match(text, /clicked once/);
        assert.match(text, /typed:hello/);
        assert.ok(text.includes(`GET http://localhost:${port}/missing → 404 Not Found`), text);
        mkdirSync(SHOTS, { recursive: true });
        for (const [w, h] of [[1600, 1000], [1024, 700]]) {
          await page.setViewportSize({ width: w, height: h });
          await page.waitForTimeout(400);
          await page.screenshot({ path: join(SHOTS, `browser-pane-${w}x${h}.png`) });
        }
        await problems.click();

        // A screenshot saved for agents lands in the data folder's previews.
        await page.getByTitle("Save a screenshot of the page for agents to read").click();
        // The toast comes once the picture is written; the file is seen from its creation on.
        const previews = join(dataDir, "previews");
        await page.locator(".zv-toast-success", { hasText: "Screenshot saved: " }).waitFor({ timeout: 15_000 });
        const saved = readdir(previews).find((n) => n.startsWith("preview-") && n.endsWith(".png"));
        assert.equal(readFileSync(join(previews, saved)).subarray(1, 4).toString(), "PNG");
        assert.equal(readFileSync(join(previews, ".gitignore"), "utf8").split("\n")[1], "*");

        // Bad pictures are refused in the command's own words; an unknown pane inspects as absent.
        for (const [data, message] of [
          ["not base64!", "invalid input: the screenshot is not base64"],
          [Buffer.from("GIF89a").toString("base64"), "invalid input: not a PNG screenshot"],
        ]) {
          const refused = await callCommand(bridge, "preview_save_shot", { data });
          assert.equal(refused.ok, false);
          assert.equal(refused.body?.message, message, JSON.stringify(refused.body));
        }
        const absent = await callCommand(bridge, "browser_inspect", { pane: "no-such-pane" });
        assert.deepEqual(absent.body, { exists: false, drawn: false, page_visible: false, x: 0, y: 0, width: 0, height: 0, zoom: 0, focused: false, url: "" });

        // An alert is shown in the pane and answered there.
        const field = page.getByRole("textbox", { name: "Address" });
        await field.fill(`http://127.0.0.1:${port}/alert`);
        await field.press("Enter");
        const dialog = page.getByRole("dialog", { name: "Page dialog" });
        await dialog.waitFor({ timeout: 15_000 });
        assert.match(await dialog.innerText(), /hello from the page/);
        await dialog.getByRole("button", { name: "OK" }).click();
        await until(async () => /1 error/.test((await problems.getAttribute("aria-label")) ?? ""), "the alert answered", 10_000);

        // Back goes to the first page.
        await page.getByTitle("Back").click();
        await until(() => drawsGreen(canvas), "the first page again", 15_000);

        // A resize clears the canvas; the last frame is drawn again at once. No new frame can be
        // drawn from here on (their decoding never ends), so the page seen is the kept one.
        await page.evaluate(() => {
          window.createImageBitmap = () => new Promise(() => {});
        });
        const before = await canvas.evaluate((el) => `${el.width}x${el.height}`);
        await page.setViewportSize({ width: 1300, height: 820 });
        await until(async () => (await canvas.evaluate((el) => `${el.width}x${el.height}`)) !== before, "the canvas resized", 10_000);
        assert.ok(await drawsGreen(canvas), "the canvas is blank after the resize");
    }
  });
});

// A stand-in for the desktop's web browser: GIO's default handler for http and https addresses is a
// script that writes down the address it was given.
function fakeSystemBrowser() {
  const root = tempDir("zuvo-e2e-browser-xdg-");
  const opener = join(root, "open-page");
  const opened = join(root, "opened.txt");
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(opener, 0o755);
  mkdirSync(join(root, "data", "applications"), { recursive: true });
  writeFileSync(join(root, "data", "applications", "zuvo-e2e-page.desktop"),
    `[Desktop Entry]\nType=Application\nName=Page opener\nExec=${opener} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
  mkdirSync(join(root, "config"), { recursive: true });
  writeFileSync(join(root, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=zuvo-e2e-page.desktop\nx-scheme-handler/https=zuvo-e2e-page.desktop\n");
  return {
    opener,
    env: { XDG_DATA_HOME: join(root, "data"), XDG_CONFIG_HOME: join(root, "config") },
    opened: () => (existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean) : []),
  };
}

// What of the toolbar shows, and whether anything in it lies beyond its right edge.
const toolbarLayout = (pane) =>
  pane.evaluate((el) => {
    const bar = el.querySelector(".zv-browser-bar");
    const shows = (selector) => {
      const node = bar.querySelector(selector);
      return Boolean(node) && node.getClientRects().length > 0;
    };
    const edge = bar.getBoundingClientRect().right;
    const cut = [...bar.children].filter((c) => c.getClientRects().length > 0 && c.getBoundingClientRect().right > edge + 0.5)
      .map((c) => c.getAttribute("aria-label") ?? c.getAttribute("title") ?? c.className);
    return {
      width: Math.round(bar.getBoundingClientRect().width),
      history: shows("[title=Back]") && shows("[title=Forward]"),
      sizes: shows("select[aria-label=Size]"),
      outside: shows("[aria-label='Open in system browser']"),
      cut,
    };
  });

describe("browser pane keys", () => {
  it("types into the page and hands the workbench's chords back from it", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!existsSync("/usr/bin/chromium")) return t.skip("no Chromium");
    const site = await startSite();
    const port = site.address().port;
    try {
      await suite.withProgram({ dataDir: tempDir("zuvo-e2e-browser-keys-") }, shotOnFailure("browser-keys-failed.png", steps));
    } finally {
      site.close();
    }

    async function steps(page) {
      const canvas = await openDrawn(page, port);
      const problems = page.getByTestId("browser-problems");
      await failedRequestCounted(page);
      const inPage = () => page.evaluate(() => document.activeElement?.hasAttribute("data-browser-page") === true);
      // Typing reaches the page's field: the page warns once the field holds "hello".
      await until(async () => {
        await canvas.click({ position: { x: 20, y: 110 } });
        await page.keyboard.press("Control+A");
        await page.keyboard.type("hello");
        await page.waitForTimeout(400);
        return /1 warning/.test((await problems.getAttribute("aria-label")) ?? "");
      }, "the typing in the page", 20_000);
      assert.ok(await inPage(), "the keyboard is in the page");

      // The palette's chord, pressed with the keyboard in the page, opens the palette.
      await page.keyboard.press("Control+Shift+P");
      const input = page.getByRole("textbox", { name: "Palette input" });
      await input.waitFor({ timeout: 10_000 });
      await page.keyboard.press("Escape");
      await input.waitFor({ state: "detached", timeout: 10_000 });

      // Close Pane from inside the page closes the Browser pane.
      await canvas.click({ position: { x: 300, y: 300 } });
      assert.ok(await inPage(), "the keyboard is back in the page");
      await page.keyboard.press("Control+Shift+W");
      await canvas.waitFor({ state: "detached", timeout: 10_000 });
    }
  });
});

describe("browser pane toolbar", () => {
  it("gives way step by step in a narrow pane and opens the shown page in the system browser", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!existsSync("/usr/bin/chromium")) return t.skip("no Chromium");
    const site = await startSite();
    const port = site.address().port;
    const system = fakeSystemBrowser();
    try {
      await suite.withProgram({ dataDir: tempDir("zuvo-e2e-browser-bar-"), env: system.env }, shotOnFailure("browser-toolbar-failed.png", steps));
    } finally {
      site.close();
    }

    async function steps(page) {
      await openDrawn(page, port);
      const pane = page.locator(".zv-browser");

      // The widths at which each group goes, and on each side of them; nothing is ever cut off.
      for (const [width, history, outside, sizes] of [
        [900, true, true, true],
        [561, true, true, true],
        [560, true, true, false],
        [421, true, true, false],
        [420, true, false, false],
        [361, true, false, false],
        [360, false, false, false],
        [300, false, false, false],
      ]) {
        await pane.evaluate((el, w) => { el.style.width = `${w}px`; el.style.flex = "none"; }, width);
        const seen = await toolbarLayout(pane);
        assert.deepEqual(seen, { width, history, outside, sizes, cut: [] }, `at ${width} px`);
      }
      await pane.evaluate((el) => { el.style.width = ""; el.style.flex = ""; });

      // The window sizes the pane really gets: every button it keeps is within reach.
      mkdirSync(SHOTS, { recursive: true });
      for (const [w, h] of [[1600, 1000], [1024, 700]]) {
        await page.setViewportSize({ width: w, height: h });
        await until(async () => (await toolbarLayout(pane)).cut.length === 0, `nothing cut off at ${w}x${h}`, 5_000);
        await page.screenshot({ path: join(SHOTS, `browser-toolbar-${w}x${h}.png`) });
      }
      await page.setViewportSize({ width: 1600, height: 1000 });

      // The button hands the shown address to the desktop's browser.
      const outside = page.getByRole("button", { name: "Open in system browser" });
      await until(() => outside.isVisible(), "the external-browser button");
      await outside.click();
      const address = `http://localhost:${port}/`;
      await until(() => system.opened().includes(address), "the address at the system browser", 15_000);

      // An opener that cannot start is an error toast, not a silent nothing.
      rmSync(system.opener);
      await outside.click();
      const toast = page.locator(".zv-toast-error", { hasText: "The page did not open in your browser" });
      await toast.waitFor({ timeout: 15_000 });
      assert.deepEqual(system.opened(), [address]);
    }
  });
});

/** A pane on the fixture site with its failed request counted: its "Send errors to agent" button, enabled. */
async function readyToSend(page, port) {
  await openDrawn(page, port);
  await failedRequestCounted(page);
  const sendErrors = page.getByRole("button", { name: "Send errors to agent" });
  await until(() => sendErrors.isEnabled(), "the send button enabled");
  return sendErrors;
}

describe("browser pane and agents", () => {
  it("sends the page's errors with its screenshot to a terminal agent, and gives up after the fourth crash", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!existsSync("/usr/bin/chromium")) return t.skip("no Chromium");
    const site = await startSite();
    const port = site.address().port;
    const dataDir = tempDir("zuvo-e2e-browser-agent-");
    const bin = tempDir("zuvo-e2e-browser-bin-");
    symlinkSync(join(FAKES, "claude"), join(bin, "claude"));
    const home = tempDir("zuvo-e2e-browser-home-");
    const messages = join(home, "messages.log");
    const env = { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_MESSAGES: messages, ZUVO_OPEN_PATH: tempDir("zuvo-e2e-folder-") };
    const submitted = () => (existsSync(messages) ? readFileSync(messages, "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l)) : []);
    try {
      await suite.withProgram({ dataDir, env, settings: TERMINAL_AGENTS }, shotOnFailure("browser-agent-failed.png", steps));
    } finally {
      site.close();
    }

    async function steps(page, bridge) {
      const dashboard = page.locator("[data-dashboard]");
      await dashboard.locator("[data-block=Agents] [data-agent=claude]").click({ timeout: 20_000 });
      await page.locator("[data-testid=composer]").waitFor({ timeout: 20_000 });

      const sendErrors = await readyToSend(page, port);
      mkdirSync(SHOTS, { recursive: true });
      for (const [w, h] of [[1600, 1000], [1024, 700]]) {
        await page.setViewportSize({ width: w, height: h });
        await page.waitForTimeout(400);
        await page.screenshot({ path: join(SHOTS, `browser-agent-actions-${w}x${h}.png`) });
      }
      await page.setViewportSize({ width: 1400, height: 860 });
      // Each size change redraws the agent's screen: send once it shows its prompt again.
      await until(async () => (await page.locator(".zv-session-badge").first().innerText()) === "Ready", "the agent ready after the resizes", 30_000);

      // The only agent takes it at once: no menu. Its terminal gets the text through the composer,
      // with the saved screenshot's path, since a terminal cannot take a picture.
      await sendErrors.click();
      const sent = await until(() => submitted().find((m) => m.startsWith("[Browser preview]")), "the errors at the agent", 30_000);
      assert.ok(sent.includes(`GET http://localhost:${port}/missing → 404 Not Found`), sent);
      assert.match(sent, /reports 1 failed request\. /);
      const path = /saved at (\S+\.png)\./.exec(sent)?.[1];
      assert.ok(path, sent);
      assert.equal(readFileSync(path).subarray(1, 4).toString(), "PNG");
      await page.getByText("1 failed request and a screenshot sent to Claude Code.").waitFor({ timeout: 10_000 });
      await page.screenshot({ path: join(SHOTS, "browser-agent-sent.png") });

      // Each end of the pane's Chromium restarts it; the fourth shows the failure instead.
      const profile = join(dataDir, "browser", "default");
      const pane = await page.locator(".zv-browser").getAttribute("data-pane");
      let killed = null;
      for (let end = 1; end <= 4; end++) {
        // A new process first, then the pane open in it with its page: the end is the open pane's.
        const pid = await until(() => chromiumOf(profile).find((p) => p !== killed), `the Chromium process before end ${end}`, 30_000);
        await until(async () => {
          const seen = await callCommand(bridge, "browser_inspect", { pane });
          return seen.body?.exists && seen.body.url.includes(`:${port}/`);
        }, `the page open before end ${end}`, 30_000);
        process.kill(pid, "SIGKILL");
        killed = pid;
      }
      const failure = page.locator(".zv-browser-note[role=alert]");
      await failure.waitFor({ timeout: 15_000 });
      assert.equal(await failure.innerText(), "The browser keeps closing. The external-browser button opens the page in your own browser.");
      await page.screenshot({ path: join(SHOTS, "browser-keeps-closing.png") });
    }
  });
});

describe("browser pane and a chat agent", () => {
  it("sends the page's errors to an agent in the chat view, with the screenshot as an image", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!existsSync("/usr/bin/chromium")) return t.skip("no Chromium");
    const site = await startSite();
    const port = site.address().port;
    const bin = tempDir("zuvo-e2e-browser-chat-bin-");
    symlinkSync(join(FAKES, "claude"), join(bin, "claude"));
    const home = tempDir("zuvo-e2e-browser-chat-home-");
    const log = join(home, "fake-agents.log");
    const env = { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_LOG: log, ZUVO_OPEN_PATH: tempDir("zuvo-e2e-folder-") };
    // What the fake agent read on its input, one user message each.
    const received = () =>
      (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l)) : [])
        .map((e) => e.input).filter((input) => input?.type === "user");
    try {
      await suite.withProgram({ dataDir: tempDir("zuvo-e2e-browser-chat-"), env }, shotOnFailure("browser-chat-failed.png", steps));
    } finally {
      site.close();
    }

    async function steps(page) {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });
      await page.locator("[data-dashboard] [data-agent=claude]").click({ timeout: 20_000 });
      // A loaded machine can take a while to start the agent and its session.
      await page.locator(".zv-chat[data-chat-state=idle]").waitFor({ timeout: 45_000 });

      // The chat is the only agent: it takes the message at once, the picture attached to it
      // rather than saved and named, as a terminal would need.
      const sendErrors = await readyToSend(page, port);
      await sendErrors.click();
      await page.locator(".zv-toast-success", { hasText: "1 failed request and a screenshot sent to Claude Code." }).waitFor({ timeout: 15_000 });
      const message = await until(() => received().find((m) => JSON.stringify(m).includes("[Browser preview]")), "the errors at the agent", 15_000);
      const content = message.message.content;
      const text = content.find((c) => c.type === "text")?.text ?? "";
      assert.ok(text.startsWith(`[Browser preview] http://localhost:${port}/ reports 1 failed request. `), text);
      assert.ok(text.includes(`GET http://localhost:${port}/missing → 404 Not Found`), text);
      assert.ok(!text.includes("saved at"), "a chat gets the picture itself, not a path");
      const images = content.filter((c) => c.type === "image");
      assert.equal(images.length, 1, JSON.stringify(content.map((c) => c.type)));
      assert.equal(images[0].source.media_type, "image/png");
      const png = Buffer.from(images[0].source.data, "base64");
      assert.equal(png.subarray(1, 4).toString(), "PNG");
      // The size the text gives is the picture's own.
      const [, w, h] = /\((\d+)×(\d+)\)/.exec(text) ?? [];
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [Number(w), Number(h)]);
      // The chat shows the message as the user's own, with its picture.
      const sent = page.locator(".zv-chat .zv-chat-user-text", { hasText: "[Browser preview]" });
      await sent.first().waitFor({ timeout: 10_000 });
      mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: join(SHOTS, "browser-chat-sent.png") });
    }
  });
});

// The main Chromium processes (no --type) that use this user data folder. Chromium rewrites its
// command line as one text, so the arguments are looked for as words in it.
function chromiumOf(profile) {
  return readdir("/proc").filter((n) => /^\d+$/.test(n)).map(Number).filter((pid) => {
    const words = cmdline(pid);
    return words.includes(`--user-data-dir=${profile}`) && words.includes("--remote-debugging-pipe") && !words.some((w) => w.startsWith("--type="));
  });
}

function cmdline(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split(/[\0 ]/);
  } catch {
    return [];
  }
}

function readdir(folder) {
  return existsSync(folder) ? readdirSync(folder) : [];
}
