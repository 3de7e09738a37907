// Starts the program headless with its own data folder and drives its page in Debian's Chromium.
import { spawn } from "node:child_process";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, existsSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, extname, join, normalize } from "node:path";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

export const CHROMIUM_ARGS = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Folders made for a test file are removed when its process exits with every test passed; a file
// with a failure keeps them to look into, and so does ZUVO_E2E_KEEP=1.
const madeFolders = [];
process.on("exit", (code) => {
  if (code !== 0 || process.env.ZUVO_E2E_KEEP) return;
  for (const dir of madeFolders) {
    try {
      rmSync(dir, { recursive: true, force: true });
    } catch {
      // A folder a program still writes into is left; the next start's temporary folder is a new one.
    }
  }
});

export function tempDir(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  madeFolders.push(dir);
  return dir;
}

let shotDir = null;

/**
 * Where a screenshot named `name` goes: the run's folder from ZUVO_E2E_SHOTS (scripts/test makes one
 * per run), else a folder of this test file's own, so parallel files never write over each other.
 */
export function screenshotPath(name) {
  shotDir ??= process.env.ZUVO_E2E_SHOTS || mkdtempSync(join(tmpdir(), "zuvo-e2e-shots-"));
  mkdirSync(shotDir, { recursive: true });
  return join(shotDir, name);
}

