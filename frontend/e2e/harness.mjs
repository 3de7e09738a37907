// Starts the program headless with its own data folder and drives its page in Debian's Chromium.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, existsSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

export const CHROMIUM_ARGS = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function tempDir(prefix) {
  return mkdtempSync(join(tmpdir(), prefix));
}

/** Starts `$ZUVO_BINARY --headless`; resolves when bridge.json names a live bridge. */
export async function startProgram({ dataDir, env = {}, args = [] }) {
  const binary = process.env.ZUVO_BINARY;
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

export async function launchBrowser() {
  return chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS, headless: true });
}

/** A page of the workbench with the invoke key injected at document start, as the window does. */
export async function openWorkbench(browser, bridge, { width = 1400, height = 860 } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  await context.addInitScript((key) => {
    window.__ZUVO_INVOKE_KEY__ = key;
  }, bridge.key);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(bridge.url);
  return { page, context, errors };
}
