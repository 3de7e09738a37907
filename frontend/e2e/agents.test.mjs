// End-to-end: the launcher, Agent Activity and the dashboard with fake agent programs on the PATH.
import assert from "node:assert/strict";
import { mkdirSync, symlinkSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, screenshotPath, tempDir, TERMINAL_AGENTS } from "./harness.mjs";

const suite = programSuite("agents");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A PATH on which only the named fake agents (and the system's own programs) are found. */
function fakeAgentEnv(ids, extra = {}) {
  const bin = tempDir("zuvo-e2e-agents-bin-");
  for (const id of ids) symlinkSync(join(FAKES, id), join(bin, id));
  const home = tempDir("zuvo-e2e-home-");
  return { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_LOG: join(home, "fake-agents.log"), ...extra };
}

/** Agent detection answers; a failing command fails the test. */
async function assertDetects(bridge) {
  const answer = await callCommand(bridge, "agents_detect", { refresh: false });
  assert.equal(answer.status, 200, `agents_detect failed: ${JSON.stringify(answer.body)}`);
}

async function until(check, what, timeoutMs = 15_000) {
  const started = Date.now();
  let last;
  while (Date.now() - started < timeoutMs) {
    last = await check().catch((error) => error);
    if (last && !(last instanceof Error)) return last;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

describe("agents", () => {
  it("lists the detected agents on the dashboard and launches one from it", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: fakeAgentEnv(["claude", "codex", "gemini"]) }, async ({ page }, program) => {
      await assertDetects(program.bridge);
      const dashboard = page.locator("[data-dashboard]");
      await dashboard.locator("[data-block=Agents] [data-agent=claude]").waitFor({ timeout: 20_000 });
      const links = await dashboard.locator("[data-block=Agents] .zv-dash-link[data-agent]").allInnerTexts();
      assert.deepEqual(links.map((l) => l.split("\n")[0]), ["New Claude Code", "New Codex CLI", "New Gemini CLI"]);
      for (const text of links) assert.match(text, /· (signed in|no saved sign-in|sign-in unknown)$/);
      assert.doesNotMatch(links.join(" "), /version unknown/, "the fakes answer --version");
      const presets = await dashboard.locator("[data-block=Agents] .zv-dash-presets").innerText();
      for (const line of ["Solo: 1 agent", "Pair: 2 agents", "Trio: 3 agents", "Workbench: 4 agents", "Swarm: several agents on one objective"]) assert.ok(presets.includes(line), line);
      await page.screenshot({ path: screenshotPath("agents-dashboard.png") });
      // Each name stays on one line, however narrow the window.
      const nameLines = () =>
        dashboard.locator("[data-block=Agents] .zv-dash-link[data-agent] > span").evaluateAll((spans) =>
          spans.filter((s) => s.textContent.startsWith("New ")).map((s) => {
            const range = document.createRange();
            range.selectNodeContents(s);
            return [s.textContent, new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size];
          }));
      for (const [width, height] of [[1600, 1000], [1024, 700]]) {
        await page.setViewportSize({ width, height });
        assert.deepEqual(await nameLines(), [["New Claude Code", 1], ["New Codex CLI", 1], ["New Gemini CLI", 1]], `at ${width} px`);
      }
      // A column squeezed by wide side bars (or long recent folders) cuts the details, not the names.
      await dashboard.locator("[data-block=Agents]").evaluate((el) => (el.style.width = "240px"));
      assert.deepEqual(await nameLines(), [["New Claude Code", 1], ["New Codex CLI", 1], ["New Gemini CLI", 1]], "in a 240 px column");
      await dashboard.locator("[data-block=Agents]").evaluate((el) => (el.style.width = ""));
      await page.setViewportSize({ width: 1400, height: 860 });

      await dashboard.locator("[data-agent=gemini]").click();
      await page.locator(".zv-agent-card").first().waitFor({ timeout: 20_000 });
      assert.match(await page.locator(".zv-agent-card").first().innerText(), /Gemini CLI/);
      assert.equal(await page.evaluate(() => localStorage.getItem("zuvo.launcher.lastEngine")), "gemini");
      await page.locator("[data-dashboard]").waitFor({ state: "detached" });
    });
  });

  it("offers the catalogue's install commands only after asking, when no agent is installed", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: fakeAgentEnv([]) }, async ({ page }, program) => {
      await assertDetects(program.bridge);
      const block = page.locator(".zv-dash-get");
      await block.waitFor({ timeout: 20_000 });
      assert.equal(await block.locator("li[data-agent]").count(), 7);
      assert.equal(await block.locator("li[data-agent=claude] button", { hasText: "Install" }).count(), 1);
      assert.equal(await block.locator("li[data-agent=aider] button").count(), 0, "a hint that chains commands gets no button");
      assert.equal(await block.locator("li[data-agent=cursor-agent] button").count(), 0, "a web page is no command");
      await block.locator("li[data-agent=claude] button", { hasText: "Install" }).click();
      const dialog = page.getByRole("dialog", { name: "Install Claude Code?" });
      await dialog.waitFor();
      assert.match(await dialog.innerText(), /runs `npm install -g @anthropic-ai\/claude-code` there, with your rights/);
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
      await sleep(500);
      const terminals = await callCommand(program.bridge, "terminal_list");
      assert.deepEqual(terminals.body, [], "cancelling runs nothing");
    });
  });

  it("launches two agents from the launcher and follows their hook states in Agent Activity", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    const env = fakeAgentEnv(["claude"], { ZUVO_OPEN_PATH: folder, FAKE_AGENT_BUSY: "8" });
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }, program) => {
      await assertDetects(program.bridge);
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });

      await page.locator("[data-dashboard] [data-agent=claude]").waitFor({ timeout: 20_000 });
      await page.locator("[data-dashboard] .zv-dash-link", { hasText: "Pair: 2 agents" }).click();
      const launcher = page.getByRole("dialog", { name: "Launch agents" });
      await launcher.locator(".zv-launch-slot").nth(1).waitFor();
      assert.deepEqual(await launcher.locator(".zv-launch-role").evaluateAll((inputs) => inputs.map((i) => i.value)), ["Architect", "Implementation"]);
      await launcher.locator("textarea").fill("Count the files in this folder.");
      assert.match(await launcher.locator(".zv-launch-summary").innerText(), /2 agents: Claude Code × 2 · one shared objective/);
      await page.screenshot({ path: screenshotPath("agents-launcher.png") });
      await launcher.getByRole("button", { name: "Launch 2 agents" }).click();
      await launcher.waitFor({ state: "detached" });

      const cards = page.locator(".zv-agent-card");
      await until(async () => (await cards.count()) === 2, "two agent cards");
      // Each fake posts UserPromptSubmit for its first message, then Stop once it is done.
      const seen = new Map();
      let shot = false;
      await until(async () => {
        const now = await cards.evaluateAll((els) => els.map((el) => [el.getAttribute("data-agent"), el.getAttribute("data-status")]));
        for (const [id, status] of now) {
          const list = seen.get(id) ?? [];
          if (list[list.length - 1] !== status) list.push(status);
          seen.set(id, list);
        }
        if (!shot && now.length === 2 && now.every(([, status]) => status === "working")) {
          shot = true;
          await page.screenshot({ path: screenshotPath("agents-activity.png") });
        }
        const runs = [...seen.values()];
        return runs.length === 2 && runs.every((l) => l.includes("working") && l[l.length - 1] === "ready");
      }, "both agents to work and then be ready", 40_000).catch(async (error) => {
        const sessions = await callCommand(program.bridge, "terminal_list");
        const hooks = sessions.body.map((x) => `#${x.id} ${x.running ? "running" : `exited ${x.exitCode}`} hook=${JSON.stringify(x.hook?.state ?? null)}`);
        throw new Error(`${error.message}; statuses seen: ${JSON.stringify([...seen])}; sessions: ${hooks.join(", ")}`);
      });
      for (const [id, list] of seen) assert.ok(list.indexOf("working") < list.lastIndexOf("ready"), `${id}: ${list.join(" → ")}`);

      const titles = await page.locator(".zv-agent-card-title").allInnerTexts();
      assert.deepEqual(titles.sort(), ["Claude Code · Architect", "Claude Code · Implementation"]);
      assert.match(await page.locator("[data-summary]").innerText(), /0 working\s*0 need you\s*2 ready/);
      const timeline = await page.locator("[data-section=Timeline]").innerText();
      assert.match(timeline, /started in zuvo-e2e-folder-/);
      assert.match(timeline, /finished after \d+s/);
      await page.screenshot({ path: screenshotPath("agents-activity-ready.png") });

      const sessions = await callCommand(program.bridge, "terminal_list");
      const hooked = sessions.body.filter((s) => s.agentId === "claude" && s.hook?.state === "ready");
      assert.equal(hooked.length, 2, "both sessions got their hooks");
    });
  });
});
