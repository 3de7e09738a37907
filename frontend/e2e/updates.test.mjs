// End-to-end: the update flow against the real program running from a temporary release layout,
// with the fake HTTPS update server offering a signed release 99.0.0.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { copyFileSync, existsSync, linkSync, mkdirSync, readFileSync, readlinkSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { programSuite, runFromPalette, screenshotPath, tempDir, until } from "./harness.mjs";

const suite = programSuite("updates");
const UPDATE_SERVER = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "update_server", "update_server.py");
const NEW_VERSION = "99.0.0";
const READY_NOTICE = `ZUVOFORGE ${NEW_VERSION} is ready.`;

/** The fake update server with its routes; resolves once it listens. */
async function startUpdateServer(routes) {
  const dir = tempDir("zuvo-e2e-updates-server-");
  const script = join(dir, "script.json");
  const log = join(dir, "log.jsonl");
  mkdirSync(join(dir, "certs"));
  writeFileSync(script, JSON.stringify({ routes }));
  const child = spawn("/usr/bin/python3", [UPDATE_SERVER, "--script", script, "--log", log, "--certs", join(dir, "certs")], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((done, fail) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const match = /PORT (\d+)/.exec(out);
      if (match) done(`https://127.0.0.1:${match[1]}`);
    });
    child.on("exit", (code) => fail(new Error(`the fake update server ended with ${code}`)));
  });
  const requests = () =>
    existsSync(log)
      ? readFileSync(log, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line))
      : [];
  return {
    url,
    ca: join(dir, "certs", "ca.pem"),
    requests,
    script: (next) => writeFileSync(script, JSON.stringify({ routes: next })),
    stop: () => child.kill("SIGKILL"),
  };
}

/**
 * The test build in <root>/releases/<its version>/bin with `current` on it, and release 99.0.0: a
 * stub that answers --version and, started, writes its pid and arguments to `marker`, padded with
 * incompressible bytes so its download shows progress; signed by a throwaway minisign key.
 */
function releaseLayout() {
  const binary = process.env.ZUVO_BINARY;
  const root = tempDir("zuvo-e2e-updates-root-");
  const running = execFileSync(binary, ["--version"], { encoding: "utf8" }).trim().replace(/^zuvoforge /, "");
  const bin = join(root, "releases", running, "bin");
  mkdirSync(bin, { recursive: true });
  // Linked or copied, never a symbolic link: the program finds its layout from its own path.
  try {
    linkSync(binary, join(bin, "zuvoforge"));
  } catch {
    copyFileSync(binary, join(bin, "zuvoforge"));
    execFileSync("chmod", ["755", join(bin, "zuvoforge")]);
  }
  symlinkSync(join("releases", running), join(root, "current"));

  const marker = join(root, "marker");
  const stub = `#!/bin/sh\nif [ "$1" = --version ]; then echo 'zuvoforge ${NEW_VERSION}'; exit 0; fi\necho "$$ $*" > '${marker}'\nexec sleep 120\n`;
  const archive = join(root, "release.zip");
  execFileSync("/usr/bin/python3", [
    "-c",
    "import sys, zipfile\n" +
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n" +
      "  info = zipfile.ZipInfo('bin/zuvoforge'); info.external_attr = 0o100755 << 16; z.writestr(info, sys.argv[2])\n" +
      "  z.writestr(zipfile.ZipInfo('share/zuvoforge/padding.bin'), open(sys.argv[3], 'rb').read())\n",
    archive,
    stub,
    writePadding(root),
  ]);
  const keys = join(root, "keys");
  mkdirSync(keys);
  execFileSync("minisign", ["-G", "-W", "-p", join(keys, "key.pub"), "-s", join(keys, "key.sec")], { stdio: "ignore" });
  execFileSync("minisign", ["-S", "-s", join(keys, "key.sec"), "-m", archive, "-x", join(keys, "release.minisig"), "-t", `version:${NEW_VERSION}`], {
    stdio: "ignore",
  });
  return {
    root,
    running,
    launcher: join(root, "current", "bin", "zuvoforge"),
    marker,
    archive,
    keyLine: readFileSync(join(keys, "key.pub"), "utf8").split("\n")[1],
    signature: readFileSync(join(keys, "release.minisig"), "utf8"),
  };
}

function writePadding(root) {
  const path = join(root, "padding.bin");
  writeFileSync(path, randomBytes(3 << 20));
  return path;
}

