// End-to-end: an agent launched in a terminal drives a Browser pane through the browser tools, and
// the user watches it in the pane's strip, takes the pane back and gives it back.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { existsSync, mkdirSync, readFileSync, symlinkSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, tempDir, TERMINAL_AGENTS, until } from "./harness.mjs";

const suite = programSuite("agent browser");
const ROOT = resolve(import.meta.dirname, "..", "..");
const FAKES = join(ROOT, "tests", "fixtures", "agents", "bin");
const SDK = join(ROOT, "tests", "fixtures", "mcp", "node_modules", "@modelcontextprotocol", "sdk", "dist", "esm", "client");
const SHOTS = join(import.meta.dirname, "..", "test-results");
const TAKEN_BACK = "The user took your Browser pane back and stopped your use of the browser. Do not use the browser tools again unless the user asks you to.";

// A page whose button turns the page green, so a click shows in the pane's frames.
const PAGE = `<!doctype html><title>Shop</title>
<style>body{margin:0;font:16px sans-serif;background:#fff}button{margin:20px;font-size:20px}</style>
<h1>Shop</h1><button onclick="document.body.style.background='#2a6';document.title='Bought'">Buy</button>`;

function startSite() {
  const server = createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(PAGE);
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(server)));
}

function fakeAgentEnv(folder) {
  const bin = tempDir("zuvo-e2e-agent-browser-bin-");
  symlinkSync(join(FAKES, "claude"), join(bin, "claude"));
  const home = tempDir("zuvo-e2e-agent-browser-home-");
  return { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_LOG: join(home, "fake-agents.log"), ZUVO_OPEN_PATH: folder };
}

/** The browser tools a launch got: the configuration file it was pointed at and the token in its environment. */
function launchTools(logFile) {
  if (!existsSync(logFile)) return null;
  for (const line of readFileSync(logFile, "utf8").split("\n").filter(Boolean)) {
    const start = JSON.parse(line);
    if (start.agent !== "claude" || !Array.isArray(start.argv)) continue;
    const config = start.argv.find((a) => a.startsWith("--mcp-config="));
    if (config && start.env?.ZUVO_BROWSER_TOKEN) return { file: config.slice("--mcp-config=".length), token: start.env.ZUVO_BROWSER_TOKEN };
  }
  return null;
}

const textOf = (result) => (result.content ?? []).map((c) => c.text ?? "").join("\n");