/** Starts `$ZUVO_BINARY --headless` (or `binary`, a path to the same program); resolves when bridge.json names a live bridge. */
export async function startProgram({ dataDir, env = {}, args = [], binary = process.env.ZUVO_BINARY }) {
  if (!binary || !existsSync(binary)) return { skip: "ZUVO_BINARY is not set to a built program" };
  const bridgeFile = join(dataDir, "bridge.json");
  rmSync(bridgeFile, { force: true });
  const child = spawn(binary, ["--headless", ...args], {
    env: { ...process.env, ZUVO_DATA_DIR: dataDir, ...env },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const started = Date.now();
  while (Date.now() - started < 30_000) {
    if (child.exitCode !== null) throw new Error(`the program exited with ${child.exitCode}: ${stderr}`);
    if (existsSync(bridgeFile)) {
      try {
        const bridge = JSON.parse(readFileSync(bridgeFile, "utf8"));
        return { child, bridge, readyAt: Date.now(), stop: () => stopProgram(child) };
      } catch {
        // written but not complete yet
      }
    }
    await sleep(50);
  }
  child.kill("SIGKILL");
  throw new Error(`bridge.json did not appear within 30 s: ${stderr}`);
}

export async function stopProgram(child) {
  if (child.exitCode !== null) return;
  child.kill("SIGTERM");
  for (let i = 0; i < 100 && child.exitCode === null; i++) await sleep(50);
  if (child.exitCode === null) child.kill("SIGKILL");
}

/** Whether the program serves the workbench page (the asset table is built in). */
export async function servesWorkbench(bridge) {
  try {
    const res = await fetch(`${bridge.url}/`);
    return res.ok && (await res.text()).includes('id="root"');
  } catch {
    return false;
  }
}

/** `pageFromFiles`: pages will be served by `openWorkbench`'s `pageDir`, which the browser takes for a public site calling a local one. */
export async function launchBrowser({ pageFromFiles = false } = {}) {
  const args = pageFromFiles ? [...CHROMIUM_ARGS, "--disable-features=LocalNetworkAccessChecks"] : CHROMIUM_ARGS;
  return chromium.launch({ executablePath: "/usr/bin/chromium", args, headless: true });
}

const PAGE_TYPES = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css", ".json": "application/json", ".svg": "image/svg+xml", ".wasm": "application/wasm", ".woff2": "font/woff2", ".ttf": "font/ttf", ".png": "image/png" };

/** Answers the page's own files from `dir` (a front-end build) instead of the program's embedded copy. */
async function servePageFrom(context, origin, dir) {
  await context.route(
    (url) => url.origin === origin,
    (route) => {
      const path = new URL(route.request().url()).pathname;
      const file = join(dir, normalize(path === "/" ? "/index.html" : path));
      if (!file.startsWith(dir) || !existsSync(file) || path.startsWith("/ipc")) return route.continue();
      return route.fulfill({ body: readFileSync(file), contentType: PAGE_TYPES[extname(file)] ?? "application/octet-stream" });
    },
  );
}

/**
 * Answers the page's own files from `dir` through the page's DevTools session, by URL pattern, for
 * timing: a route of the context sees every request and would hold each command the page sends for
 * a trip through this process. Resolves once the patterns are in place; call before `page.goto`.
 */
export async function servePageFiles(cdp, origin, dir) {
  const top = readdirSync(dir).map((name) => (statSync(join(dir, name)).isDirectory() ? `${origin}/${name}/*` : `${origin}/${name}`));
  cdp.on("Fetch.requestPaused", ({ requestId, request }) => {
    const path = new URL(request.url).pathname;
    const file = join(dir, normalize(path === "/" ? "/index.html" : path));
    if (!file.startsWith(dir) || !existsSync(file)) return cdp.send("Fetch.continueRequest", { requestId }).catch(() => undefined);
    const headers = [{ name: "Content-Type", value: PAGE_TYPES[extname(file)] ?? "application/octet-stream" }];
    return cdp.send("Fetch.fulfillRequest", { requestId, responseCode: 200, responseHeaders: headers, body: readFileSync(file).toString("base64") }).catch(() => undefined);
  });
  await cdp.send("Fetch.enable", { patterns: [`${origin}/`, ...top].map((urlPattern) => ({ urlPattern, requestStage: "Request" })) });
}

/**
 * A page of the workbench with the invoke key injected at document start, as the window does.
 * `pageDir` serves the page from a front-end build folder, to compare builds against one program.
 */
export async function openWorkbench(browser, bridge, { width = 1400, height = 860, pageDir = null } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  await context.addInitScript((key) => {
    window.__ZUVO_INVOKE_KEY__ = key;
  }, bridge.key);
  if (pageDir) await servePageFrom(context, new URL(bridge.url).origin, pageDir);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(bridge.url);
  return { page, context, errors };
}

/** Why the end-to-end tests cannot run against this build, or null when they can. */
export async function probeProgram() {
  try {
    const probe = await startProgram({ dataDir: tempDir("zuvo-e2e-probe-") });
    if (probe.skip) return probe.skip;
    const serves = await servesWorkbench(probe.bridge);
    await probe.stop();
    return serves ? null : "the program does not serve the workbench page";
  } catch (error) {
    return `the program did not start its bridge (${error.message.split(":")[0]})`;
  }
}

/** Keeps what the page showed when a test failed, named after the test file; says where in the error. */
async function keepFailureShot(page, error) {
  const path = screenshotPath(`failed-${basename(process.argv[1] ?? "e2e", ".test.mjs")}-${Date.now()}.png`);
  try {
    await page.screenshot({ path, timeout: 10_000 });
    if (error instanceof Error) error.message += `\n(the page at the failure: ${path})`;
  } catch {
    // a page that has gone leaves nothing to keep
  }
}

/**
 * Starts the program, stores `options.settings` as user settings before the page loads, opens its
 * workbench page, runs `body`, and checks the page threw nothing.
 */
export async function withProgram(browser, options, body) {
  const program = await startProgram(options);
  try {
    for (const [key, value] of Object.entries(options.settings ?? {})) {
      const stored = await callCommand(program.bridge, "settings_set_user", { key, value });
      assert.equal(stored.status, 200, `setting ${key}: ${JSON.stringify(stored.body)}`);
    }
    const session = await openWorkbench(browser, program.bridge);
    try {
      await session.page.waitForSelector("[data-shell=ready]", { timeout: 20_000 });
      await body(session, program);
      assert.deepEqual(session.errors, [], "the page threw");
    } catch (error) {
      await keepFailureShot(session.page, error);
      throw error;
    } finally {
      await session.context.close();
    }
  } finally {
    await program.stop();
  }
}

/** User settings for tests that drive an agent's terminal session rather than its chat view. */
export const TERMINAL_AGENTS = { "agents.claudeView": "terminal", "agents.codexView": "terminal" };

/** Runs a command from the palette (Ctrl+Shift+P) once a row matching `text` is listed. */
export async function runFromPalette(page, text) {
  await page.keyboard.press("Control+Shift+P");
  const input = page.getByRole("textbox", { name: "Palette input" });
  await input.waitFor();
  assert.equal(await input.inputValue(), ">", "the palette opens in command mode");
  await input.type(text);
  await page.getByRole("option").filter({ hasText: text }).first().waitFor();
  await page.keyboard.press("Enter");
  await input.waitFor({ state: "detached" });
}

/** Launches one agent per label (as the launcher's engine list names them) from the launcher. */
export async function launchAgents(page, labels) {
  await runFromPalette(page, "Launch Agents…");
  const launcher = page.getByRole("dialog", { name: "Launch agents" });
  await launcher.waitFor();
  const button = launcher.getByRole("button", { name: /^Launch \d+ agents?$/ });
  await until(() => button.isEnabled(), "the launcher to find the agents", 20_000);
  for (let i = await launcher.locator(".zv-launch-engine").count(); i < labels.length; i++) await launcher.getByRole("button", { name: "Add agent" }).click();
  for (const [i, label] of labels.entries()) await launcher.getByRole("combobox", { name: `Agent ${i + 1}`, exact: true }).selectOption({ label });
  await launcher.getByRole("button", { name: `Launch ${labels.length} agent${labels.length === 1 ? "" : "s"}` }).click();
  await launcher.waitFor({ state: "detached" });
}

/** Polls `check` every 50 ms until it gives a truthy value, which it returns; fails after the timeout. */
export async function until(check, what, timeoutMs = 10_000) {
  const started = Date.now();
  let last;
  while (Date.now() - started < timeoutMs) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(50);
  }
  const shown = typeof last === "string" ? JSON.stringify(last.slice(-400)) : last;
  throw new Error(`timed out waiting for ${what} (last: ${shown})`);
}

/** Calls one command straight through the bridge, as the page would. */
/** Waits for `label` among the editor's completions, asking for them (Ctrl+Space) while none show. */
export async function untilCompletion(page, label, timeoutMs = 30_000) {
  await until(async () => {
    if (!(await page.locator(".suggest-widget.visible").count())) await page.keyboard.press("Control+Space");
    return (await page.locator(".suggest-widget.visible .monaco-list-row").allInnerTexts()).some((r) => r.includes(label));
  }, `${label} among the completions`, timeoutMs);
}

export async function callCommand(bridge, command, args = {}) {
  const res = await fetch(`${bridge.url}/ipc/${command}`, {
    method: "POST",
    headers: { "X-Zuvo-Key": bridge.key, Origin: bridge.url, "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  return { ok: res.ok, status: res.status, body: await res.json().catch(() => null) };
}

/** Prints a skip reason when the run ends, so a skipped suite is never mistaken for a pass. */
export function reportSkip(name, reason) {
  process.on("exit", () => {
    if (reason()) writeFileSync(1, `${name} e2e skipped: ${reason()}\n`);
  });
}

/**
 * The hooks every end-to-end file shares: probe the program once, start one browser, and print
 * why the file skipped. A program without the bridge or the embedded pages cannot run the tests;
 * they skip and say why rather than fail on what another part of the program does not have yet.
 */
export function programSuite(name) {
  const suite = { skipReason: null, browser: null };
  before(async () => {
    suite.skipReason = await probeProgram();
    if (!suite.skipReason) suite.browser = await launchBrowser();
  });
  after(async () => {
    await suite.browser?.close();
  });
  suite.withProgram = (options, body) => withProgram(suite.browser, options, body);
  reportSkip(name, () => suite.skipReason);
  return suite;
}

/** A minimal PDF of `count` pages, each with its number written on it. */
export function pdfBytes(count) {
  const objects = [];
  const kids = [];
  objects.push("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push(null);
  objects.push("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (let i = 0; i < count; i++) {
    const stream = `BT /F1 48 Tf 72 700 Td (Page ${i + 1}) Tj ET`;
    objects.push(`<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`);
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${objects.length} 0 R >>`);
    kids.push(`${objects.length} 0 R`);
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${count} >>`;
  let out = "%PDF-1.4\n";
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

/**
 * Starts one of the Python fakes of tests/fixtures (`script` names it from there) on a port of its
 * own, with a routes file the test may rewrite and its JSON-lines request log. `key` names the
 * script's member ("replies" for the transcription server).
 */
export async function startScriptedFake(script, routes, what, key = "routes") {
  const dir = tempDir("zuvo-fake-");
  const routesFile = join(dir, "script.json");
  const log = join(dir, "log.jsonl");
  writeFileSync(routesFile, JSON.stringify({ [key]: routes }));
  const program = join(import.meta.dirname, "..", "..", "tests", "fixtures", script);
  const child = spawn("/usr/bin/python3", [program, "--script", routesFile, "--log", log], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const match = /PORT (\d+)/.exec(out);
      if (match) resolve(`http://127.0.0.1:${match[1]}`);
    });
    child.on("exit", (code) => reject(new Error(`${what} ended with ${code}`)));
  });
  const requests = () =>
    (existsSync(log) ? readFileSync(log, "utf8") : "")
      .split("\n")
      .filter(Boolean)
      .map((l) => JSON.parse(l));
  return {
    url,
    requests,
    script: (next) => writeFileSync(routesFile, JSON.stringify({ [key]: next })),
    stop: () => {
      child.kill("SIGKILL");
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** The program on `folder` with the folder trusted and its tree shown, then `body`. */
export function withTrustedFolder(suite, folder, body) {
  return suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: folder } }, async (session, program) => {
    const banner = session.page.locator(".zv-trust-banner");
    await banner.waitFor({ timeout: 10_000 });
    await banner.getByRole("button", { name: "Trust this folder" }).click();
    await banner.waitFor({ state: "detached" });
    await session.page.locator(".zv-tree").waitFor();
    await body(session, program);
  });
}

/**
 * A click that overtakes keys, as a busy window delivers them: presses `locator` now, then types
 * `text` with time stamps 50 ms before the press, so the page takes keys typed ahead of the click
 * only after it. With `composing`, that text is left in composition before the press instead.
 */
export async function clickOvertakingKeys(page, locator, text, { composing = false } = {}) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const box = await locator.boundingBox();
    assert.ok(box, "the control to press is shown");
    if (composing) await cdp.send("Input.imeSetComposition", { text, selectionStart: text.length, selectionEnd: text.length });
    const at = Date.now() / 1000;
    const mouse = { x: box.x + box.width / 2, y: box.y + box.height / 2, button: "left", clickCount: 1, timestamp: at };
    await cdp.send("Input.dispatchMouseEvent", { type: "mouseMoved", ...mouse, button: "none" });
    await cdp.send("Input.dispatchMouseEvent", { type: "mousePressed", ...mouse });
    await cdp.send("Input.dispatchMouseEvent", { type: "mouseReleased", ...mouse });
    if (composing) return;
    for (const char of text) {
      const timestamp = at - 0.05;
      const key = char === "\n" ? { key: "Enter", code: "Enter", text: "\r", windowsVirtualKeyCode: 13 } : { key: char, text: char, unmodifiedText: char };
      await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", ...key, timestamp });
      await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: key.key, timestamp });
    }
  } finally {
    await cdp.detach();
  }
}