/** A folder with one file to edit, and a "bash" that skips start-up files for the terminal. */
function workFolder() {
  const folder = tempDir("zuvo-e2e-updates-work-");
  writeFileSync(join(folder, "notes.txt"), "kept\n");
  const shell = join(tempDir("zuvo-e2e-updates-bin-"), "bash");
  writeFileSync(shell, "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n", { mode: 0o755 });
  return { folder, file: join(folder, "notes.txt"), shell };
}

const statusBar = (page) => page.getByRole("contentinfo", { name: "Status Bar" });
const readyToasts = (page) => page.locator(".zv-toast", { hasText: READY_NOTICE });

/** Counts every ready notice the page shows from now on, so a second one cannot slip by unseen. */
async function countReadyNotices(page) {
  await page.evaluate((text) => {
    window.__zuvoReadyNotices = 0;
    const seen = new WeakSet();
    const count = () => {
      for (const toast of document.querySelectorAll(".zv-toast")) {
        if (!seen.has(toast) && toast.textContent.includes(text)) {
          seen.add(toast);
          window.__zuvoReadyNotices += 1;
        }
      }
    };
    new MutationObserver(count).observe(document.body, { childList: true, subtree: true });
    count();
  }, READY_NOTICE);
  return () => page.evaluate(() => window.__zuvoReadyNotices);
}

async function shot(page, name, size) {
  await page.setViewportSize(size);
  await page.screenshot({ path: screenshotPath(`zuvo-updates-${name}-${size.width}x${size.height}.png`) });
}