// Every state text the strip shows, in order, recorded in the page so that none is missed.
function recordStrip(page) {
  return page.evaluate(() => {
    const seen = (window.__stripTexts = []);
    const note = () => {
      const text = document.querySelector(".zv-agent-strip-doing")?.textContent;
      if (text && seen[seen.length - 1] !== text) seen.push(text);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}
const stripTexts = (page) => page.evaluate(() => window.__stripTexts);

// Whether the pane's canvas shows the page gone green after the click.
const drawsGreen = (canvas) =>
  canvas.evaluate((el) => {
    const data = el.getContext("2d").getImageData(0, 0, Math.min(el.width, 200), Math.min(el.height, 200)).data;
    for (let i = 0; i < data.length; i += 4) if (data[i + 1] > 120 && data[i] < 100 && data[i + 2] < 140) return true;
    return false;
  });

describe("agent browser", () => {
  it("opens an agents pane beside the agent's terminal, shows each action, stops and resumes the agent, and survives a reload", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    if (!existsSync("/usr/bin/chromium")) return t.skip("no Chromium");
    const site = await startSite();
    const address = `http://127.0.0.1:${site.address().port}/`;
    const folder = tempDir("zuvo-e2e-agent-browser-folder-");
    const env = fakeAgentEnv(folder);
    const { Client } = await import(join(SDK, "index.js"));
    const { StreamableHTTPClientTransport } = await import(join(SDK, "streamableHttp.js"));
    let client = null;
    try {
      await suite.withProgram({ dataDir: tempDir("zuvo-e2e-agent-browser-"), env, settings: TERMINAL_AGENTS }, async ({ page }, program) => {
        try {
          await steps(page, program.bridge);
        } catch (error) {
          mkdirSync(SHOTS, { recursive: true });
          await page.screenshot({ path: join(SHOTS, "agent-browser-failed.png") });
          throw error;
        }
      });
    } finally {
      await client?.close().catch(() => undefined);
      site.close();
    }

    async function steps(page, bridge) {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });
      await page.locator("[data-dashboard] [data-agent=claude]").click({ timeout: 20_000 });
      await page.locator(".zv-session-pane").first().waitFor({ timeout: 20_000 });

      // The fake claude was started with the tools' file and its token; it calls the endpoint as a real one would.
      const tools = await until(() => launchTools(env.FAKE_AGENT_LOG), "a claude launch with browser tools", 20_000);
      const config = JSON.parse(readFileSync(tools.file, "utf8"));
      const server = config.mcpServers.zuvoforge;
      assert.equal(server.headers.Authorization, "Bearer ${ZUVO_BROWSER_TOKEN}");
      assert.ok(!readFileSync(tools.file, "utf8").includes(tools.token), "the token stays out of the file");
      client = new Client({ name: "fake-claude", version: "1.0.0" });
      await client.connect(new StreamableHTTPClientTransport(new URL(server.url), { requestInit: { headers: { Authorization: `Bearer ${tools.token}` } } }));

      await recordStrip(page);
      const activeBefore = await page.evaluate(() => window.__zuvoDock.activePanel?.id);
      const opened = await client.callTool({ name: "browser_navigate", arguments: { url: address } });
      assert.equal(opened.isError, false, textOf(opened));

      // A Browser pane in the agents profile, right of the agent's terminal, and the user's pane still active.
      const strip = page.getByTestId("agent-browser-strip");
      await strip.waitFor({ timeout: 10_000 });
      const panes = await page.evaluate(() =>
        window.__zuvoDock.panels.map((p) => ({ id: p.id, type: p.view.contentComponent, params: p.params, box: p.group.element.getBoundingClientRect().toJSON() })));
      const browser = panes.find((p) => p.type === "browser");
      const terminal = panes.find((p) => p.type === "session");
      assert.deepEqual(browser.params.agent, { session: terminal.params.sessionId, name: browser.params.agent.name });
      assert.equal(browser.params.profile, "agents");
      assert.ok(browser.box.left >= terminal.box.right - 2 && browser.box.top < terminal.box.bottom && browser.box.bottom > terminal.box.top, JSON.stringify([terminal.box, browser.box]));
      assert.equal(await page.evaluate(() => window.__zuvoDock.activePanel?.id), activeBefore);
      assert.match(await strip.locator(".zv-agent-strip-name").innerText(), /\S/);
      const canvas = page.locator("canvas[data-browser-page]");
      await canvas.waitFor();

      // Each action shows in the strip; the click shows in the pane's frames.
      const snapshot = textOf(await client.callTool({ name: "browser_snapshot", arguments: {} }));
      const ref = /Buy.*?\b(e\d+)\b|\b(e\d+)\b.*?Buy/.exec(snapshot.split("\n").find((l) => l.includes("Buy")) ?? "");
      assert.ok(ref, snapshot);
      const clicked = await client.callTool({ name: "browser_click", arguments: { element: "Buy button", ref: ref[1] ?? ref[2] } });
      assert.equal(clicked.isError, false, textOf(clicked));
      await until(() => drawsGreen(canvas), "the click in the pane's frames", 15_000);
      const texts = await until(async () => {
        const now = await stripTexts(page);
        return now.some((s) => /Buy/.test(s)) && now;
      }, "the click in the strip");
      assert.ok(texts[0].startsWith("Opening "), JSON.stringify(texts));
      assert.ok(texts.findIndex((s) => s.startsWith("Opening ")) < texts.findIndex((s) => /Buy/.test(s)), JSON.stringify(texts));
      mkdirSync(SHOTS, { recursive: true });
      for (const [w, h] of [[1600, 1000], [1024, 700]]) {
        await page.setViewportSize({ width: w, height: h });
        await page.waitForTimeout(400);
        await page.screenshot({ path: join(SHOTS, `agent-browser-${w}x${h}.png`) });
      }

      // Stop agent: the next call is refused; Let it use the page: calls run again.
      await strip.getByRole("button", { name: "Stop agent" }).click();
      await strip.getByRole("button", { name: "Let it use the page" }).waitFor();
      assert.equal(await strip.locator(".zv-agent-strip-doing").innerText(), "Stopped: it can no longer use this page");
      const refused = await client.callTool({ name: "browser_snapshot", arguments: {} });
      assert.deepEqual([refused.isError, textOf(refused)], [true, TAKEN_BACK]);
      await strip.getByRole("button", { name: "Let it use the page" }).click();
      await strip.getByRole("button", { name: "Stop agent" }).waitFor();
      const again = await client.callTool({ name: "browser_snapshot", arguments: {} });
      assert.equal(again.isError, false, textOf(again));

      // The agent's session ends and the front end reloads: the pane comes back, opened before the restart.
      const [session] = (await callCommand(bridge, "terminal_list")).body;
      await callCommand(bridge, "terminal_kill", { id: session.id });
      await until(async () => !(await callCommand(bridge, "agent_browser_panes")).body.some((p) => p.pane === browser.id), "the ended agent's pane to leave the list");
      await until(async () => {
        const saved = await callCommand(bridge, "workspace_session_load");
        return typeof saved.body === "string" && saved.body.includes(browser.id);
      }, "the layout to be saved with the agent's pane");
      await page.reload();
      await page.getByTestId("agent-browser-strip").waitFor({ timeout: 20_000 });
      await until(
        async () => (await page.locator(".zv-agent-strip-doing").innerText()) === "Opened this page before ZUVOFORGE restarted",
        "the strip after the reload",
      );
      assert.equal(await page.getByTestId("agent-browser-strip").getByRole("button").count(), 0);
      await page.screenshot({ path: join(SHOTS, "agent-browser-after-reload.png") });
    }
  });
});
