// End-to-end: the composer under a fake agent's terminal — messages queued while it works are typed
// in order once it is idle, the queue pauses and resumes, and a verified run corrects once.
import assert from "node:assert/strict";
import { existsSync, readFileSync, symlinkSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { programSuite, tempDir, TERMINAL_AGENTS, until } from "./harness.mjs";

const suite = programSuite("composer");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function fakeClaudeEnv(extra) {
  const bin = tempDir("zuvo-e2e-composer-bin-");
  symlinkSync(join(FAKES, "claude"), join(bin, "claude"));
  const home = tempDir("zuvo-e2e-composer-home-");
  const messages = join(home, "messages.log");
  const frames = join(home, "frames.log");
  return { env: { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_MESSAGES: messages, FAKE_AGENT_FRAMES: frames, ...extra }, messages, frames };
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
    const { env, messages } = fakeClaudeEnv({ ZUVO_OPEN_PATH: folder, FAKE_AGENT_BUSY: "3" });
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      const composer = await openClaude(page);
      const box = composer.getByRole("textbox", { name: "Message to the agent" });
      await box.fill("first job");
      await composer.getByRole("button", { name: "Send", exact: true }).click();
      await until(() => submitted(messages).length === 1, "the first message", 20_000);
      // The agent may take the message before the send's answer reaches the page.
      await until(async () => (await box.inputValue()) === "", "the sent message to leave the box");

      // Busy for three seconds: both go into the queue.
      for (const text of ["second job", "third job"]) {
        await box.fill(text);
        await composer.getByRole("button", { name: "Queue", exact: true }).click();
      }
      const queue = composer.locator("[data-testid=composer-queue]");
      await until(async () => (await queue.locator("li").count()) >= 1, "the queue panel");
      await composer.getByRole("button", { name: "Pause the queue" }).click();
      await until(async () => (await queue.innerText()).includes("queue paused"), "the paused hold");
      await page.screenshot({ path: "/tmp/composer-queue-1600.png" });
      await page.setViewportSize({ width: 1024, height: 700 });
      await page.screenshot({ path: "/tmp/composer-queue-1024.png" });
      await page.setViewportSize({ width: 1400, height: 860 });
      await sleep(4000);
      assert.deepEqual(submitted(messages), ["first job"], "nothing is typed while paused");
      await composer.getByRole("button", { name: "Resume the queue" }).click();
      await until(() => submitted(messages).length === 3, "the queued messages", 30_000);
      assert.deepEqual(submitted(messages), ["first job", "second job", "third job"]);
      await until(async () => (await queue.count()) === 0, "the emptied queue");
    });
  });

  it("runs a verified task that passes after one correction round", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-folder-");
    const { env, messages, frames } = fakeClaudeEnv({ ZUVO_OPEN_PATH: folder, FAKE_AGENT_BUSY: "0.5" });
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }) => {
      const composer = await openClaude(page);
      await composer.getByRole("textbox", { name: "Message to the agent" }).fill("make the check pass");
      await composer.getByRole("button", { name: "Verified run" }).click();
      const popover = composer.getByRole("dialog", { name: "Verification run" });
      await popover.getByRole("textbox", { name: "Verification command" }).fill("test -f marker || { touch marker; echo not yet; exit 1; }");
      await popover.getByRole("combobox", { name: "Correction rounds" }).selectOption("1");
      await popover.getByRole("button", { name: "Start verified run" }).click();
      const card = composer.locator("[data-testid=run-card]");
      await card.waitFor({ timeout: 10_000 });
      await page.screenshot({ path: "/tmp/composer-run-working.png" });
      await until(async () => (await card.getAttribute("data-phase")) === "passed", "the passed run", 60_000);
      assert.equal(await card.locator(".zv-run-card-summary").innerText(), "verified: `test -f marker || { touch marker; echo not yet; exit 1; }` passed after 1 correction round");
      const sent = submitted(messages);
      assert.equal(sent.length, 2);
      assert.ok(sent[0].startsWith("[KESTRIX] Work on the task below with this procedure:"));
      assert.ok(sent[1].startsWith("[KESTRIX] Verification failed (correction round 1 of 1): `test -f marker"), sent[1]);
      // The fake shows a short paste on its one input line; the paste it received keeps the line breaks.
      const pastes = submitted(frames).filter((f) => f.paste !== undefined).map((f) => f.paste);
      assert.ok(pastes.at(-1).includes("Last output:\n```\nnot yet\n```\nFind the cause"), pastes.at(-1));
      await page.screenshot({ path: "/tmp/composer-run-passed-1600.png" });
      await page.setViewportSize({ width: 1024, height: 700 });
      await page.screenshot({ path: "/tmp/composer-run-passed-1024.png" });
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
      await composer.getByRole("button", { name: "Export conversation" }).click();
      const dialog = page.getByRole("dialog", { name: "Export conversation" });
      await dialog.getByRole("button", { name: "Markdown" }).click();
      await until(async () => (await dialog.innerText()).includes("Possible secrets found"), "the secrets warning");
      assert.match(await dialog.innerText(), /Possible secrets found: GitHub token × \d+\. Redacting replaces them with \[REDACTED\]/);
      await page.screenshot({ path: "/tmp/composer-export-1600.png" });
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
    });
  });
});