describe("updates", () => {
  it("downloads with progress, tells once, and asks about a terminal and an unsaved file before restarting into the release", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const layout = releaseLayout();
    const server = await startUpdateServer({});
    const manifest = {
      version: NEW_VERSION,
      notes: "Faster start",
      platforms: { "linux-x86_64": { url: `${server.url}/release.zip`, signature: layout.signature } },
    };
    server.script({
      "GET /latest.json": { body: JSON.stringify(manifest) },
      "GET /release.zip": { file: layout.archive, chunk: 65536, chunk_delay: 0.05 },
    });
    const work = workFolder();
    const env = {
      ZUVO_OPEN_PATH: work.folder,
      SHELL: work.shell,
      HOME: tempDir("zuvo-e2e-updates-home-"),
      PS1: "$ ",
      ZUVO_UPDATE_URL: `${server.url}/latest.json`,
      ZUVO_UPDATE_PUBKEY: layout.keyLine,
      ZUVO_UPDATE_CA_FILE: server.ca,
      // The test starts the check; the loop's own first check would race it.
      ZUVO_UPDATE_FIRST_DELAY_MS: "3600000",
    };
    try {
      await suite.withProgram({ dataDir: tempDir("zuvo-e2e-updates-data-"), env, binary: layout.launcher }, async ({ page }, program) => {
        const banner = page.locator(".zv-trust-banner");
        await banner.waitFor({ timeout: 15_000 });
        await banner.getByRole("button", { name: "Trust this folder" }).click();
        await banner.waitFor({ state: "detached" });
        await page.locator(".zv-tree").waitFor({ timeout: 15_000 });
        const notices = await countReadyNotices(page);

        // The check from the palette: progress in the status bar, then Restart to Update.
        const progressSeen = until(async () => /Updating \d+%/.test(await statusBar(page).innerText()), "Updating n% in the status bar", 30_000);
        await runFromPalette(page, "Check for Updates…");
        await progressSeen;
        await statusBar(page).screenshot({ path: screenshotPath("zuvo-updates-status-bar-updating.png") });
        const item = page.getByRole("button", { name: `Restart to update to ${NEW_VERSION}` });
        await item.waitFor({ timeout: 30_000 });
        await readyToasts(page).first().waitFor();
        await statusBar(page).screenshot({ path: screenshotPath("zuvo-updates-status-bar.png") });
        // In a narrow window the item still shows whole, inside the status bar.
        await page.setViewportSize({ width: 900, height: 600 });
        const box = await item.boundingBox();
        assert.ok(box && box.x >= 0 && box.x + box.width <= 900, `the item lies within a 900 px window: ${JSON.stringify(box)}`);
        assert.equal(await page.locator(".zv-status-load").isVisible(), false, "the machine load gives way in a narrow window");
        await statusBar(page).screenshot({ path: screenshotPath("zuvo-updates-status-bar-900.png") });
        await page.setViewportSize({ width: 1400, height: 860 });
        assert.equal(server.requests().filter((r) => r.path === "/release.zip").length, 1);

        // A second check finds the release ready: no request, no second notice.
        await runFromPalette(page, "Check for Updates…");
        await until(async () => (await statusBar(page).innerText()).includes("Restart to Update"), "the item after the second check");
        await new Promise((r) => setTimeout(r, 1000));
        assert.equal(await notices(), 1, "the ready notice shows once per version");
        assert.equal(server.requests().length, 2, "a ready release is not fetched again");

        // A running terminal and an unsaved file.
        await page.keyboard.press("Control+Shift+Backquote");
        const terminal = page.locator(".zv-session-pane").first();
        await until(async () => (await terminal.getAttribute("data-phase")) === "live", "the terminal to run", 15_000);
        await page.locator(`.zv-tree-entry[data-path="${work.file}"]`).dblclick();
        const editor = page.locator(`.zv-editor-pane[data-path="${work.file}"]`);
        await editor.locator(".view-lines").getByText("kept").waitFor();
        await editor.locator(".view-lines").click();
        await page.keyboard.press("Control+Home");
        await page.keyboard.type("draft ");

        const dialog = page.locator(".zv-dialog");
        // Later keeps everything as it is.
        await item.click();
        await dialog.waitFor();
        assert.match(await dialog.innerText(), new RegExp(`Update to ZUVOFORGE ${NEW_VERSION.replace(/\./g, "\\.")}\\?`));
        assert.match(await dialog.innerText(), /1 terminal running now will stop when ZUVOFORGE restarts/);
        await shot(page, "running-dialog", { width: 1400, height: 860 });
        await shot(page, "running-dialog", { width: 900, height: 600 });
        await dialog.getByRole("button", { name: "Later" }).click();
        await dialog.waitFor({ state: "detached" });

        // Going on asks about the unsaved file; Cancel stops there.
        await item.click();
        await dialog.getByRole("button", { name: "Restart and Update" }).click();
        await until(async () => (await dialog.innerText()).includes("1 file has unsaved changes."), "the unsaved-files question");
        await shot(page, "unsaved-dialog", { width: 900, height: 600 });
        await shot(page, "unsaved-dialog", { width: 1400, height: 860 });
        await dialog.getByRole("button", { name: "Cancel" }).click();
        await dialog.waitFor({ state: "detached" });
        assert.equal(readlinkSync(join(layout.root, "current")), join("releases", layout.running));
        assert.equal(existsSync(layout.marker), false);

        // Don't Save: the same process becomes the new release with its arguments.
        await item.click();
        await dialog.getByRole("button", { name: "Restart and Update" }).click();
        await dialog.getByRole("button", { name: "Don't Save" }).click();
        await until(() => existsSync(layout.marker) && readFileSync(layout.marker, "utf8"), "the new release to start", 60_000);
        assert.equal(readFileSync(layout.marker, "utf8"), `${program.child.pid} --headless\n`);
        assert.equal(readlinkSync(join(layout.root, "current")), join("releases", NEW_VERSION));
        assert.equal(readFileSync(work.file, "utf8"), "kept\n");
      });
    } finally {
      server.stop();
      // The layout may hold a copy of the program.
      rmSync(layout.root, { recursive: true, force: true });
    }
  });

  it("leaves Check for Updates out of the palette and the Manage menu of a copy built from source", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-updates-build-") }, async ({ page }) => {
      await page.keyboard.press("Control+Shift+P");
      const input = page.getByRole("textbox", { name: "Palette input" });
      await input.waitFor();
      // A command that is listed shows the palette has filtered before the absent one is judged.
      await input.type("Color Theme");
      await page.getByRole("option").filter({ hasText: "Color Theme" }).first().waitFor();
      await input.fill(">Check for Updates");
      await until(async () => (await page.getByRole("option").filter({ hasText: "Color Theme" }).count()) === 0, "the palette to filter");
      assert.equal(await page.getByRole("option").filter({ hasText: "Check for Updates" }).count(), 0);
      await page.keyboard.press("Escape");

      await page.getByRole("button", { name: "Manage" }).click();
      await page.getByRole("menuitem", { name: "Themes", exact: true }).waitFor();
      const entries = await page.getByRole("menuitem").allInnerTexts();
      assert.equal(entries.some((text) => /Update/.test(text)), false, entries.join(" | "));
      assert.match(entries.at(-1), /Themes/);
    });
  });
});
