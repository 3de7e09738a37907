// End-to-end: the composer under a fake agent's terminal — messages queued while it works are typed
// in order once it is idle, the queue pauses and resumes, a verified run corrects once and offers its
// review, the actions menu attaches a git diff, a message to a folder starts the agent there, and the
// status line follows the agent's prompt and lists the running agents.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, runFromPalette, screenshotPath, tempDir, TERMINAL_AGENTS, until } from "./harness.mjs";

const suite = programSuite("composer");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");
// The delivery pass's period and how long it waits for the agent's output to settle.
const PASS_MS = 300;
const AGENT_QUIET_MS = 1500;

function fakeClaudeEnv(extra) {
  const bin = tempDir("zuvo-e2e-composer-bin-");
  symlinkSync(join(FAKES, "claude"), join(bin, "claude"));
  const home = tempDir("zuvo-e2e-composer-home-");
  const messages = join(home, "messages.log");
  const frames = join(home, "frames.log");
  const starts = join(home, "starts.log");
  return {
    env: { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_MESSAGES: messages, FAKE_AGENT_FRAMES: frames, FAKE_AGENT_LOG: starts, ...extra },
    messages,
    frames,
    starts,
  };
}

// No user or system git configuration reaches the repository.
const git = (cwd, ...args) => execFileSync("git", ["-c", "user.name=Ann", "-c", "user.email=ann@example.com", ...args], {
  cwd, encoding: "utf8", env: { ...process.env, GIT_CONFIG_GLOBAL: "/dev/null", GIT_CONFIG_NOSYSTEM: "1" },
});

/** Both window sizes the composer is looked at in, back to the harness's size afterwards. */
async function screenshots(page, name) {
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.screenshot({ path: screenshotPath(`composer-${name}-1600.png`) });
  await page.setViewportSize({ width: 1024, height: 700 });
  await page.screenshot({ path: screenshotPath(`composer-${name}-1024.png`) });
  await page.setViewportSize({ width: 1400, height: 860 });
}

