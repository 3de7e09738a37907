// End-to-end: the Team and Memory side views with a fake Claude Code on the PATH: a teammate made,
// launched and its run ended; a memory note with a token redacted, turned off and on, previewed.
import assert from "node:assert/strict";
import { readFileSync, symlinkSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, runFromPalette, screenshotPath, tempDir, TERMINAL_AGENTS, until } from "./harness.mjs";

const suite = programSuite("team");
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");
const TOKEN = "ghp_" + "a1B2c3D4e5F6g7H8i9J0".repeat(2);

function fakeClaudeEnv(folder) {
  const bin = tempDir("zuvo-e2e-team-bin-");
  symlinkSync(join(FAKES, "claude"), join(bin, "claude"));
  const home = tempDir("zuvo-e2e-team-home-");
  // signed-out: the fake prints that a sign-in is needed and exits 1, which ends the run.
  return { PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: home, FAKE_AGENT_LOG: join(home, "fake.log"), ZUVO_OPEN_PATH: folder, FAKE_AGENT_VARIANT_CLAUDE: "signed-out" };
}

async function shots(page, name) {
  for (const [width, height] of [[1600, 1000], [1024, 700]]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: screenshotPath(`i18-${name}-${width}.png`) });
  }
  await page.setViewportSize({ width: 1400, height: 860 });
}

describe("team and memory", () => {
  it("creates and launches a teammate, and keeps a redacted memory note it is given", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-team-folder-");
    const env = fakeClaudeEnv(folder);
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env, settings: TERMINAL_AGENTS }, async ({ page }, program) => {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });

      // A teammate, made in the editor.
      await runFromPalette(page, "Show Team");
      await page.locator(".zv-team-view").getByRole("button", { name: "New teammate" }).click();
      const editor = page.getByRole("dialog", { name: "New teammate" });
      await editor.locator("input").first().fill("Rex");
      await editor.locator("input").nth(1).fill("Review");
      await editor.locator("textarea").fill("Review only.");
      await editor.getByRole("button", { name: "Create teammate" }).click();
      await editor.waitFor({ state: "detached" });
      const card = page.locator("[data-teammate=Rex]");
      await card.waitFor();
      assert.match(await card.innerText(), /Claude Code · workspace root · never launched/);

      // A memory note holding a token: the warning, and the stored text without it.
      await runFromPalette(page, "Show Memory");
      await page.getByRole("button", { name: "Add to this folder's memory", exact: true }).click();
      const text = page.getByRole("textbox", { name: "Memory entry text" });
      await text.fill(`Deploy with ${TOKEN} only.`);
      await text.press("Control+Enter");
      const warning = page.locator(".zv-mem-warning[role=alert]");
      await warning.waitFor();
      assert.match(await warning.innerText(), /Removed before saving: 1 GitHub token\. The entry keeps \[REDACTED\] in their place\./);
      const row = page.locator(".zv-mem-row").first();
      assert.equal(await row.locator(".zv-mem-text").innerText(), "Deploy with [REDACTED: GitHub token] only.");
      const listing = await callCommand(program.bridge, "memory_list");
      assert.ok(!JSON.stringify(listing.body).includes(TOKEN), "the token is not stored");

      // Off and on again; the preview follows.
      await row.hover();
      await row.getByRole("button", { name: "Turn off" }).click();
      await until(async () => (await row.getAttribute("class")).includes("zv-mem-off"), "the entry off");
      assert.equal((await callCommand(program.bridge, "memory_preview", { profileId: null, missionId: null })).body.text, null);
      await row.hover();
      await row.getByRole("button", { name: "Turn on" }).click();
      await until(async () => !(await row.getAttribute("class")).includes("zv-mem-off"), "the entry on");
      await page.locator("[data-section=preview] .zv-fold-head").click();
      const preview = page.locator(".zv-mem-preview");
      await preview.waitFor();
      assert.match(await preview.innerText(), /Notes:\n- \[folder\] Deploy with \[REDACTED: GitHub token\] only\./);
      await shots(page, "memory");

      // Launch the teammate: its run is listed, with its end.
      await runFromPalette(page, "Show Team");
      await card.getByRole("button", { name: "Launch Rex", exact: true }).click();
      const profileId = (await callCommand(program.bridge, "roster_list")).body[0].id;
      const runs = await until(async () => {
        const answer = await callCommand(program.bridge, "roster_runs", { id: profileId, limit: null });
        return answer.body.length === 1 && answer.body[0].endedMs !== null && answer.body;
      }, "the run ended", 20_000);
      assert.equal(runs[0].endReason, "exited");
      assert.equal(runs[0].exitCode, 1);
      const started = readFileSync(env.FAKE_AGENT_LOG, "utf8").split("\n").filter((l) => l.includes('"argv"')).map((l) => JSON.parse(l));
      const brief = started.at(-1).argv.find((a) => a.startsWith("--append-system-prompt="));
      assert.match(brief, /^--append-system-prompt=Review only\.\n\nMemory from ZUVOFORGE/);
      assert.match(brief, /- \[folder\] Deploy with \[REDACTED: GitHub token\] only\.$/);

      await card.getByRole("button", { name: "Edit Rex" }).click();
      const edit = page.getByRole("dialog", { name: "Edit Rex" });
      const history = edit.locator(".zv-team-runs tr");
      await history.first().waitFor();
      assert.match(await history.first().innerText(), /exit 1/);
      await shots(page, "team-editor");
      await edit.getByRole("button", { name: "Cancel" }).click();
      await until(async () => /1 run, last/.test(await card.innerText()), "the card counting the run");
      await shots(page, "team");
    });
  });
});