const submitted = (path) => (existsSync(path) ? readFileSync(path, "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l)) : []);

async function openClaude(page) {
  const dashboard = page.locator("[data-dashboard]");
  await dashboard.locator("[data-block=Agents] [data-agent=claude]").waitFor({ timeout: 20_000 });
  await dashboard.locator("[data-block=Agents] [data-agent=claude]").click();
  const composer = page.locator("[data-testid=composer]");
  await composer.waitFor({ timeout: 20_000 });
  return composer;
}

describe("composer", () => {
  it("queues messages for a busy agent, types them in order when it is idle, pauses and resumes", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    // The agent stays busy with the first job until the test has queued and paused the others.
    const release = join(tempDir("zuvo-e2e-hold-"), "release");
    const { env, messages } = fakeClaudeEnv({ ZUVO_OPEN_PATH: folder, FAKE_AGENT_HOLD: release });
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }, program) => {
      const composer = await openClaude(page);
      const box = composer.getByRole("textbox", { name: "Message to the agent" });
      await box.fill("first job");
      await composer.getByRole("button", { name: "Send", exact: true }).click();
      await until(() => submitted(messages).length === 1, "the first message", 20_000);
      // The agent may take the message before the send's answer reaches the page.
      await until(async () => (await box.inputValue()) === "", "the sent message to leave the box");

      // Busy: both go into the queue.
      for (const text of ["second job", "third job"]) {
        await box.fill(text);
        await composer.getByRole("button", { name: "Queue", exact: true }).click();
      }
      const queue = composer.locator("[data-testid=composer-queue]");
      await until(async () => (await queue.locator("li").count()) >= 1, "the queue panel");
      await composer.getByRole("button", { name: "Pause the queue" }).click();
      await until(async () => (await queue.innerText()).includes("queue paused"), "the paused hold");
      await page.screenshot({ path: screenshotPath("composer-queue-1600.png") });
      await page.setViewportSize({ width: 1024, height: 700 });
      await page.screenshot({ path: screenshotPath("composer-queue-1024.png") });
      await page.setViewportSize({ width: 1400, height: 860 });
      writeFileSync(release, "");
      // Held past the agent's turn and the quiet wait after it, when an unpaused queue would type.
      const agentDoneAndQuiet = async () => {
        const agent = (await callCommand(program.bridge, "terminal_list")).body.find((s) => s.agentId === "claude");
        return agent?.hook?.event === "Stop" && Date.now() - agent.lastOwnOutputMs > AGENT_QUIET_MS + 2 * PASS_MS;
      };
      await until(agentDoneAndQuiet, "the agent done with the first job and quiet", 30_000);
      assert.deepEqual(submitted(messages), ["first job"], "nothing is typed while paused");
      await composer.getByRole("button", { name: "Resume the queue" }).click();
      await until(() => submitted(messages).length === 3, "the queued messages", 30_000);
      assert.deepEqual(submitted(messages), ["first job", "second job", "third job"]);
      await until(async () => (await queue.count()) === 0, "the emptied queue");
    });
  });

  it("turns KESTRIX on for the pane and runs the next task verified: it passes after one correction round", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    const { env, messages, frames } = fakeClaudeEnv({ ZUVO_OPEN_PATH: folder, FAKE_AGENT_BUSY: "0.5" });
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      const composer = await openClaude(page);
      const box = composer.getByRole("textbox", { name: "Message to the agent" });
      const toggle = composer.getByRole("button", { name: "KESTR", exact: true });
      assert.equal(await toggle.getAttribute("aria-pressed"), "false");
      // No command is kept for the folder yet: the toggle opens the settings instead of turning on.
      await toggle.click();
      const popover = composer.getByRole("dialog", { name: "KESTRIX settings" });
      await popover.waitFor({ timeout: 10_000 });
      assert.equal(await toggle.getAttribute("aria-pressed"), "false");
      assert.equal(await popover.getByRole("button", { name: "Use KESTRIX" }).isDisabled(), true);
      await popover.getByRole("textbox", { name: "Verification command (runs in the workspace root)" }).fill("test -f marker || { touch marker; echo not yet; exit 1; }");
      await popover.getByRole("combobox", { name: "Correction rounds" }).selectOption("1");
      await popover.getByRole("checkbox", { name: "Offer an independent review after a verified run" }).check();
      await screenshots(page, "kestrix-settings");
      await popover.getByRole("button", { name: "Use KESTRIX" }).click();
      await until(async () => (await toggle.getAttribute("aria-pressed")) === "true", "KESTRIX on for the pane");
      assert.match(await toggle.getAttribute("title"), /^KESTRIX on: verified with test -f marker/);
      assert.match(await box.getAttribute("placeholder"), /^KESTRIX task/);
      await box.fill("make the check pass");
      await composer.getByRole("button", { name: "Send", exact: true }).click();
      const card = composer.locator("[data-testid=run-card]");
      await card.waitFor({ timeout: 10_000 });
      await page.screenshot({ path: screenshotPath("composer-run-working.png") });
      await until(async () => (await card.getAttribute("data-phase")) === "passed", "the passed run", 60_000);
      assert.equal(await card.locator(".zv-run-card-summary").innerText(), "verified: `test -f marker || { touch marker; echo not yet; exit 1; }` passed after 1 correction round");
      const sent = submitted(messages);
      assert.equal(sent.length, 2);
      assert.ok(sent[0].startsWith("[KESTRIX] Work on the task below with this procedure:"));
      assert.ok(sent[1].startsWith("[KESTRIX] Verification failed (correction round 1 of 1): `test -f marker"), sent[1]);
      // The fake shows a short paste on its one input line; the paste it received keeps the line breaks.
      const pastes = submitted(frames).filter((f) => f.paste !== undefined).map((f) => f.paste);
      assert.ok(pastes.at(-1).includes("Last output:\n```\nnot yet\n```\nFind the cause"), pastes.at(-1));
      // The review choice was kept with the folder's settings, and the passed run offers the reviewer.
      const offer = page.getByRole("dialog", { name: "Start an independent review?" });
      await offer.waitFor({ timeout: 10_000 });
      assert.match(await offer.innerText(), /KESTRIX verified the work with `test -f marker/);
      await screenshots(page, "review-offer");
      await offer.getByRole("button", { name: "Start reviewer" }).click();
      // The launcher opens the reviewer's pane under its own name and role.
      await until(async () => (await page.getByText("reviewer · Review").count()) > 0, "the reviewer's pane", 20_000);
      await screenshots(page, "run-passed");
    });
  });

  it("attaches the git diff from the actions menu (Ctrl+K) and sends it with the message", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    git(folder, "init", "-q", "-b", "main");
    writeFileSync(join(folder, "notes.txt"), "one\n");
    git(folder, "add", ".");
    git(folder, "commit", "-q", "-m", "first");
    writeFileSync(join(folder, "notes.txt"), "one\ntwo\n");
    const { env, messages } = fakeClaudeEnv({ ZUVO_OPEN_PATH: folder, FAKE_AGENT_BUSY: "0.2" });
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      const composer = await openClaude(page);
      const box = composer.getByRole("textbox", { name: "Message to the agent" });
      await box.fill("review the change");
      await box.press("Control+k");
      const menu = composer.getByRole("dialog", { name: "Actions" });
      await menu.waitFor({ timeout: 10_000 });
      await screenshots(page, "actions-menu");
      await menu.getByRole("textbox", { name: "Filter actions" }).fill("add git diff");
      await screenshots(page, "actions-filtered");
      await menu.getByRole("textbox", { name: "Filter actions" }).press("Enter");
      const chip = composer.locator("[data-testid=composer-chips] .zv-composer-chip");
      await until(async () => (await chip.count()) === 1, "the diff chip");
      assert.equal(await chip.innerText(), "diff · 1 file");
      await composer.getByRole("button", { name: "Send", exact: true }).click();
      await until(() => submitted(messages).length === 1, "the message", 20_000);
      const [sent] = submitted(messages);
      assert.ok(sent.startsWith("review the change\n\nCurrent git diff:\n```diff\ndiff --git a/notes.txt b/notes.txt"), sent);
      assert.ok(sent.includes("+two"), sent);
    });
  });

  it("asks before starting the agent in a folder named with @, then starts it there through the launcher", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    mkdirSync(join(folder, "api"));
    writeFileSync(join(folder, "api", "server.js"), "\n");
    const { env, messages } = fakeClaudeEnv({ ZUVO_OPEN_PATH: folder, FAKE_AGENT_BUSY: "0.2" });
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      const composer = await openClaude(page);
      const box = composer.getByRole("textbox", { name: "Message to the agent" });
      await box.fill("hello");
      await composer.getByRole("button", { name: "Send", exact: true }).click();
      await until(() => submitted(messages).length === 1, "the first message", 20_000);
      // The conversation has started once the composer's history holds the sent message.
      await until(async () => (await composer.getByRole("button", { name: "History (1)" }).count()) === 1, "the sent message in the history", 20_000);
      await box.fill("@api add a health check");
      await composer.getByRole("button", { name: "Send", exact: true }).click();
      const question = page.getByRole("dialog", { name: "Start Claude Code in api?" });
      await question.waitFor({ timeout: 10_000 });
      await screenshots(page, "folder-question");
      await question.getByRole("button", { name: "Start There" }).click();
      await until(async () => (await page.locator("[data-testid=composer]").count()) === 2, "the second agent pane", 20_000);
      assert.ok((await page.getByText("Claude Code · api").count()) > 0);
      assert.deepEqual(submitted(messages).slice(0, 1), ["hello"]);
    });
  });

  it("fits the placeholder to the box's width, and restarts the agent with the effort picked in the effort popover", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    const { env, starts } = fakeClaudeEnv({ ZUVO_OPEN_PATH: folder, FAKE_AGENT_BUSY: "0.2" });
    const claudeStarts = () => submitted(starts).filter((s) => s.agent === "claude" && Array.isArray(s.argv) && !s.argv.includes("--version") && !s.argv.includes("--help"));
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      const composer = await openClaude(page);
      const box = composer.getByRole("textbox", { name: "Message to the agent" });
      const placeholder = () => box.getAttribute("placeholder");
      const longest = "Message Claude Code · Enter to send · Alt+Enter to queue · Ctrl+K for actions";
      const shorter = ["Message Claude Code · Enter to send · Alt+Enter to queue", "Message Claude Code · Enter to send", "Message Claude Code", "Message…"];
      await until(async () => (await placeholder()) === longest, "the whole placeholder in a wide window");
      await page.setViewportSize({ width: 760, height: 700 });
      await until(async () => shorter.includes(await placeholder()), "a shorter placeholder in a narrow window");
      await page.screenshot({ path: screenshotPath("composer-narrow-760.png") });
      await page.setViewportSize({ width: 1400, height: 860 });
      await until(async () => (await placeholder()) === longest, "the whole placeholder again");

      await until(() => claudeStarts().length === 1, "the agent's start", 20_000);
      assert.ok(!claudeStarts()[0].argv.some((a) => a.startsWith("--effort")), claudeStarts()[0].argv.join(" "));
      await composer.getByRole("button", { name: "Auto effort" }).click();
      const popover = composer.getByRole("dialog", { name: "Reasoning effort" });
      await popover.waitFor({ timeout: 10_000 });
      await screenshots(page, "effort-popover");
      await popover.getByRole("button", { name: /^High/ }).click();
      const restart = page.getByRole("dialog", { name: "Restart with effort high?" });
      await restart.waitFor({ timeout: 10_000 });
      await restart.getByRole("button", { name: "Restart" }).click();
      await until(() => claudeStarts().length === 2, "the restart", 20_000);
      assert.ok(claudeStarts()[1].argv.includes("--effort=high"), claudeStarts()[1].argv.join(" "));
      await until(async () => (await composer.getByRole("button", { name: "High", exact: true }).count()) === 1, "the effort pill showing High", 20_000);
    });
  });

  it("warns about a fake token before exporting the conversation", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    const { env, messages } = fakeClaudeEnv({ ZUVO_OPEN_PATH: folder, FAKE_AGENT_BUSY: "0.2" });
    const token = "ghp_" + "a1B2c3D4e5F6g7H8i9J0".repeat(2);
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      const composer = await openClaude(page);
      await composer.getByRole("textbox", { name: "Message to the agent" }).fill(`deploy with ${token}`);
      await composer.getByRole("button", { name: "Send", exact: true }).click();
      await until(() => submitted(messages).length === 1, "the message", 20_000);
      await composer.getByRole("button", { name: "Actions and commands (Ctrl+K)" }).click();
      const menu = composer.getByRole("dialog", { name: "Actions" });
      await menu.getByRole("textbox", { name: "Filter actions" }).fill("export markdown");
      await menu.getByRole("textbox", { name: "Filter actions" }).press("Enter");
      const dialog = page.getByRole("dialog", { name: "Export conversation" });
      await until(async () => (await dialog.innerText()).includes("Possible secrets found"), "the secrets warning");
      assert.match(await dialog.innerText(), /Possible secrets found: GitHub token × \d+\. Redacting replaces them with \[REDACTED\]/);
      await page.screenshot({ path: screenshotPath("composer-export-1600.png") });
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
    });
  });

  it("says the agent is at its prompt, counts the running agents and reveals another agent's pane from their list", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    const { env } = fakeClaudeEnv({ ZUVO_OPEN_PATH: folder, FAKE_AGENT_BUSY: "0.2" });
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      await openClaude(page);
      const activeSession = () => page.evaluate(() => window.__zuvoDock.activePanel?.params?.sessionId ?? null);
      const first = await until(activeSession, "the first agent's pane active", 20_000);
      const statusOf = (sessionId) => page.locator(`.zv-session-pane[data-session-id="${sessionId}"] [data-testid=composer-status]`);
      await until(async () => (await statusOf(first).locator(".zv-composer-status-text").innerText()) === "At its prompt", "the first agent at its prompt", 20_000);
      assert.equal(await statusOf(first).locator(".zv-composer-age").getAttribute("title"), "Time since this agent started");

      await runFromPalette(page, "New Claude Code Agent");
      const second = await until(async () => {
        const id = await activeSession();
        return id !== null && id !== first ? id : null;
      }, "the second agent's pane active", 20_000);
      const status = statusOf(second);
      await until(async () => (await status.locator(".zv-composer-status-text").innerText()) === "At its prompt", "the second agent at its prompt", 20_000);
      await until(async () => (await status.getByRole("button", { name: "2 agents" }).count()) === 1, "both agents counted", 20_000);
      await status.getByRole("button", { name: "2 agents" }).click();
      const list = page.locator(`.zv-session-pane[data-session-id="${second}"]`).getByRole("dialog", { name: "Running agents" });
      await list.waitFor({ timeout: 10_000 });
      assert.equal(await list.locator(".zv-running-agents-count").innerText(), "2 running agents (exited and disconnected sessions are not counted)");
      const row = list.locator(`li[data-session-id="${first}"]`);
      assert.match(await row.locator(".zv-running-agent-detail").innerText(), new RegExp(`^#${first} · claude · [^·]+ · \\d+[smh][^·]* · `));
      await screenshots(page, "running-agents");
      await row.locator(".zv-running-agent").click();
      await until(async () => (await activeSession()) === first, "the first agent's pane revealed");
      await list.waitFor({ state: "detached" });
    });
  });
});
